/*
 * Builds the loaded page of the cloud library's detail column and fills it from the cloud library
 * and the shared library. The make functions create the widgets, and renderDocuments() then writes
 * the current filter's texts, the refresh state and the footer into them, so the page has to exist
 * before anything is rendered. renderList() turns the merged items into model rows and keeps
 * m_items in step with them. Clicks, menus and Restore come back as row numbers, are looked up in
 * m_items and go on to CloudLibraryActions or the shared library. While one of the two libraries
 * is opening a script it starts no second one, but the other library's scripts can still be
 * opened.
 */
#include "library/CloudLibraryView.h"

#include "icons/SystemSymbol.h"
#include "library/CloudLibraryRowTexts.h"
#include "library/LibraryRowModel.h"
#include "library/LibraryRowList.h"
#include "library/LibraryStyle.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// What the pane says when a filter lists nothing. `symbol` is a name that SystemSymbol draws, not
// a picture.
struct EmptyState {
    QString title;
    QString symbol;
    QString description;
};

// `all` leaves the switch for the general text at the end, which also covers a filter kind without
// a case of its own.
EmptyState emptyState(const CloudLibraryFilter& filter)
{
    switch (filter.kind) {
    case CloudLibraryFilter::Kind::all:
        break;
    case CloudLibraryFilter::Kind::unfiled:
        return {QStringLiteral("Every script is in a folder"), QStringLiteral("tray"),
                QStringLiteral("Scripts that aren\u2019t in a folder will appear here.")};
    case CloudLibraryFilter::Kind::folder:
        return {QStringLiteral("Nothing in this folder yet"), QStringLiteral("folder"),
                QStringLiteral("Make a new screenplay here, or move one in from its right-click menu.")};
    }
    return {QStringLiteral("No cloud screenplays"), QStringLiteral("icloud"),
            QStringLiteral("Screenplays saved to this Quirewell account will appear here.")};
}

} // namespace

// Lays the page out from top to bottom: header, notices, list or empty state, the shared library's
// open message, footer. The labels get their words only in renderDocuments().
QWidget* CloudLibraryView::makeDocumentsPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeDocumentsHeader(page));
    column->addWidget(LibraryStyle::makeDivider(page));
    // An empty layout that keeps the notices' place between the header and the list, since the
    // notices are not made here.
    m_noticesSlot = new QVBoxLayout;
    m_noticesSlot->setContentsMargins(0, 0, 0, 0);
    m_noticesSlot->setSpacing(0);
    column->addLayout(m_noticesSlot);
    // The shared library may make no lines, and then m_sharedNotices stays null and
    // renderDocuments() skips it. The lines show and hide themselves, so they sit in a holder that
    // the filter can hide without overruling them.
    if (QWidget* lines = m_shared.makeNoticeLines(page)) {
        m_sharedNotices = new QWidget(page);
        auto* holder = new QVBoxLayout(m_sharedNotices);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(lines);
        column->addWidget(m_sharedNotices);
    }

    m_content = new QStackedWidget(page);
    // Added first so that it is page 0, the number showsEmptyState() and renderList() go by; the
    // list is page 1.
    m_content->addWidget(makeEmptyState(m_content));
    m_rows = new LibraryRowModel(m_clock, this);
    m_list = LibraryRowList::make(*m_content, QStringLiteral("Scripts"), *m_rows, m_parts.notEncryptedYetLabel);
    // Stretch 1 gives the list all the spare height, while the header, messages and footer keep
    // their own.
    column->addWidget(m_content, 1);
    m_sharedOpenMessage = m_shared.makeOpenMessage(page);
    if (m_sharedOpenMessage)
        column->addWidget(m_sharedOpenMessage);

    m_footer = new QWidget(page);
    auto* footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(LibraryStyle::makeDivider(m_footer));
    auto* footerTexts = new QVBoxLayout;
    footerTexts->setContentsMargins(28, 10, 28, 10);
    footerTexts->setSpacing(2);
    m_footerMessage = new QLabel(m_footer);
    // Shown literally, so a character such as < in a message is not taken for markup.
    m_footerMessage->setTextFormat(Qt::PlainText);
    m_footerMessage->setWordWrap(true);
    m_footerMessage->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*m_footerMessage, LibraryStyle::secondary(*this));
    footerTexts->addWidget(m_footerMessage);
    m_footerCodeSlot = new QVBoxLayout;
    m_footerCodeSlot->setContentsMargins(0, 0, 0, 0);
    footerTexts->addLayout(m_footerCodeSlot);
    footerColumn->addLayout(footerTexts);
    column->addWidget(m_footer);

    // The callbacks hand over a row number, which is also an index into m_items because
    // renderList() fills both together. Each handler checks the range itself.
    LibraryRowList::wire(
        *m_list, *this, [this](int row) { activate(row); },
        [this](int row, QWidget* parent) { return makeContextMenu(row, parent); }, [this](int row) { restore(row); });
    return page;
}

QWidget* CloudLibraryView::makeDocumentsHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 24, 28, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_headerTitle = new QLabel(header);
    m_headerTitle->setTextFormat(Qt::PlainText);
    m_headerTitle->setFont(LibraryStyle::font(LibraryStyle::TextStyle::largeTitle, QFont::DemiBold));
    titles->addWidget(m_headerTitle);
    m_headerDescription = new QLabel(header);
    m_headerDescription->setWordWrap(true);
    LibraryStyle::setTextColor(*m_headerDescription, LibraryStyle::secondary(*this));
    titles->addWidget(m_headerDescription);
    row->addLayout(titles, 1);

    // The indicator and the Refresh button are neighbours in the row, and renderDocuments() shows
    // exactly one of them at a time.
    m_refreshing = LibraryStyle::makeProgressIndicator(header);
    m_refreshing->setToolTip(QStringLiteral("Refreshing Quirewell Cloud"));
    row->addWidget(m_refreshing, 0, Qt::AlignVCenter);
    m_refresh =
        new QPushButton(SystemSymbol::icon(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"), header);
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, &m_cloudLibrary, &CloudDocumentLibrary::refresh);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_signOut = new QPushButton(QStringLiteral("Sign Out"), header);
    m_signOut->setAutoDefault(false);
    connect(m_signOut, &QPushButton::clicked, this, &CloudLibraryView::signOut);
    row->addWidget(m_signOut, 0, Qt::AlignVCenter);
    m_newScreenplay = new QPushButton(QStringLiteral("New Screenplay"), header);
    m_newScreenplay->setIcon(QIcon(SystemSymbol::pixmap(
        QStringLiteral("plus"), QSize(16, 16), palette().color(QPalette::HighlightedText), devicePixelRatioF())));
    LibraryStyle::makeProminent(*m_newScreenplay);
    connect(m_newScreenplay, &QPushButton::clicked, this, [this] {
        // The filter is read at the click, not when the button is made, so the new script goes
        // into the folder then on show. Under `all` and `unfiled` there is no folder to pass.
        const std::optional<QString> folderId =
            m_filter.kind == CloudLibraryFilter::Kind::folder ? std::optional(m_filter.folderId) : std::nullopt;
        CloudLibraryActions::newScript(folderId, actionContext());
    });
    row->addWidget(m_newScreenplay, 0, Qt::AlignVCenter);
    return header;
}

// The stretches above and below, and on both sides of the title row, keep the block in the middle
// of the pane at any size.
QWidget* CloudLibraryView::makeEmptyState(QWidget* parent)
{
    auto* empty = new QWidget(parent);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(10);
    column->addStretch();
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch();
    m_emptySymbol = new QLabel(empty);
    titleRow->addWidget(m_emptySymbol);
    m_emptyTitle = new QLabel(empty);
    m_emptyTitle->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    titleRow->addWidget(m_emptyTitle);
    titleRow->addStretch();
    column->addLayout(titleRow);
    m_emptyDescription = new QLabel(empty);
    m_emptyDescription->setWordWrap(true);
    m_emptyDescription->setAlignment(Qt::AlignHCenter);
    LibraryStyle::setTextColor(*m_emptyDescription, LibraryStyle::secondary(*this));
    // The full width, its lines centred inside: a wrapped label given only its own size hint is laid out one
    // line tall and cuts the rest of its sentence.
    column->addWidget(m_emptyDescription);
    column->addStretch();
    return empty;
}

bool CloudLibraryView::showsEmptyState() const
{
    return m_content->currentIndex() == 0;
}

// Can run any number of times, as it sets every text and visibility anew from the current filter
// and library state.
void CloudLibraryView::renderDocuments()
{
    m_headerTitle->setText(title());
    m_headerDescription->setText(description(m_filter));
    if (m_sharedNotices)
        m_sharedNotices->setVisible(m_filter.kind == CloudLibraryFilter::Kind::all);
    const bool refreshing = m_cloudLibrary.isRefreshing();
    m_refreshing->setVisible(refreshing);
    m_refresh->setVisible(!refreshing);

    // The message alone decides whether the footer shows. The support code sits inside the footer,
    // so a code without a message stays out of sight.
    const std::optional<QString> message = m_cloudLibrary.inlineMessage();
    m_footer->setVisible(message.has_value());
    m_footerMessage->setText(message.value_or(QString()));
    placeSupportCode(m_footerCodeSlot, m_footerCode, m_cloudLibrary.inlineSupportCode(), Qt::AlignLeft);

    // Written even when there are scripts to list; renderList() chooses afterwards which of the
    // two pages is seen.
    const EmptyState empty = emptyState(m_filter);
    m_emptySymbol->setPixmap(
        SystemSymbol::pixmap(empty.symbol, QSize(22, 22), LibraryStyle::secondary(*this), devicePixelRatioF()));
    m_emptyTitle->setText(empty.title);
    m_emptyDescription->setText(empty.description);
    renderList();
}

// Rebuilds the rows from scratch and appends to `items` and `rows` in pairs. An entry the shared
// library gives no row for is left out of both: of three items whose second has none, the first
// and third become rows 0 and 1 and items 0 and 1.
void CloudLibraryView::renderList()
{
    // Each library's opening disables only its own rows: while a cloud script opens, the shared
    // ones stay enabled, and the other way round.
    const bool cloudOpening = m_cloudLibrary.openingDocumentID().has_value();
    const bool sharedOpening = m_shared.openingId().has_value();
    QList<Item> items;
    QList<LibraryRowModel::Row> rows;
    for (const Item& entry : visibleItems()) {
        LibraryRowModel::Row row;
        if (const CloudLibraryRow* cloud = entry.cloud()) {
            row = cloudRow(*cloud);
            row.enabled = !cloudOpening;
        } else {
            const std::optional<LibraryRowModel::Row> shared = sharedRow(*entry.shared());
            if (!shared)
                continue;
            row = *shared;
            // A trashed script stays in reach to be restored; it never opens.
            row.enabled = entry.shared()->trashed || !sharedOpening;
        }
        // The prefixed id keeps a cloud row and a shared row apart even if their documents have
        // the same id.
        row.id = entry.id();
        items.append(entry);
        rows.append(row);
    }
    // Replaced before the model's rows, so whatever reacts to setRows() and looks an item up by
    // row finds the new list.
    m_items = std::move(items);
    // The keyboard stays on its script's row where the script moves in the list (restored, or changed
    // elsewhere), not on the row that takes its place.
    const QString currentId = m_list->currentIndex().data(LibraryRowModel::IdRole).toString();
    // The current id has to be read before this call, while the list's index still refers to the
    // old rows.
    m_rows->setRows(std::move(rows));
    // If the current script was in row 0 and is now in row 2, the current index follows it to 2.
    // With no current row, or a script no longer listed, nothing is moved. NoUpdate leaves the
    // selection as it is.
    if (const int current = currentId.isEmpty() ? -1 : m_rows->rowOf(currentId);
        current >= 0 && current != m_list->currentIndex().row())
        m_list->selectionModel()->setCurrentIndex(m_rows->index(current, 0), QItemSelectionModel::NoUpdate);
    // Goes by the rows really listed, so the empty state also shows when every visible item was
    // left out above.
    m_content->setCurrentIndex(m_items.isEmpty() ? 0 : 1);
}

// Describes one cloud script for the list; renderList() adds the id and whether the row is
// enabled. An unreadable script is muted and gets neither a folder caption nor the mark for not
// being encrypted.
LibraryRowModel::Row CloudLibraryView::cloudRow(const CloudLibraryRow& cloud) const
{
    LibraryRowModel::Row row;
    const CloudLibraryRow::Content& content = cloud.content;
    row.symbol = CloudLibraryRowTexts::symbol(content.kind);
    row.title = CloudLibraryRowTexts::firstLine(content);
    row.muted = !content.isReadable();
    row.captions.append(
        {CloudLibraryRowTexts::secondLineSymbol(content.kind), CloudLibraryRowTexts::secondLine(content)});
    if (content.isReadable()) {
        // The folder is named only under `all`, where scripts from different folders are mixed. A
        // folder the library doesn't find adds no caption, and one whose name can't be read is
        // called "Locked folder".
        if (m_filter.kind == CloudLibraryFilter::Kind::all) {
            if (const std::optional<CloudLibraryFolderRow> folder = m_cloudLibrary.folderRow(cloud.document.folderId))
                row.captions.append(
                    {QStringLiteral("folder"),
                     folder->content.isReadable() ? folder->content.name : QStringLiteral("Locked folder")});
        }
        row.marksNotEncrypted =
            marksNotEncrypted(cloud.document, m_encryption ? m_encryption->account() : std::nullopt);
    }
    row.modifiedAt = cloud.document.updatedAt;
    // The opening id is optional, and an empty one equals no id, so no row is marked while nothing
    // is opening.
    row.opening = m_cloudLibrary.openingDocumentID() == cloud.document.id;
    // A screen reader names the row by its first line, as the writer reads it.
    row.accessibleName = row.title;
    return row;
}

// Follows the same rule as the folder caption in cloudRow(), so both kinds of row name their
// folders alike.
std::optional<QString> CloudLibraryView::sharedFolderLabel(const SharedWithYouSource::Entry& entry) const
{
    if (m_filter.kind != CloudLibraryFilter::Kind::all)
        return std::nullopt;
    const std::optional<CloudLibraryFolderRow> folder = m_cloudLibrary.folderRow(entry.folderId);
    if (!folder)
        return std::nullopt;
    return folder->content.isReadable() ? folder->content.name : QStringLiteral("Locked folder");
}

std::optional<LibraryRowModel::Row> CloudLibraryView::sharedRow(const SharedWithYouSource::Entry& entry) const
{
    // The folder label is handed over here rather than added as a caption below, so the shared
    // library decides where it goes among the details.
    const std::optional<SharedWithYouSource::Row> look = m_shared.entryRow(entry, sharedFolderLabel(entry));
    if (!look)
        return std::nullopt;
    LibraryRowModel::Row row;
    row.symbol = look->symbol;
    row.title = look->title;
    row.muted = look->muted;
    row.unread = look->unread;
    for (const SharedWithYouSource::Row::Detail& detail : look->details)
        row.captions.append({detail.symbol, detail.text});
    row.modifiedAt = look->changedAt;
    row.offersRestore = entry.trashed;
    // A trashed script is never marked as opening, even if its id is the one being opened.
    row.opening = !entry.trashed && m_shared.openingId() == entry.id;
    // A screen reader names the row by its title, as the writer reads it, and hears how to restore a trashed one.
    row.accessibleName = row.title;
    if (row.offersRestore)
        row.accessibleDescription = restoreDescription;
    return row;
}

bool CloudLibraryView::waitsForUnlock(const SharedWithYouSource::Entry& entry) const
{
    // Both conditions are needed: without a controller, or with encryption not locked, there is
    // nothing to unlock and the script counts as not waiting.
    if (!m_encryption || !m_encryption->status().is(NativeEncryptionController::Status::Kind::locked))
        return false;
    // Only `locked` is read from this row, so it is asked for without a folder label.
    const std::optional<SharedWithYouSource::Row> look = m_shared.entryRow(entry, std::nullopt);
    return look && look->locked;
}

QMenu* CloudLibraryView::makeContextMenu(int index, QWidget* parent)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    const Item& item = m_items.at(index);
    if (const CloudLibraryRow* row = item.cloud())
        return CloudLibraryActions::menu(*row, actionContext(), parent);
    // A shared script's one action: Restore while it is in the trash, as its button; Unlock… while its key
    // waits for encryption here to be unlocked, as a locked cloud script's; else Open, as a click.
    const SharedWithYouSource::Entry entry = *item.shared();
    auto* menu = new QMenu(parent);
    if (entry.trashed) {
        // The action keeps the id itself, not a reference into m_items, because renderList() can
        // replace that list while the menu is open.
        menu->addAction(QStringLiteral("Restore"), this, [this, id = entry.id] { m_shared.restore(id); });
    } else if (waitsForUnlock(entry)) {
        menu->addAction(QStringLiteral("Unlock…"), this,
                        [this] { CloudLibraryActions::presentUnlock(actionContext()); });
    } else {
        // Asked again when the action is chosen, since another shared script may have started to
        // open after the menu was made. The enabled state set below only reflects the moment of
        // making it.
        QAction* open = menu->addAction(QStringLiteral("Open"), this, [this, entry] {
            if (!m_shared.openingId())
                m_shared.open(entry);
        });
        open->setEnabled(!m_shared.openingId());
    }
    return menu;
}

// Does nothing for a cloud row, a shared script that is not in the trash or a row number out of
// range.
void CloudLibraryView::restore(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    if (const SharedWithYouSource::Entry* entry = m_items.at(index).shared(); entry && entry->trashed)
        m_shared.restore(entry->id);
}

void CloudLibraryView::activate(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // A copy, because opening can make a library publish a change, and the redraw then replaces
    // m_items while the entry is still in use.
    const Item item = m_items.at(index);
    if (const CloudLibraryRow* row = item.cloud()) {
        // Checked here as well as through the row's enabled state, so a click that still arrives
        // during an opening starts no second one.
        if (!m_cloudLibrary.openingDocumentID())
            CloudLibraryActions::open(*row, actionContext());
        return;
    }
    const SharedWithYouSource::Entry& entry = *item.shared();
    // Comes before the unlock check, so a trashed script whose key is locked does not bring up the
    // unlock prompt; it is only restored.
    if (entry.trashed || m_shared.openingId())
        return;
    // As a locked cloud script's row: unlocking is what opens it, not an attempt that can only fail.
    if (waitsForUnlock(entry))
        CloudLibraryActions::presentUnlock(actionContext());
    else
        m_shared.open(entry);
}
