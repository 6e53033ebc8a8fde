/*
 * Shows the model's state in two panes and passes the user's choices back to it. The model's three
 * signals drive all updates: a new list rebuilds the rows, a new selection moves the highlight and
 * the detail header, and new content replaces the pages. Three stacked widgets decide what is
 * visible, and their page numbers, set by the order in which pages are added, are relied on
 * throughout. Selection travels both ways between list and model, so m_syncingSelection marks
 * changes the view makes itself, which must not be sent back.
 */
#include "recovery/EarlierVersionsView.h"

#include "recovery/EarlierVersionsList.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsRowDelegate.h"
#include "recovery/RecoveryStyle.h"
#include "recovery/RecoverySymbol.h"
#include "recovery/ScreenplayPagesPreview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using RecoveryStyle::TextStyle;
using RecoveryStyle::Tone;

namespace {

// A plain frame line is drawn in the WindowText colour, so that is the palette entry to change.
QFrame* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, RecoveryStyle::color(palette, Tone::Quaternary));
    line->setPalette(palette);
    return line;
}

// One row of the list: the time, the kind, and the pages and words.
EarlierVersionsList::Row versionRow(const ScreenplayVersion& version, const ScreenplayCalendar& calendar)
{
    // The values are given by position and must follow the order of Row's fields; the leading
    // false makes this a version row, not a heading.
    return EarlierVersionsList::Row{false,
                                    calendar.shortTime(version.createdAt),
                                    version.id,
                                    EarlierVersionsView::kindLabel(version.kind),
                                    EarlierVersionsView::pageText(version.pages),
                                    EarlierVersionsView::wordText(version.words, calendar.locale())};
}

} // namespace

// The model is not owned, must not be null and has to outlive the view's use of it. Both panes are
// built before anything is filled in, since the update methods use their widgets without checking.
EarlierVersionsView::EarlierVersionsView(EarlierVersionsModel* model, ScreenplayPageDrawingMaker makeDrawing,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_makeDrawing(std::move(makeDrawing))
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_calendar([] { return ScreenplayCalendar::current(); })
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setMinimumSize(760, 480);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* list = buildList();
    list->setFixedWidth(290);
    layout->addWidget(list);
    layout->addWidget(divider(Qt::Vertical, this));
    layout->addWidget(buildDetail(), 1);

    // On a reload this arrives before the model has settled its selection, so the detail may
    // briefly find no version; selectionChanged then puts it right.
    connect(m_model, &EarlierVersionsModel::versionsChanged, this, [this] {
        rebuildList();
        showDetail();
    });
    connect(m_model, &EarlierVersionsModel::selectionChanged, this, [this] {
        showSelection();
        showDetail();
    });
    connect(m_model, &EarlierVersionsModel::previewChanged, this, &EarlierVersionsView::showPreview);
    // The model may have finished loading before the view was connected, so its present state is
    // shown without waiting for a signal.
    rebuildList();
    showDetail();
}

// Both functions are called without a check, so neither may be empty. The rows and the detail are
// written again because day titles, times and dates all depend on them.
void EarlierVersionsView::setTimeContext(std::function<QDateTime()> now, std::function<ScreenplayCalendar()> calendar)
{
    m_now = std::move(now);
    m_calendar = std::move(calendar);
    rebuildList();
    showDetail();
}

QWidget* EarlierVersionsView::buildList()
{
    // Page 0 is the list and page 1 the notice for a script without versions; rebuildList() and
    // isShowingEmptyList() count on that order.
    m_listStack = new QStackedWidget(this);

    m_rows = new EarlierVersionsList(this);
    m_list = new QListView(m_listStack);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new EarlierVersionsRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setAccessibleName(QStringLiteral("Earlier versions"));
    // The selection model exists only once setModel() has run, and giving the list another model
    // would replace it and lose this connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Without this check, highlighting a row from code would select it in the model again and
        // read its content a second time.
        if (m_syncingSelection)
            return;
        const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
        m_model->setSelection(chosen.isEmpty()
                                  ? std::nullopt
                                  : std::optional(chosen.first().data(EarlierVersionsList::VersionIdRole).toString()));
    });
    m_listStack->addWidget(m_list);

    auto* empty = new QWidget(m_listStack);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->setSpacing(10);
    emptyLayout->addStretch();
    auto* symbol = new QLabel(empty);
    symbol->setPixmap(RecoverySymbol::pixmap(QStringLiteral("clock.arrow.circlepath"), 34,
                                             RecoveryStyle::color(palette(), Tone::Secondary), devicePixelRatioF()));
    emptyLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No earlier versions yet"), empty);
    RecoveryStyle::style(title, TextStyle::Headline);
    emptyLayout->addWidget(title, 0, Qt::AlignHCenter);
    auto* explanation = new QLabel(QStringLiteral("Quirewell keeps one when you open this script, each time you save, "
                                                  "and every 10 minutes while you write."),
                                   empty);
    RecoveryStyle::style(explanation, TextStyle::Callout, Tone::Secondary);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    emptyLayout->addWidget(explanation);
    emptyLayout->addStretch();
    m_listStack->addWidget(empty);
    return m_listStack;
}

QWidget* EarlierVersionsView::buildDetail()
{
    // Page 0 is the plain message and page 1 the version's header, pages and footer.
    m_detailStack = new QStackedWidget(this);

    m_message = new QLabel(m_detailStack);
    m_message->setAlignment(Qt::AlignCenter);
    RecoveryStyle::style(m_message, TextStyle::Body, Tone::Secondary);
    m_detailStack->addWidget(m_message);

    auto* detail = new QWidget(m_detailStack);
    auto* layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(detail);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 14, 20, 14);
    headerLayout->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_kind = new QLabel(header);
    RecoveryStyle::style(m_kind, TextStyle::Title3, Tone::Primary, QFont::DemiBold);
    m_date = new QLabel(header);
    RecoveryStyle::style(m_date, TextStyle::Body, Tone::Secondary);
    titles->addWidget(m_kind);
    titles->addWidget(m_date);
    headerLayout->addLayout(titles);
    headerLayout->addStretch();
    m_openCopy = new QPushButton(QStringLiteral("Open as Copy"), header);
    m_restore = new QPushButton(QStringLiteral("Restore This Version"), header);
    // Qt gives a default button its Return key only inside a QDialog, so keyPressEvent() presses
    // it whatever window holds this view.
    m_restore->setDefault(true);
    headerLayout->addWidget(m_openCopy);
    headerLayout->addWidget(m_restore);
    connect(m_openCopy, &QPushButton::clicked, this, [this] { m_model->openSelectedAsCopy(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model->restoreSelected(); });
    layout->addWidget(header);
    layout->addWidget(divider(Qt::Horizontal, detail));

    m_pagesStack = new QStackedWidget(detail);
    auto* waiting = new QWidget(m_pagesStack);
    auto* waitingLayout = new QVBoxLayout(waiting);
    m_progress = new QProgressBar(waiting);
    // An empty range makes the bar a busy indicator, as the read reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(120);
    waitingLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    // Added first, so waiting is page 0; a preview, when there is one, comes after it.
    m_pagesStack->addWidget(waiting);
    layout->addWidget(m_pagesStack, 1);
    layout->addWidget(divider(Qt::Horizontal, detail));

    auto* footer = new QLabel(QStringLiteral("Restoring puts this version in your script's window, and Undo brings "
                                             "back what was there. Earlier versions stay on this computer and are "
                                             "never uploaded."),
                              detail);
    RecoveryStyle::style(footer, TextStyle::Callout, Tone::Secondary);
    footer->setWordWrap(true);
    footer->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(footer);
    m_detailStack->addWidget(detail);
    return m_detailStack;
}

void EarlierVersionsView::rebuildList()
{
    // One calendar serves the whole pass, so the grouping and the times in the rows agree.
    const ScreenplayCalendar calendar = m_calendar();
    QList<EarlierVersionsList::Row> rows;
    for (const EarlierVersionsModel::Day& day : m_model->days(calendar, m_now())) {
        // Two versions today and one yesterday make five rows: headings at 0 and 3, versions at 1,
        // 2 and 4.
        rows.append(EarlierVersionsList::Row{true, day.title, {}, {}, {}, {}});
        for (const ScreenplayVersion& version : day.versions)
            rows.append(versionRow(version, calendar));
    }
    // Removing the selected row changes the list's selection, which would otherwise be written to
    // the model as if the user had chosen it.
    m_syncingSelection = true;
    // Only the rows that differ move: a version kept since the window last showed is one row more.
    m_rows->setRows(std::move(rows));
    m_syncingSelection = false;
    // The notice waits until loading has finished; before that an empty list stays blank and does
    // not claim there are no versions.
    m_listStack->setCurrentIndex(m_model->hasLoaded() && m_model->versions().isEmpty() ? 1 : 0);
    showSelection();
}

void EarlierVersionsView::showSelection()
{
    m_syncingSelection = true;
    const auto& selection = m_model->selection();
    // The selected id may have no row, for instance just after a reload dropped it, and then the
    // highlight is cleared.
    const int row = selection ? m_rows->rowOf(*selection) : -1;
    if (row >= 0) {
        const QModelIndex index = m_rows->index(row);
        // Setting the current index as well as the selection makes the arrow keys continue from
        // this row.
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    } else {
        m_list->clearSelection();
    }
    // The flag is a plain bool and does not nest, which is why rebuildList() lowers its own before
    // calling this method.
    m_syncingSelection = false;
}

void EarlierVersionsView::showDetail()
{
    const std::optional<ScreenplayVersion> version = m_model->selectedVersion();
    if (!version) {
        // Until the list has loaded the message is blank, as there is nothing to select yet.
        m_message->setText(m_model->hasLoaded() ? QStringLiteral("Select a version to see it.") : QString());
        m_detailStack->setCurrentIndex(0);
        updateButtons();
        return;
    }
    m_kind->setText(kindLabel(version->kind));
    m_date->setText(
        m_calendar().format(version->createdAt, ScreenplayCalendar::Style::Full, ScreenplayCalendar::Style::Short));
    m_detailStack->setCurrentIndex(1);
    // Builds the pages anew even when the content is the same, so each call also returns the
    // preview to its starting position.
    showPreview();
}

void EarlierVersionsView::showPreview()
{
    // A new preview for each content, so each starts at the top of page 1 at the starting magnification.
    if (m_preview) {
        // Taking a widget out of the stack does not delete it. Deletion waits for the event loop,
        // in case this runs inside one of the widget's own events, and the pointer is cleared at
        // once so that preview() never returns a widget about to go.
        m_pagesStack->removeWidget(m_preview);
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    if (const auto& content = m_model->preview()) {
        m_preview = new ScreenplayPagesPreview(m_makeDrawing, m_pagesStack);
        // It scrolls by keyboard, so Tab stops on it: a screen reader hears what it is.
        m_preview->setAccessibleName(QStringLiteral("Preview"));
        m_preview->setElements(content->elements);
        m_pagesStack->addWidget(m_preview);
        m_pagesStack->setCurrentWidget(m_preview);
    } else {
        // No content means the read has not delivered any, so the busy indicator shows.
        m_pagesStack->setCurrentIndex(0);
    }
    updateButtons();
}

// The answers also depend on the document, and the model has no signal for a change there, so they
// are asked for afresh each time.
void EarlierVersionsView::updateButtons()
{
    m_restore->setEnabled(m_model->canRestore());
    m_openCopy->setEnabled(m_model->canOpenCopy());
}

QString EarlierVersionsView::detailMessage() const
{
    // Empty while a version is shown, and also before loading, when the message itself is blank.
    return m_detailStack->currentIndex() == 0 ? m_message->text() : QString();
}

bool EarlierVersionsView::isShowingEmptyList() const
{
    return m_listStack->currentIndex() == 1;
}

bool EarlierVersionsView::isShowingProgress() const
{
    // Both stacks are checked because the pages stack can rest on page 0 while the whole detail is
    // hidden behind the message.
    return m_detailStack->currentIndex() == 1 && m_pagesStack->currentIndex() == 0;
}

void EarlierVersionsView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A disabled default button ignores Return.
        updateButtons();
        // After click() only the event is used, since a restore closes this window. The key is
        // accepted even when the button is disabled, so it does not go on to a parent widget.
        if (m_restore->isEnabled())
            m_restore->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString EarlierVersionsView::kindLabel(ScreenplayVersion::Kind kind)
{
    // There is no default case, so compilers that check switches over enums can point out a new
    // kind without a label. OtherDevice leaves the switch for the last return, which also serves
    // any value outside the enum.
    switch (kind) {
    case ScreenplayVersion::Kind::Saved:
        return QStringLiteral("Saved");
    case ScreenplayVersion::Kind::Autosaved:
        return QStringLiteral("Saved automatically");
    case ScreenplayVersion::Kind::Opened:
        return QStringLiteral("When opened");
    case ScreenplayVersion::Kind::WhileWriting:
        return QStringLiteral("While writing");
    case ScreenplayVersion::Kind::BeforeRestoring:
        return QStringLiteral("Before restoring");
    case ScreenplayVersion::Kind::ClosedWithoutSaving:
        return QStringLiteral("Closed without saving");
    case ScreenplayVersion::Kind::NotRestored:
        return QStringLiteral("Unsaved changes not restored");
    case ScreenplayVersion::Kind::OtherDevice:
        break;
    }
    return QStringLiteral("From another device");
}

QString EarlierVersionsView::pageText(qint64 pages)
{
    // The number is written without grouping, so 1200 gives "1200 pages"; zero takes the plural.
    return pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages);
}

QString EarlierVersionsView::wordText(qint64 words, const QLocale& locale)
{
    // Only exactly 1 is singular, so zero gives the locale's zero followed by "words".
    return words == 1 ? QStringLiteral("1 word") : locale.toString(words) + QStringLiteral(" words");
}
