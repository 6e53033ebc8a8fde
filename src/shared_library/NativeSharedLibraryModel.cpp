/*
 * Turns fetched rows, opening results and notices into the entries and lines the list views draw,
 * keeping nothing between calls. `settled` pairs rows with results, and `entries` and
 * `trashedEntries` then split the rows by deletedAt and build through one shared helper, so both
 * lists agree on state and title. `rowLook` takes a finished entry on to symbols and details. Time
 * stamps stay text until `instant` reads them for sorting or display. Notices are joined to rows,
 * requests and opened titles by document id, and one without its match makes no line.
 */
#include "shared_library/NativeSharedLibraryModel.h"

#include "platform/Iso8601.h"
#include "platform/PluralText.h"
#include "shared/membership/NativeSharedNames.h"

#include <QTimeZone>

#include <algorithm>

namespace NativeSharedLibraryModel {

namespace {

// Filters into a new list and sorts that, so the caller's notices keep their order.
QList<NativeSharedNotice> ofKind(const QList<NativeSharedNotice>& notices, NativeSharedNoticeKind kind)
{
    QList<NativeSharedNotice> kept;
    for (const NativeSharedNotice& notice : notices) {
        if (notice.kind == kind)
            kept.append(notice);
    }
    // Compared as texts: the service writes one form, in which that is newest first.
    std::stable_sort(kept.begin(), kept.end(), [](const NativeSharedNotice& a, const NativeSharedNotice& b) {
        // The greater text goes first: "2024-05-02T08:00:00Z" comes before "2024-05-01T09:00:00Z"
        // because the day digit differs before the hour is reached.
        return a.createdAt > b.createdAt;
    });
    return kept;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The order of the tests decides the state. A missing wrapped key or a waiting result comes first,
// so a row without a key is waiting even if `opened` holds an opened result for it. Everything
// that is neither waiting nor opened is locked, including a row with a key that `opened` does not
// know.
NativeSharedLibraryEntry entry(const NativeSharedLibraryRow& row, const Opened& opened, bool unread)
{
    NativeSharedLibraryEntry made;
    made.id = row.id;
    made.updatedAt = row.updatedAt;
    made.joinedAt = row.joinedAt;
    made.role = row.role;
    made.folderId = row.folderId;
    made.unread = unread;

    // Used by opened and locked entries only. A waiting entry carries the sharer's name in its
    // title instead, whatever the role, and would otherwise show it twice.
    std::optional<QString> byline;
    if (row.role == NativeSharedRole::editor && row.sharedByName)
        byline = QStringLiteral("Shared by ") + *row.sharedByName;

    const auto result = opened.constFind(row.id);
    const bool hasResult = result != opened.constEnd();
    if (!row.wrappedKey || (hasResult && result->kind == NativeOpenedShared::Kind::waiting)) {
        made.state = NativeOpenedShared::Kind::waiting;
        made.title = row.sharedByName ? QStringLiteral("Shared by ") + *row.sharedByName : aSharedScript;
        made.status = opensLater;
    } else if (hasResult && result->isOpened()) {
        made.state = NativeOpenedShared::Kind::opened;
        // A title of nothing but spaces falls back to the general text; any other title is kept as
        // written, outer spaces included.
        made.title = isBlank(result->meta.title) ? aSharedScript : result->meta.title;
        made.byline = byline;
        made.pages = result->meta.pages;
        made.words = result->meta.words;
    } else {
        made.state = NativeOpenedShared::Kind::locked;
        made.title = cannotOpenYet;
        made.byline = byline;
    }
    return made;
}

} // namespace

QList<NativeSharedLibraryEntry> entries(const QList<NativeSharedLibraryRow>& rows, const Opened& opened,
                                        const QSet<QString>& unread)
{
    QList<NativeSharedLibraryEntry> made;
    for (const NativeSharedLibraryRow& row : rows) {
        if (!row.deletedAt)
            made.append(entry(row, opened, unread.contains(row.id)));
    }
    return made;
}

QList<NativeSharedLibraryEntry> trashedEntries(const QList<NativeSharedLibraryRow>& rows, const Opened& opened)
{
    QList<NativeSharedLibraryEntry> made;
    for (const NativeSharedLibraryRow& row : rows) {
        // A trashed row with another role appears nowhere: `entries` drops it for its deletedAt,
        // and this test drops it for its role.
        if (!row.deletedAt || row.role != NativeSharedRole::root)
            continue;
        NativeSharedLibraryEntry trashed = entry(row, opened, false);
        // Replaces the status a waiting row was given, while state and title stay as built. A
        // trashed script that opens therefore still shows its own title.
        trashed.status = inTheTrash;
        trashed.unread = false;
        trashed.trashed = true;
        made.append(trashed);
    }
    return made;
}

NativeSharedLibraryEntry heldEntry(const QString& id, std::optional<qint64> savedAt, bool recordReads,
                                   const QString& why)
{
    NativeSharedLibraryEntry made;
    made.id = id;
    made.title = aSharedScript;
    // With `why` as "Try again later." and an unreadable record, the status is "This computer's
    // copy of this script can't be read. Try again later."
    made.status = recordReads ? why : copyUnreadable + u' ' + why;
    // Written with milliseconds, the form `instant` tries first. Without a save time the entry
    // stays undated and `newestFirst` puts it behind every dated one.
    if (savedAt)
        made.updatedAt = Iso8601::toTextWithMilliseconds(QDateTime::fromMSecsSinceEpoch(*savedAt, QTimeZone::utc()));
    // Its role is the service's to say; shown among the scripts shared with the writer.
    made.role = NativeSharedRole::editor;
    made.state = NativeOpenedShared::Kind::locked;
    return made;
}

QList<NativeSharedLibraryEntry> sharedWithYou(const QList<NativeSharedLibraryEntry>& entries)
{
    QList<NativeSharedLibraryEntry> kept;
    for (const NativeSharedLibraryEntry& entry : entries) {
        if (entry.role != NativeSharedRole::root)
            kept.append(entry);
    }
    return kept;
}

// Walks the rows, not the results, so a result whose row is gone is dropped here.
Opened settled(const QList<NativeSharedLibraryRow>& rows, const std::optional<Opened>& opened)
{
    Opened made;
    for (const NativeSharedLibraryRow& row : rows) {
        if (opened) {
            if (const auto found = opened->constFind(row.id); found != opened->constEnd()) {
                made.insert(row.id, *found);
                // Without this the fallback below would overwrite the result just copied.
                continue;
            }
        }
        made.insert(row.id, row.wrappedKey ? NativeOpenedShared::locked() : NativeOpenedShared::waiting());
    }
    return made;
}

QList<NativeSharedNotice> accessNotices(const QList<NativeSharedNotice>& notices)
{
    return ofKind(notices, NativeSharedNoticeKind::accessRequested);
}

QList<NativeSharedNotice> sharedNotices(const QList<NativeSharedNotice>& notices)
{
    return ofKind(notices, NativeSharedNoticeKind::shared);
}

// A line needs both a notice and a request on the same document by the notice's actor. Either one
// alone gives nothing, so a request no longer listed takes its line away even while the notice
// remains.
QList<NativeAccessRequestLine> accessRequestLines(const QList<NativeSharedNotice>& notices, const Requests& requests,
                                                  const Opened& opened)
{
    QList<NativeAccessRequestLine> lines;
    if (requests.isEmpty())
        return lines;
    QSet<QString> used;
    for (const NativeSharedNotice& notice : accessNotices(notices)) {
        const auto listed = requests.constFind(notice.documentId);
        if (listed == requests.constEnd())
            continue;
        const auto request = std::find_if(listed->cbegin(), listed->cend(), [&](const NativeAccessRequest& candidate) {
            return candidate.requesterId == notice.actorId;
        });
        // Notices come newest first, so when two of them match one request the newer makes the
        // line and the older is skipped.
        if (request == listed->cend() || used.contains(request->id))
            continue;
        used.insert(request->id);

        const QString name = NativeSharedNames::questionName(request->name, request->email);
        NativeAccessRequestLine line;
        line.id = notice.id;
        line.documentId = notice.documentId;
        line.requestId = request->id;
        line.request = *request;
        const auto result = opened.constFind(notice.documentId);
        // The title is named only when the script is opened and its title is not blank; otherwise
        // the text speaks of a script in general and line.title stays unset.
        if (result != opened.constEnd() && result->isOpened() && !isBlank(result->meta.title)) {
            const QString title = result->meta.title.trimmed();
            line.text = name + QStringLiteral(" asked to join ") + title + QStringLiteral(".");
            line.title = title;
        } else {
            line.text = name + QStringLiteral(" asked for access to a script you share.");
        }
        lines.append(line);
    }
    return lines;
}

QList<NativeSharedNoticeLine> noticeLines(const QList<NativeSharedNotice>& notices,
                                          const QList<NativeSharedLibraryRow>& rows)
{
    // Trashed rows are left out, so a notice about one finds no row below and is passed over.
    QHash<QString, NativeSharedLibraryRow> byId;
    for (const NativeSharedLibraryRow& row : rows) {
        if (!row.deletedAt)
            byId.insert(row.id, row);
    }
    QList<NativeSharedNoticeLine> lines;
    for (const NativeSharedNotice& notice : sharedNotices(notices)) {
        const auto row = byId.constFind(notice.documentId);
        if (row == byId.constEnd() || !row->sharedByName)
            continue;
        lines.append({notice.id, notice.documentId, *row->sharedByName + QStringLiteral(" shared a script with you")});
        // Counts the lines made, not the notices read: if the two newest of five notices have no
        // row, the other three are still shown.
        if (lines.size() == 3)
            break;
    }
    return lines;
}

RowLook rowLook(const NativeSharedLibraryEntry& entry, const std::optional<QString>& folderLabel)
{
    RowLook look;
    switch (entry.state) {
    case NativeOpenedShared::Kind::opened:
        look.symbol = QStringLiteral("person.2");
        break;
    case NativeOpenedShared::Kind::waiting:
        look.symbol = QStringLiteral("hourglass");
        break;
    case NativeOpenedShared::Kind::locked:
        look.symbol = QStringLiteral("lock.doc");
        break;
    }
    look.title = entry.title;
    look.muted = entry.state != NativeOpenedShared::Kind::opened;
    look.unread = entry.unread;
    // A status takes the place of the counts, so an opened script in the trash shows the trash
    // text and not its pages and words. A locked entry without a status gets neither.
    if (entry.status)
        look.details.append({{}, *entry.status});
    else if (entry.state == NativeOpenedShared::Kind::opened)
        look.details.append(
            {QStringLiteral("person.2"),
             PluralText::count("%n page(s)", entry.pages) + u", " + PluralText::count("%n word(s)", entry.words)});
    if (entry.byline)
        look.details.append({{}, *entry.byline});
    if (folderLabel)
        look.details.append({QStringLiteral("folder"), *folderLabel});
    look.changedAt = instant(entry.updatedAt);
    return look;
}

QDateTime instant(const QString& timestamp)
{
    if (const auto read = Iso8601::fromText(timestamp, Iso8601::Fraction::Required))
        return *read;
    if (const auto read = Iso8601::fromText(timestamp, Iso8601::Fraction::Forbidden))
        return *read;
    // Built on the first unreadable stamp and reused, so all such stamps are equal moments and
    // keep their order in a stable sort.
    static const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return distantPast;
}

QList<NativeSharedLibraryEntry> newestFirst(QList<NativeSharedLibraryEntry> entries)
{
    QList<std::pair<QDateTime, NativeSharedLibraryEntry>> dated;
    // Each stamp is read once here rather than in every comparison. The braces evaluate from left
    // to right, so the stamp is read before its entry is moved away.
    for (NativeSharedLibraryEntry& entry : entries)
        dated.append({instant(entry.updatedAt), std::move(entry)});
    // Compares moments, not texts, because stamps may come with or without a fraction. As text
    // "12:00:00.500Z" is less than "12:00:00Z", since '.' comes before 'Z', though it is half a
    // second later.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<NativeSharedLibraryEntry> sorted;
    for (auto& [moment, entry] : dated)
        sorted.append(std::move(entry));
    return sorted;
}

} // namespace NativeSharedLibraryModel
