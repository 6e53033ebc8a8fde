/*
 * Decides which scripts the cloud view lists and in what order, and supplies the texts and counts
 * around them. visibleItems() filters cloud rows and shared entries by the same filter, then
 * merges both into one list, newest first. The merge sorts the shared entries itself but takes the
 * cloud rows as given, so these must already run from newest to oldest. The counts and the mark
 * judge a document or folder by its encryption fields alone.
 */
#include "library/CloudLibraryView.h"

#include "service/encryption/NativeEncryptionController.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

// One of the three fields is enough to rule a document out. readableDocuments() and
// marksNotEncrypted() both rest on this test, so a change here moves the count and the mark
// together.
bool storedInTheClear(const CloudLibraryDocument& document)
{
    return !document.encVersion && !document.wrappedDek && !document.metaCt;
}

// Having no default case lets a compiler that checks enum switches point out a kind added later;
// until it is handled here, nothing is kept for it.
bool keeps(const CloudLibraryFilter& filter, const std::optional<QString>& folderId)
{
    switch (filter.kind) {
    case CloudLibraryFilter::Kind::all:
        return true;
    case CloudLibraryFilter::Kind::unfiled:
        return !folderId;
    case CloudLibraryFilter::Kind::folder:
        return folderId == filter.folderId;
    }
    return false;
}

} // namespace

// The prefix keeps equal ids from the two sources apart: 7 becomes cloud:7 or shared:7. shared()
// is dereferenced unchecked, so an item must hold a shared entry whenever cloud() is null.
QString CloudLibraryView::Item::id() const
{
    if (const CloudLibraryRow* row = cloud())
        return QStringLiteral("cloud:") + row->document.id;
    return QStringLiteral("shared:") + shared()->id;
}

QList<CloudLibraryRow> CloudLibraryView::visibleRows(const QList<CloudLibraryRow>& rows,
                                                     const CloudLibraryFilter& filter)
{
    QList<CloudLibraryRow> kept;
    for (const CloudLibraryRow& row : rows) {
        if (keeps(filter, row.document.folderId))
            kept.append(row);
    }
    return kept;
}

QList<SharedWithYouSource::Entry> CloudLibraryView::visibleShared(bool enabled,
                                                                  const QList<SharedWithYouSource::Entry>& entries,
                                                                  const QList<SharedWithYouSource::Entry>& trashed,
                                                                  const CloudLibraryFilter& filter)
{
    QList<SharedWithYouSource::Entry> kept;
    if (!enabled)
        return kept;
    // Entries go in before trashed ones, and the stable sort in visibleItems() keeps that order
    // where dates are equal.
    for (const QList<SharedWithYouSource::Entry>* list : {&entries, &trashed}) {
        for (const SharedWithYouSource::Entry& entry : *list) {
            // Trashed scripts are listed only with every script.
            if (keeps(filter, entry.folderId) && (filter.kind == CloudLibraryFilter::Kind::all || !entry.trashed))
                kept.append(entry);
        }
    }
    return kept;
}

QDateTime CloudLibraryView::sharedDate(const QString& updatedAt)
{
    // Internet date and time only (RFC 3339): a full date, a time, optional fractional seconds, a zone.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    // The shape is tested first because Qt's ISO parser also takes looser forms, such as a time
    // without a zone. The validity check then catches impossible dates: a 30 February has the
    // right shape but still ends as distantPast().
    if (shape.match(updatedAt).hasMatch()) {
        const QDateTime date = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    return distantPast();
}

QDateTime CloudLibraryView::distantPast()
{
    return CloudLibraryDocument::distantPast();
}

QList<CloudLibraryView::Item> CloudLibraryView::visibleItems(const QList<CloudLibraryRow>& rows,
                                                             const QList<SharedWithYouSource::Entry>& shared)
{
    QList<std::pair<QDateTime, SharedWithYouSource::Entry>> dated;
    dated.reserve(shared.size());
    for (const SharedWithYouSource::Entry& entry : shared)
        dated.append({sharedDate(entry.updatedAt), entry});
    // Dates that could not be read became distantPast() and sink to the end.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    QList<Item> items;
    items.reserve(rows.size() + dated.size());
    qsizetype cursor = 0;
    // Shared entries strictly newer than a row go before it, so on a tie the cloud row comes
    // first. Rows at 10:00 and 8:00 with shared entries at 9:00 and 8:00 give row 10:00, shared
    // 9:00, row 8:00, shared 8:00.
    for (const CloudLibraryRow& row : rows) {
        while (cursor < dated.size() && dated.at(cursor).first > row.document.updatedAt)
            items.append({dated.at(cursor++).second});
        items.append({row});
    }
    while (cursor < dated.size())
        items.append({dated.at(cursor++).second});
    return items;
}

QList<CloudLibraryView::Item> CloudLibraryView::visibleItems() const
{
    return visibleItems(visibleRows(m_cloudLibrary.rows(), m_filter),
                        visibleShared(m_shared.enabled(), m_shared.entries(), m_shared.trashed(), m_filter));
}

QString CloudLibraryView::title(const CloudLibraryFilter& filter, const CloudDocumentLibrary& library)
{
    switch (filter.kind) {
    case CloudLibraryFilter::Kind::all:
        break;
    case CloudLibraryFilter::Kind::unfiled:
        return QStringLiteral("Unfiled");
    case CloudLibraryFilter::Kind::folder:
        // A folder the library has no row for breaks out to the general title below.
        if (const std::optional<CloudLibraryFolderRow> row = library.folderRow(filter.folderId))
            return row->content.isReadable() ? row->content.name : QStringLiteral("Locked folder");
        break;
    }
    return QStringLiteral("Quirewell Cloud");
}

QString CloudLibraryView::description(const CloudLibraryFilter& filter)
{
    switch (filter.kind) {
    case CloudLibraryFilter::Kind::all:
        break;
    case CloudLibraryFilter::Kind::unfiled:
        return QStringLiteral("Scripts in Quirewell Cloud that aren\u2019t in a folder.");
    case CloudLibraryFilter::Kind::folder:
        return QStringLiteral("A folder in Quirewell Cloud. New scripts made here go into it.");
    }
    return QStringLiteral("Open a script to edit it here. Changes save to Quirewell Cloud as you write.");
}

int CloudLibraryView::readableDocuments(const QList<CloudLibraryDocument>& documents)
{
    return int(std::count_if(documents.begin(), documents.end(), storedInTheClear));
}

int CloudLibraryView::readableFolders(const QList<CloudLibraryFolder>& folders)
{
    return int(
        std::count_if(folders.begin(), folders.end(), [](const CloudLibraryFolder& folder) { return !folder.nameCt; }));
}

bool CloudLibraryView::marksNotEncrypted(const CloudLibraryDocument& document,
                                         const std::optional<NativeEncryptionAccount>& account)
{
    // Without an account, or in a state other than migrating, even a document stored in the clear
    // gets no mark.
    return storedInTheClear(document) && account && account->state == NativeEncryptionAccount::State::migrating;
}
