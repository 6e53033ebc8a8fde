/*
 * Shows either a list of recovered scripts to choose from or a note that there is nothing to
 * restore. The view restores nothing itself: buttons and keys end in one of two callbacks, one
 * taking the set of chosen ids, the other meaning that nothing was decided. The set starts full
 * and follows the check boxes, and the Restore button is enabled only while it holds something.
 * The constructor builds the rows first and fills in their times afterwards.
 */
#include "recovery/RecoveryPromptView.h"

#include "recovery/RecoveryStyle.h"
#include "recovery/RecoverySymbol.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using RecoveryStyle::TextStyle;
using RecoveryStyle::Tone;

namespace {

// The view's width less its side margins: 540 − 56 = 484.
constexpr int contentWidth = 540 - 2 * 28;
constexpr int messageWidth = 430;

// The rows' background: a rounded rectangle in the quaternary colour at 45 %.
class RoundedList final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = RecoveryStyle::color(palette(), Tone::Quaternary);
        // Scales the colour's own alpha instead of replacing it: 0.5 becomes 0.225.
        fill.setAlphaF(fill.alphaF() * 0.45f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, fill);
    }
};

QLabel* symbol(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Takes the parent's pixel ratio so that the symbol is drawn sharp on a scaled screen.
    label->setPixmap(RecoverySymbol::pixmap(name, size, color, parent->devicePixelRatioF()));
    label->setAccessibleName(QString()); // decoration only
    return label;
}

QWidget* heading(const QString& title, const QString& message, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* titleLabel = new QLabel(title, box);
    RecoveryStyle::style(titleLabel, TextStyle::Title2, Tone::Primary, QFont::DemiBold);
    titleLabel->setAlignment(Qt::AlignHCenter);
    auto* messageLabel = new QLabel(message, box);
    RecoveryStyle::style(messageLabel, TextStyle::Body, Tone::Secondary);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFixedWidth(messageWidth); // a fixed width lets the wrapped text take its full height
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    layout->addWidget(messageLabel, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

RecoveryPromptView::RecoveryPromptView(QList<RecoveredScreenplay> items, RestoreAction onRestore,
                                       std::function<void()> onDecideLater, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_onRestore(std::move(onRestore))
    , m_onDecideLater(std::move(onDecideLater))
{
    // Everything starts selected. A lone item has no check box, so this is the only place that
    // selects it. The loop reads the member because `items` has been moved from.
    for (const RecoveredScreenplay& item : std::as_const(m_items))
        m_selected.insert(item.id());

    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedWidth(540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);
    QColor accent = palette().color(QPalette::Highlight);
    layout->addWidget(symbol(QStringLiteral("clock.arrow.circlepath"), 44, accent, this), 0, Qt::AlignHCenter);
    // Only one of the two is built, so either Done or the three offer buttons exist;
    // `selectionChanged` and `keyPressEvent` test the pointers for that reason.
    layout->addWidget(m_items.isEmpty() ? buildEmptyState() : buildOffer());
    // Must follow the building of the rows, which create the time labels empty.
    refreshTimes(QDateTime::currentDateTimeUtc(), ScreenplayCalendar::current());
    selectionChanged();
}

QWidget* RecoveryPromptView::buildEmptyState()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(heading(QStringLiteral("Nothing to restore"),
                              QStringLiteral("Everything you wrote is saved. If Quirewell or your computer ever stops "
                                             "before you save, your unsaved changes will be waiting here."),
                              box));
    m_done = new QPushButton(QStringLiteral("Done"), box);
    m_done->setDefault(true);
    // Done shares the callback of Decide Later, as there is nothing to choose.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_onDecideLater)
            m_onDecideLater();
    });
    layout->addWidget(m_done, 0, Qt::AlignHCenter);
    return box;
}

QWidget* RecoveryPromptView::buildOffer()
{
    auto* box = new QWidget(this);
    box->setFixedWidth(contentWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(heading(QStringLiteral("Restore your unsaved changes?"),
                              QStringLiteral("Quirewell closed before these changes were saved. Your script files "
                                             "have not been changed."),
                              box));

    auto* list = new RoundedList(box);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Rows are built in the order of `m_items`, because `refreshTimes` pairs labels with items by
    // index.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        rows->addWidget(buildRow(m_items[i]));
        // Dividers go between rows only: three items get two.
        if (i + 1 < m_items.size()) {
            auto* divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            QPalette palette = divider->palette();
            // A plain line frame is drawn in the WindowText colour, so that is the role to change.
            palette.setColor(QPalette::WindowText, RecoveryStyle::color(palette, Tone::Quaternary));
            divider->setPalette(palette);
            rows->addWidget(divider);
        }
    }
    layout->addWidget(list);

    auto* note = new QLabel(QStringLiteral("Anything you don't restore stays in Browse Earlier Versions."), box);
    RecoveryStyle::style(note, TextStyle::Caption, Tone::Secondary);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    m_decideLater = new QPushButton(QStringLiteral("Decide Later"), box);
    m_dontRestore = new QPushButton(QStringLiteral("Don't Restore"), box);
    m_restore = new QPushButton(QStringLiteral("Restore"), box);
    m_restore->setDefault(true);
    buttons->addWidget(m_decideLater);
    buttons->addStretch();
    buttons->addWidget(m_dontRestore);
    buttons->addWidget(m_restore);
    layout->addLayout(buttons);

    connect(m_decideLater, &QPushButton::clicked, this, [this] {
        if (m_onDecideLater)
            m_onDecideLater();
    });
    connect(m_dontRestore, &QPushButton::clicked, this, [this] {
        // The empty set is the answer for restoring none of them.
        if (m_onRestore)
            m_onRestore({});
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // An empty set would be taken for Don't Restore, so Restore must never send one.
        if (m_onRestore && !m_selected.isEmpty())
            m_onRestore(m_selected);
    });
    return box;
}

QWidget* RecoveryPromptView::buildRow(const RecoveredScreenplay& item)
{
    const ScreenplayRecoveryEntry& entry = item.entry;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);

    // With one item there is nothing to pick among, so a symbol takes the place of the check box.
    if (m_items.size() < 2) {
        layout->addWidget(symbol(QStringLiteral("doc.text"), 18, RecoveryStyle::color(palette(), Tone::Secondary), row),
                          0, Qt::AlignTop);
    } else {
        auto* check = new QCheckBox(row);
        // The box has no text of its own, so a screen reader needs the title here.
        check->setAccessibleName(entry.title);
        // Checked before the signal is connected, so the handler doesn't run while the row is
        // being built; the constructor has already selected the id.
        check->setChecked(true);
        // The handler outlives this call, so it captures a copy of the id and not the item.
        const QUuid id = item.id();
        connect(check, &QCheckBox::toggled, this, [this, id](bool checked) {
            if (checked)
                m_selected.insert(id);
            else
                m_selected.remove(id);
            selectionChanged();
        });
        m_checkBoxes.append(check);
        layout->addWidget(check, 0, Qt::AlignTop);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(entry.title, row);
    RecoveryStyle::style(title, TextStyle::Headline);
    auto* lastChange = new QLabel(row);
    RecoveryStyle::style(lastChange, TextStyle::Body, Tone::Secondary);
    m_lastChangeLabels.append(lastChange);
    auto* where = new QLabel(row);
    RecoveryStyle::style(where, TextStyle::Caption, Tone::Tertiary);
    // The label may lose the middle of this text beyond 320 pixels; the tooltip and the accessible
    // name carry it whole.
    const QString whereText = location(entry.filePath);
    where->setText(QFontMetrics(where->font()).elidedText(whereText, Qt::ElideMiddle, 320));
    where->setToolTip(whereText);
    texts->addWidget(title);
    texts->addWidget(lastChange);
    texts->addWidget(where);
    layout->addLayout(texts, 1);

    auto* pages = new QLabel(pageCount(entry.pages), row);
    RecoveryStyle::style(pages, TextStyle::Body, Tone::Secondary);
    layout->addWidget(pages, 0, Qt::AlignTop);

    // Read as one element.
    row->setAccessibleName(QStringLiteral("%1, %2, %3").arg(entry.title, whereText, pageCount(entry.pages)));
    return row;
}

// Rewrites only the time labels, so it can run again when the day changes without touching the
// selection. In the empty state both lists are empty and nothing happens.
void RecoveryPromptView::refreshTimes(const QDateTime& now, const ScreenplayCalendar& calendar)
{
    for (qsizetype i = 0; i < m_lastChangeLabels.size() && i < m_items.size(); ++i)
        m_lastChangeLabels[i]->setText(lastChange(m_items[i].entry.changedAt, now, calendar));
}

void RecoveryPromptView::selectionChanged()
{
    if (m_restore)
        m_restore->setEnabled(!m_selected.isEmpty());
}

// Return presses Done or Restore, and does nothing when Restore is disabled. Escape presses Done
// or Decide Later, never Don't Restore, so it can't turn the changes down. Both keys are accepted
// even when no button was pressed, which keeps them from going on to the parent widget.
void RecoveryPromptView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_done)
            m_done->click();
        else if (m_restore && m_restore->isEnabled())
            m_restore->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (m_done)
            m_done->click();
        else if (m_decideLater)
            m_decideLater->click();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Goes by calendar days and not by elapsed hours: a change at 23:50 seen at 00:30 reads as
// yesterday, though only 40 minutes have passed. Today is tested first, then the day before `now`;
// anything else, a later day included, gets its date.
QString RecoveryPromptView::lastChange(const QDateTime& changedAt, const QDateTime& now,
                                       const ScreenplayCalendar& calendar)
{
    const QString time = calendar.shortTime(changedAt);
    if (calendar.isSameDay(changedAt, now))
        return QStringLiteral("Last change today at ") + time;
    if (calendar.isSameDay(changedAt, calendar.addingDays(now, -1)))
        return QStringLiteral("Last change yesterday at ") + time;
    return QStringLiteral("Last change on ") + calendar.format(changedAt, QStringLiteral("MMMd"))
        + QStringLiteral(" at ") + time;
}

// Names the folder and not the file, with the home folder shortened: for the home `/home/ann`,
// `/home/ann/Scripts/Night.txt` gives "In ~/Scripts". The slash added in the prefix test keeps
// `/home/anna` from counting as inside `/home/ann`, and the test for equality covers a file
// directly in the home folder.
QString RecoveryPromptView::location(const QString& filePath)
{
    if (filePath.isEmpty())
        return QStringLiteral("Never saved to a file");
    QString folder = QFileInfo(filePath).absolutePath();
    const QString home = QDir::homePath();
    if (folder == home)
        folder = QStringLiteral("~");
    else if (folder.startsWith(home + u'/'))
        folder = u'~' + folder.mid(home.size());
    return QStringLiteral("In ") + QDir::toNativeSeparators(folder);
}

QString RecoveryPromptView::pageCount(qint64 pages)
{
    // Only exactly 1 takes the singular; 0 gives "0 pages".
    return pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages);
}
