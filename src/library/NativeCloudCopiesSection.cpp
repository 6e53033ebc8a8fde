/*
 * Turns the model's entries into rows and its recovery-key request into a sheet. entriesChanged
 * rebuilds every row from scratch; askingForRecoveryKeyChanged puts the sheet up or takes it down.
 * A click on a row goes back to the model, which decides how the copy opens. A one-second timer,
 * stopped while the widget is hidden, rewrites the saved times through m_savedLines, which
 * rebuild() empties and makeRow() refills.
 */
#include "library/NativeCloudCopiesSection.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryLog.h"
#include "library/LibraryStyle.h"
#include "library/NativeCloudCopyRecoveryKeyView.h"
#include "platform/IcuRelativeDate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <unicode/reldatefmt.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The rounded, faintly filled box that holds the rows.
class CopiesBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor fill = palette().color(QPalette::WindowText);
        // An alpha of 0.035 leaves a faint tint of the text colour, which suits light and dark
        // palettes alike.
        fill.setAlphaF(0.1f * 0.35f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, fill);
    }
};

// Formats a signed offset with ICU: negative is the past, and some offsets come out as words, so
// -1 day reads "yesterday" in English. ICU calls do nothing once `status` holds a failure, so the
// one check after format() covers the constructor too. Failure gives an empty string.
QString relativeText(double offset, URelativeDateTimeUnit unit)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(IcuRelativeDate::localeName().constData()), nullptr,
                                             UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    if (U_FAILURE(status)) {
        qCWarning(lcLibrary) << "relative time not formatted:" << u_errorName(status);
        return {};
    }
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// `model` is kept by reference and must outlive the section. The closing rebuild() shows entries
// the model already has, since entriesChanged tells only of later rescans.
NativeCloudCopiesSection::NativeCloudCopiesSection(NativeCloudCopiesModel& model, Now now, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); }))
{
    setMaximumWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(3);
    auto* title = new QLabel(u"Your latest work is also on this computer"_s, this);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::headline, QFont::DemiBold));
    heading->addWidget(title);
    auto* explanation = new QLabel(u"Every cloud script keeps an encrypted copy here, up to date within seconds. "
                                   u"Open one to keep working without Quirewell Cloud."_s,
                                   this);
    explanation->setWordWrap(true);
    LibraryStyle::setTextColor(*explanation, LibraryStyle::secondary(*explanation));
    heading->addWidget(explanation);
    column->addLayout(heading);

    m_list = new CopiesBox(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 0, 12, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_list);

    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &NativeCloudCopiesSection::updateSavedTimes);
    connect(&m_model, &NativeCloudCopiesModel::entriesChanged, this, &NativeCloudCopiesSection::rebuild);
    connect(&m_model, &NativeCloudCopiesModel::askingForRecoveryKeyChanged, this,
            &NativeCloudCopiesSection::updateSheet);
    rebuild();
}

// Takes the largest unit that fits and drops the remainder: 90 s before `now` gives 90 / 60 = 1.5,
// cut to 1, so -1 minute. Months count 30 days and years 365, so 364 days come out as 12 months,
// not a year. A saved time after `now` gives a positive offset.
QString NativeCloudCopiesSection::savedText(const QDateTime& savedAt, const QDateTime& now)
{
    const double elapsed = double(savedAt.msecsTo(now)) / 1000.0;
    const double magnitude = std::abs(elapsed);
    const double sign = elapsed < 0 ? 1 : -1;
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Largest first, because the loop stops at the first unit that fits.
    static constexpr Unit units[] = {{365 * 86'400.0, UDAT_REL_UNIT_YEAR}, {30 * 86'400.0, UDAT_REL_UNIT_MONTH},
                                     {7 * 86'400.0, UDAT_REL_UNIT_WEEK},   {86'400.0, UDAT_REL_UNIT_DAY},
                                     {3'600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    QString when;
    for (const Unit& unit : units) {
        if (magnitude >= unit.seconds) {
            when = relativeText(sign * std::trunc(magnitude / unit.seconds), unit.unit);
            break;
        }
    }
    // Empty below 60 s, and also when the chosen unit could not be formatted; both fall back to
    // whole seconds.
    if (when.isEmpty())
        when = relativeText(sign * std::trunc(magnitude), UDAT_REL_UNIT_SECOND);
    return u"Saved on this computer "_s + when;
}

NativeCloudCopyRecoveryKeyView* NativeCloudCopiesSection::recoveryKeySheet() const
{
    return m_sheet;
}

// Relies on rows being created in entry order with one push button in each; a second one would
// shift the positions.
QList<QPushButton*> NativeCloudCopiesSection::openButtons() const
{
    return m_list->findChildren<QPushButton*>();
}

// The texts stood still while the timer was stopped, so they are refreshed now instead of a second
// later.
void NativeCloudCopiesSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSavedTimes();
    m_tick.start();
}

void NativeCloudCopiesSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

void NativeCloudCopiesSection::updateSavedTimes()
{
    const QDateTime now = m_now();
    for (const SavedLine& line : std::as_const(m_savedLines)) {
        if (!line.label)
            continue;
        const QString text = savedText(line.savedAt, now);
        if (line.label->text() != text)
            line.label->setText(text);
    }
}

// Old rows are deleted at once, not with deleteLater(), so openButtons() can't find their buttons
// among m_list's children. m_savedLines is emptied first, as makeRow() appends to it.
void NativeCloudCopiesSection::rebuild()
{
    m_savedLines.clear();
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    const QList<NativeCloudCopiesModel::Entry>& entries = m_model.entries();
    const qsizetype shown = std::min<qsizetype>(entries.size(), NativeCloudCopiesModel::shownCopies);
    for (qsizetype i = 0; i < shown; ++i) {
        m_rows->addWidget(makeRow(entries[i], m_list));
        if (i + 1 < shown) {
            auto* divider = new QFrame(m_list);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            LibraryStyle::setTextColor(*divider, LibraryStyle::tertiary(*divider));
            m_rows->addWidget(divider);
        }
    }
    // With no copies nothing is drawn, heading included.
    setVisible(!entries.isEmpty());
}

// Also adds the saved-time label to m_savedLines, without which the timer would not refresh it.
QWidget* NativeCloudCopiesSection::makeRow(const NativeCloudCopiesModel::Entry& entry, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);

    auto* symbol = new QLabel(row);
    symbol->setFixedWidth(22);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(SystemSymbol::pixmap(entry.title ? u"doc.text"_s : u"lock.doc"_s, QSize(18, 18),
                                           LibraryStyle::secondary(*row), devicePixelRatioF()));
    symbol->setAccessibleName(entry.title ? u"Script"_s : u"Locked script"_s);
    line->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(row);
    title->setTextFormat(Qt::PlainText); // shown verbatim
    title->setText(entry.title.value_or(u"Locked script"_s));
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::body, QFont::Medium));
    LibraryStyle::setTextColor(*title, entry.title ? LibraryStyle::primary(*title) : LibraryStyle::secondary(*title));
    texts->addWidget(title);
    auto* saved = new QLabel(savedText(entry.copy.savedAt, m_now()), row);
    m_savedLines.append({saved, entry.copy.savedAt});
    saved->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*saved, LibraryStyle::secondary(*saved));
    texts->addWidget(saved);
    line->addLayout(texts);
    line->addStretch();

    auto* open = new QPushButton(u"Open the Copy on This Computer"_s, row);
    open->setAutoDefault(false);
    // The lambda holds its own copy of the entry, as the model replaces its list at each rescan.
    connect(open, &QPushButton::clicked, this, [this, entry] { m_model.open(entry); });
    line->addWidget(open);
    return row;
}

// Can run from inside the sheet's own reject(), by way of the model's signal, so the sheet is
// hidden now and freed later by the event loop. Clearing m_sheet at once lets the next request
// build a new sheet with an empty field.
void NativeCloudCopiesSection::updateSheet()
{
    const std::optional<NativeCloudCopiesModel::Entry>& asking = m_model.askingForRecoveryKey();
    if (!asking) {
        if (m_sheet) {
            m_sheet->hide();
            m_sheet->deleteLater();
            m_sheet = nullptr;
        }
        return;
    }
    if (m_sheet)
        return;
    m_sheet = new NativeCloudCopyRecoveryKeyView(m_model, *asking, window());
    // Flags and modality come before show(): changing window flags hides a widget, and a new
    // modality takes effect only when the window is shown. show() returns at once, so the answer
    // travels through the model.
    m_sheet->setWindowFlag(Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->show();
}
