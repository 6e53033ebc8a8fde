/*
 * Builds the library window's two sides, the sidebar of sources and the detail column, and ties
 * their refreshing to whether the view is on screen. Show and hide events that the program causes
 * lead to comeOnScreen and leaveScreen, which switch the folder watch and the sharing source on
 * and off; m_onScreen lets the other handlers know which state holds. Notices and encrypted copies
 * go to the cloud pane when there is one and into the detail column otherwise. A row selected in
 * either sidebar list ends in select, through the source tag stored with the row.
 */
#include "library/LocalLibraryView.h"

#include "library/AutosaveOnboardingView.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryFolderWatch.h"
#include "library/LocalLibraryPane.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/QuirewellWordmark.h"
#include "icons/SystemSymbol.h"
#include "recovery/AutosavePreferences.h"
#include "window/WindowControlsAccessibility.h"
#include "window/WindowTabOrder.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "library/CloudLibraryView.h"
#include "library/SharedWithYouSource.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

LocalLibraryView::LocalLibraryView(LocalDocumentLibrary& library, AutosavePreferences& autosavePreferences,
                                   std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_autosavePreferences(autosavePreferences)
{
    WindowControlsAccessibility::install();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    // The sidebar is built first, while m_details and m_localPane are still null, so nothing that
    // makeSidebar calls may use them.
    m_splitter->addWidget(makeSidebar());
    auto* detail = new QWidget(m_splitter);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);
    m_details = new QStackedWidget(detail);
    // The pane gets its own share of the clock here, before the move below empties the parameter.
    m_localPane = new LocalLibraryPane(library, clock, m_details);
    m_details->addWidget(m_localPane);
    m_detail->addWidget(m_details);
    m_clock = std::move(clock);
    m_splitter->addWidget(detail);
    // With stretch 0 against 1, extra window width goes to the detail side and the sidebar keeps
    // its own. Its starting 210 lies within the 180 to 260 that makeSidebar allows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({210, 770});
    layout->addWidget(m_splitter);

    // Coming back to the application may follow changes made elsewhere, so the lists are
    // refreshed. A hidden view skips this, since comeOnScreen does the same refresh when it is
    // shown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (!m_onScreen || state != Qt::ApplicationActive)
            return;
        m_library.refresh();
        if (m_cloud) {
            m_cloud->library->refreshIfConnected();
            refreshEncryption();
        }
    });
    connect(&library.notifications(), &LibraryNotifications::posted, this, &LocalLibraryView::notified);
    m_folderWatch = new LocalLibraryFolderWatch(library, this);
}

LocalLibraryView::~LocalLibraryView() = default;

void LocalLibraryView::setCloudNotices(QWidget* notices)
{
    if (m_cloudPane) {
        m_cloudPane->setNotices(notices);
        return;
    }
    // Index 0 keeps the notices on top whichever of the two setters runs first: setCloudCopies
    // inserts its frame directly before m_details, giving notices, copies, scripts from top to
    // bottom.
    m_detail->insertWidget(0, notices);
    // Placed after the pane was made, the notices joined the window's keyboard order at its end, after the
    // pane's list below them: their controls go where they are drawn, after the sidebar's last control.
    WindowTabOrder::placeAbove(*m_details, WindowTabOrder::controlsOf(*notices),
                               [notices](QWidget* widget) { return notices->isAncestorOf(widget); });
}

NativeCloudCopiesSection* LocalLibraryView::cloudCopies() const
{
    return m_cloudCopies;
}

void LocalLibraryView::setCloudCopies(NativeCloudCopiesSection* copies)
{
    m_cloudCopies = copies;
    // The cloud column's own, when there is one; it rescans them each time it shows.
    if (m_cloudPane) {
        m_cloudPane->setCopies(copies);
        return;
    }
    auto* frame = new QWidget(this);
    // Its full height always: the scripts' list below takes what is left.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* margins = new QVBoxLayout(frame);
    margins->setContentsMargins(24, 16, 24, 8);
    margins->addWidget(copies);
    // The section draws nothing without copies; its margins go with it.
    const auto follow = [frame, copies] { frame->setVisible(!copies->model().entries().isEmpty()); };
    // Run once by hand, because entriesChanged reports only later changes and the frame must start
    // out matching the model.
    follow();
    connect(&copies->model(), &NativeCloudCopiesModel::entriesChanged, frame, follow);
    m_detail->insertWidget(m_detail->indexOf(m_details), frame);
    // On a view already on screen comeOnScreen has run without these copies, so they are loaded
    // now; otherwise it loads them at the next show.
    if (m_onScreen)
        copies->model().reload();
}

QWidget* LocalLibraryView::makeSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setMinimumWidth(180);
    sidebar->setMaximumWidth(260);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The wordmark sits above the sources, at the sidebar's leading edge.
    auto* brand = new QWidget(sidebar);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(16, 18, 16, 18);
    auto* wordmark = new QuirewellWordmark(brand);
    // Only the drawn wordmark is held to 104 by 22; the fallback keeps the size it asks for.
    if (!wordmark->showsFallback())
        wordmark->setFixedSize(104, 22);
    brand->setAccessibleName(QStringLiteral("Quirewell"));
    brandRow->addWidget(wordmark);
    brandRow->addStretch();
    column->addWidget(brand);

    // Below the wordmark the sources scroll as one column: the places, then the folder section's title
    // with its New Folder button (a label and a button to Tab and to screen readers, not rows of a
    // list), the folders, and the line saying there are none yet.
    auto* scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lists and the button take the keyboard; the column itself is no stop of Tab.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setBackgroundRole(QPalette::Base);
    auto* sources = new QWidget(scroll);
    sources->setBackgroundRole(QPalette::Base);
    auto* stack = new QVBoxLayout(sources);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_sidebar = makeSourceList(QStringLiteral("Library"), sources);
    stack->addWidget(m_sidebar);
    m_folderHeader = makeFolderHeader(sources);
    stack->addWidget(m_folderHeader);
    m_folderList = makeSourceList(QStringLiteral("Folders"), sources);
    stack->addWidget(m_folderList);
    m_noFoldersLine = new QLabel(QStringLiteral("No folders yet. Group scripts by project or draft."), sources);
    m_noFoldersLine->setObjectName(QStringLiteral("noFoldersLine"));
    m_noFoldersLine->setWordWrap(true);
    m_noFoldersLine->setContentsMargins(8, 4, 8, 4);
    m_noFoldersLine->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*m_noFoldersLine, LibraryStyle::secondary(*this));
    stack->addWidget(m_noFoldersLine);
    // Takes up the spare height, so the rows stay together at the top when the sidebar is taller
    // than they are.
    stack->addStretch(1);
    scroll->setWidget(sources);
    column->addWidget(scroll, 1);
    // Keyboard order follows the drawn order: places, New Folder, folders. The button exists by
    // now because makeFolderHeader has set m_newFolderButton.
    setTabOrder(m_sidebar, m_newFolderButton);
    setTabOrder(m_newFolderButton, m_folderList);
    rebuildSidebar();
    return sidebar;
}

// Makes either sidebar list. Both share the same two handlers, which go by the tag in a row's
// UserRole data and not by the list it sits in.
QListWidget* LocalLibraryView::makeSourceList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setAccessibleName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setIconSize(QSize(16, 16));
    // Each list is as tall as its rows; the column around them scrolls.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selected row is the source shown; the keyboard coming into a list (which makes its first row
    // current without selecting it) shows nothing else.
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // Selection changes during a rebuild are not the writer's choice. An emptied selection is
        // passed over too, so clearing one list does not drop the source being shown.
        if (m_rebuildingSidebar || selected.isEmpty())
            return;
        if (const std::optional<LibrarySource> source =
                LibrarySource::fromTag(selected.constFirst()->data(Qt::UserRole).toString()))
            select(source);
    });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& position) {
        const QListWidgetItem* item = list->itemAt(position);
        const std::optional<LibrarySource> source =
            item ? LibrarySource::fromTag(item->data(Qt::UserRole).toString()) : std::nullopt;
        // Only folder rows have a menu. Empty space, a tag that names no source and the places end
        // here, as does everything while there is no cloud half.
        if (!source || source->kind != LibrarySource::Kind::folder || !m_cloud)
            return;
        // The folder is looked up at the moment of the click, so the menu gets the library's
        // current row; a folder no longer found there gets no menu.
        const std::optional<CloudLibraryFolderRow> row = m_cloud->library->folderRow(source->folderId);
        if (!row)
            return;
        QMenu* menu = folderMenu(*row, this);
        // popup returns at once, so the menu has to free itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A list reports the position in its viewport's coordinates, so the viewport does the
        // mapping.
        menu->popup(list->viewport()->mapToGlobal(position));
    });
    return list;
}

QWidget* LocalLibraryView::makeFolderHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 10, 6, 2);
    auto* title = new QLabel(QStringLiteral("Folders"), header);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption, QFont::DemiBold));
    LibraryStyle::setTextColor(*title, LibraryStyle::secondary(*this));
    row->addWidget(title);
    row->addStretch();
    auto* button = new QToolButton(header);
    button->setAutoRaise(true);
    // A tool button takes focus from Tab alone by default; this lets a click give it focus as
    // well.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIcon(SystemSymbol::icon(QStringLiteral("folder.badge.plus")));
    button->setAccessibleName(QStringLiteral("New Folder"));
    button->setToolTip(QStringLiteral("New Folder"));
    connect(button, &QToolButton::clicked, this, &LocalLibraryView::newFolder);
    row->addWidget(button);
    m_newFolderButton = button;
    return header;
}

void LocalLibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored. They
    // are left out here and in hideEvent, so the two stay paired and a restore starts no rescan.
    if (!event->spontaneous())
        comeOnScreen();
}

void LocalLibraryView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Cleared before anything else, so that the activation handler already treats the view as
    // hidden.
    m_onScreen = false;
    leaveScreen();
    // An unanswered question is asked afresh, switch on and 15 minutes, when the window comes back.
    if (m_autosaveSheet) {
        // Hiding does not set off delete-on-close, hence the explicit deleteLater. The pointer is
        // cleared by hand because the sheet lives on until the event loop runs, and
        // setShowsAutosaveSetup makes a new one only when it is null. m_showsAutosaveSetup stays
        // true, so neither this nor the next show emits autosaveSetupChanged.
        m_autosaveSheet->hide();
        m_autosaveSheet->deleteLater();
        m_autosaveSheet = nullptr;
    }
}

void LocalLibraryView::comeOnScreen()
{
    // Set first, so that whatever the calls below set off already finds the view on screen.
    m_onScreen = true;
    m_folderWatch->setWatching(true);
    m_library.refresh();
    if (m_cloud) {
        m_cloud->library->refreshIfConnected();
        refreshEncryption();
        m_cloud->shared->setShowing(true);
        setLibraryShowsShared(true);
        handOverKey();
    }
    // A cloud pane rescans the copies itself when it shows, so a reload here would be a second
    // one.
    if (m_cloudCopies && !m_cloudPane)
        m_cloudCopies->model().reload();
    // Once the question has been answered this passes false, which makes no sheet and, with the
    // flag already false, emits nothing.
    setShowsAutosaveSetup(!m_autosavePreferences.onboardingCompleted());
}

// Undoes what comeOnScreen switched on: the folder watch in every case, the sharing source only
// with a cloud half.
void LocalLibraryView::leaveScreen()
{
    m_folderWatch->setWatching(false);
    if (!m_cloud)
        return;
    m_cloud->shared->setShowing(false);
    setLibraryShowsShared(false);
}

// Keeps the flag and the sheet in step, though each is checked separately. After a hide the flag
// is still true but the sheet is gone, so a call with true makes a new sheet and emits nothing; a
// second such call does nothing at all.
void LocalLibraryView::setShowsAutosaveSetup(bool shows)
{
    const bool changed = m_showsAutosaveSetup != shows;
    m_showsAutosaveSetup = shows;
    if (shows && !m_autosaveSheet) {
        // The sheet's callback comes back into this function with false and closes the sheet from
        // inside its own call. That works because delete-on-close defers the deletion to the event
        // loop.
        m_autosaveSheet = new AutosaveOnboardingView(
            m_autosavePreferences, [this] { setShowsAutosaveSetup(false); }, window());
        m_autosaveSheet->setAttribute(Qt::WA_DeleteOnClose);
        m_autosaveSheet->setWindowFlag(Qt::Sheet);
        // Blocks only the window the sheet belongs to, and open returns without waiting for the
        // answer, which arrives through the callback.
        m_autosaveSheet->setWindowModality(Qt::WindowModal);
        m_autosaveSheet->open();
    } else if (!shows && m_autosaveSheet) {
        m_autosaveSheet->close();
        m_autosaveSheet = nullptr;
    }
    // Emitted last, so a listener that asks showsAutosaveSetup or autosaveSheet gets the new
    // state.
    if (changed)
        Q_EMIT autosaveSetupChanged(shows);
}

AutosaveOnboardingView* LocalLibraryView::autosaveSheet() const
{
    return m_autosaveSheet;
}
