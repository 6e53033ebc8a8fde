/*
 * Checks the list and text logic behind the library's panes without a window or a service: rows
 * and entries are built in memory and handed to functions of CloudLibraryView,
 * CloudLibraryRowTexts and LocalLibraryPane. The helpers turn an id, an ISO date and an optional
 * folder into a cloud row or a shared entry, and flatten a merged list into prefixed ids, so an
 * expected order reads as a plain list of strings. Whole lists are compared, which makes a missing
 * entry fail as surely as a wrong order. No state passes from one test to the next.
 */
#include "library/CloudLibraryRowTexts.h"
#include "library/CloudLibraryView.h"
#include "library/LocalLibraryPane.h"
#include "service/encryption/NativeEncryptionAccount.h"
#include "platform/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Entry = SharedWithYouSource::Entry;

// Takes text with or without a fraction of a second, so "10:00:01Z" and "10:00:00.900Z" both
// parse. Text that is no ISO date gives an invalid QDateTime and no error, so a mistyped row date
// would show up only as a wrong order.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// The id doubles as the readable title, and the counts are the same for each row, so tests can
// tell rows apart only by id, date and folder. Leaving out the folder makes the row unfiled.
CloudLibraryRow row(const QString& id, const QString& updatedAt, std::optional<QString> folderId = std::nullopt)
{
    CloudLibraryRow result;
    result.document.id = id;
    result.document.updatedAt = utc(updatedAt);
    result.document.folderId = std::move(folderId);
    result.content = CloudLibraryRow::Content::readable(id, 1, 2);
    return result;
}

// Unlike in row(), the date is handed over as text and the view under test has to parse it. That
// is what lets a case pass an unreadable date such as "yesterday".
Entry shared(const QString& id, const QString& updatedAt, std::optional<QString> folderId = std::nullopt,
             bool trashed = false)
{
    return {id, updatedAt, std::move(folderId), trashed};
}

// Each id carries its source as a prefix, so one id present in both lists still gives two distinct
// strings, "cloud:same" and "shared:same".
QStringList ids(const QList<CloudLibraryView::Item>& items)
{
    QStringList result;
    for (const CloudLibraryView::Item& item : items)
        result.append(item.id());
    return result;
}

} // namespace

// The first case passes its shared entries oldest first, s1 of 3 March before s2 of 5 March. A
// merge that trusted the incoming order would give a, s1, s2, b, while the expected list puts s2
// at the top.
TEST(CloudLibraryItems, mergesSharedEntriesIntoTheCloudRowsNewestFirst)
{
    struct Case {
        const char* name;
        QList<CloudLibraryRow> rows;
        QList<Entry> shared;
        QStringList expected;
    };
    // The tie case writes one instant in two ways, "10:00:00Z" and "10:00:00.000Z", which are
    // equal only as times, not as text. The unreadable date is passed first and must still sink
    // below an entry of 1990. Two entries of the same date must keep their incoming order, so the
    // sort has to be stable.
    const QList<Case> cases{
        {"interleaved",
         {row(u"a"_s, u"2025-03-04T10:00:00Z"_s), row(u"b"_s, u"2025-03-02T10:00:00Z"_s)},
         {shared(u"s1"_s, u"2025-03-03T10:00:00Z"_s), shared(u"s2"_s, u"2025-03-05T10:00:00.500Z"_s)},
         {u"shared:s2"_s, u"cloud:a"_s, u"shared:s1"_s, u"cloud:b"_s}},
        {"a tie lists the cloud row first",
         {row(u"a"_s, u"2025-03-04T10:00:00Z"_s)},
         {shared(u"s"_s, u"2025-03-04T10:00:00.000Z"_s)},
         {u"cloud:a"_s, u"shared:s"_s}},
        {"fractional and whole seconds sort by their real times",
         {},
         {shared(u"whole"_s, u"2025-03-04T10:00:01Z"_s), shared(u"fraction"_s, u"2025-03-04T10:00:00.900Z"_s)},
         {u"shared:whole"_s, u"shared:fraction"_s}},
        {"an unreadable date comes after every row and datable entry",
         {row(u"a"_s, u"2001-01-01T00:00:00Z"_s)},
         {shared(u"bad"_s, u"yesterday"_s), shared(u"old"_s, u"1990-01-01T00:00:00Z"_s)},
         {u"cloud:a"_s, u"shared:old"_s, u"shared:bad"_s}},
        {"equal dates keep their order",
         {},
         {shared(u"first"_s, u"2025-01-01T00:00:00Z"_s), shared(u"second"_s, u"2025-01-01T00:00:00Z"_s)},
         {u"shared:first"_s, u"shared:second"_s}},
        {"no shared entries",
         {row(u"a"_s, u"2025-01-02T00:00:00Z"_s), row(u"b"_s, u"2025-01-01T00:00:00Z"_s)},
         {},
         {u"cloud:a"_s, u"cloud:b"_s}},
        {"one id in both lists",
         {row(u"same"_s, u"2025-01-02T00:00:00Z"_s)},
         {shared(u"same"_s, u"2025-01-01T00:00:00Z"_s)},
         {u"cloud:same"_s, u"shared:same"_s}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ids(CloudLibraryView::visibleItems(test.rows, test.shared)), test.expected) << test.name;
}

TEST(CloudLibraryItems, eachSourceKeepsItsRowsAndSharedEntries)
{
    const QList<CloudLibraryRow> rows{row(u"loose"_s, u"2025-01-03T00:00:00Z"_s),
                                      row(u"filed"_s, u"2025-01-02T00:00:00Z"_s, u"F"_s),
                                      row(u"other"_s, u"2025-01-01T00:00:00Z"_s, u"G"_s)};
    // The shared entries all have the same date, so under the all filter their order comes from
    // the arguments alone: the live entries first, then the trashed one.
    const QList<Entry> entries{shared(u"s-loose"_s, u"2025-01-01T00:00:00Z"_s),
                               shared(u"s-filed"_s, u"2025-01-01T00:00:00Z"_s, u"F"_s)};
    // This entry carries folder F as well as the trashed flag. The folder case would fail if the
    // trash leaked into a folder's list: F must give s-filed alone, and only the all filter adds
    // s-trashed.
    const QList<Entry> trashed{shared(u"s-trashed"_s, u"2025-01-01T00:00:00Z"_s, u"F"_s, true)};
    struct Case {
        CloudLibraryFilter filter;
        QStringList rows;
        QStringList shared;
    };
    const QList<Case> cases{
        {CloudLibraryFilter::all(), {u"loose"_s, u"filed"_s, u"other"_s}, {u"s-loose"_s, u"s-filed"_s, u"s-trashed"_s}},
        {CloudLibraryFilter::unfiled(), {u"loose"_s}, {u"s-loose"_s}},
        {CloudLibraryFilter::folder(u"F"_s), {u"filed"_s}, {u"s-filed"_s}},
    };
    for (const Case& test : cases) {
        QStringList keptRows;
        for (const CloudLibraryRow& kept : CloudLibraryView::visibleRows(rows, test.filter))
            keptRows.append(kept.document.id);
        QStringList keptShared;
        // The first argument switches collaboration on. With it off, the same entries must give an
        // empty list for each filter.
        for (const Entry& kept : CloudLibraryView::visibleShared(true, entries, trashed, test.filter))
            keptShared.append(kept.id);
        EXPECT_EQ(keptRows, test.rows);
        EXPECT_EQ(keptShared, test.shared);
        EXPECT_TRUE(CloudLibraryView::visibleShared(false, entries, trashed, test.filter).isEmpty())
            << "collaboration off lists no shared script";
    }
}

// Any one of encVersion, wrappedDek and metaCt, set alone, is enough to keep a document from
// counting as held in the clear, so each gets a document of its own.
TEST(CloudLibraryItems, countsAndMarksWhatTheServiceHoldsInTheClear)
{
    CloudLibraryDocument plain;
    CloudLibraryDocument versioned;
    versioned.encVersion = 1;
    CloudLibraryDocument wrapped;
    wrapped.wrappedDek = u"dek"_s;
    CloudLibraryDocument sealed;
    sealed.metaCt = u"meta"_s;
    // The plain document is passed twice and counted twice: the count goes by element and does not
    // merge equal ids.
    EXPECT_EQ(CloudLibraryView::readableDocuments({plain, versioned, wrapped, sealed, plain}), 2);

    CloudLibraryFolder clear{u"a"_s, {}, u"Drafts"_s, {}};
    CloudLibraryFolder hidden{u"b"_s, {}, {}, u"ct"_s};
    EXPECT_EQ(CloudLibraryView::readableFolders({clear, hidden}), 1);

    NativeEncryptionAccount account;
    // The mark depends on the account as well as on the document. Only the migrating state marks
    // the plain document; under none and encrypted it stays unmarked, and the other three
    // documents are unmarked in each state.
    for (const auto state : {NativeEncryptionAccount::State::none, NativeEncryptionAccount::State::migrating,
                             NativeEncryptionAccount::State::encrypted}) {
        account.state = state;
        const bool migrating = state == NativeEncryptionAccount::State::migrating;
        EXPECT_EQ(CloudLibraryView::marksNotEncrypted(plain, account), migrating);
        EXPECT_FALSE(CloudLibraryView::marksNotEncrypted(versioned, account));
        EXPECT_FALSE(CloudLibraryView::marksNotEncrypted(wrapped, account));
        EXPECT_FALSE(CloudLibraryView::marksNotEncrypted(sealed, account));
    }
    // With no account to judge by, even the plain document gets no mark.
    EXPECT_FALSE(CloudLibraryView::marksNotEncrypted(plain, std::nullopt));
}

TEST(CloudLibraryItems, theSourcesTextsAreTheSystemsOwn)
{
    EXPECT_EQ(CloudLibraryView::description(CloudLibraryFilter::all()),
              u"Open a script to edit it here. Changes save to Quirewell Cloud as you write."_s);
    EXPECT_EQ(CloudLibraryView::description(CloudLibraryFilter::unfiled()),
              u"Scripts in Quirewell Cloud that aren\u2019t in a folder."_s);
    EXPECT_EQ(CloudLibraryView::description(CloudLibraryFilter::folder(u"F"_s)),
              u"A folder in Quirewell Cloud. New scripts made here go into it."_s);

    using Content = CloudLibraryRow::Content;
    struct Case {
        Content content;
        QString symbol;
        QString first;
        QString second;
        QString secondSymbol;
    };
    // Zero and two take the plural and one the singular, for pages and words alike, and 3400 is
    // printed without a group separator. An outdated script falls back to "Untitled" only when it
    // has no title: the last case has the same kind with the title "Pilot" and keeps it.
    const QList<Case> cases{
        {Content::readable(u"Pilot"_s, 12, 3400), u"doc.text"_s, u"Pilot"_s, u"12 pages, 3400 words"_s, u"icloud"_s},
        {Content::readable(u"Pilot"_s, 0, 0), u"doc.text"_s, u"Pilot"_s, u"0 pages, 0 words"_s, u"icloud"_s},
        {Content::readable(u"Pilot"_s, 1, 1), u"doc.text"_s, u"Pilot"_s, u"1 page, 1 word"_s, u"icloud"_s},
        {Content::readable(u"Pilot"_s, 2, 2), u"doc.text"_s, u"Pilot"_s, u"2 pages, 2 words"_s, u"icloud"_s},
        {Content::locked(), u"lock.doc"_s, u"Locked"_s, u"Unlock to see this script"_s, u"lock"_s},
        {Content::unreadable(), u"lock.doc"_s, u"Can't be opened"_s,
         u"This copy wasn't encrypted with your current key"_s, u"exclamationmark.triangle"_s},
        {Content::needsUpdate(), u"doc.text"_s, u"Untitled"_s, u"Update Quirewell to sync"_s, u"arrow.down.circle"_s},
        {CloudLibraryRow::Content{CloudLibraryRow::Content::Kind::needsUpdate, u"Pilot"_s, 0, 0}, u"doc.text"_s,
         u"Pilot"_s, u"Update Quirewell to sync"_s, u"arrow.down.circle"_s},
    };
    // Both symbols are chosen from the kind alone, while the two lines need the whole content for
    // the title and the counts.
    for (const Case& test : cases) {
        EXPECT_EQ(CloudLibraryRowTexts::symbol(test.content.kind), test.symbol);
        EXPECT_EQ(CloudLibraryRowTexts::firstLine(test.content), test.first);
        EXPECT_EQ(CloudLibraryRowTexts::secondLine(test.content), test.second);
        EXPECT_EQ(CloudLibraryRowTexts::secondLineSymbol(test.content.kind), test.secondSymbol);
    }
}

TEST(CloudLibraryItems, recentEntriesMixFilesAndCloudScriptsByModificationOnly)
{
    LocalDocumentItem older;
    older.path = u"/s/Older.qwg"_s;
    older.modifiedAt = utc(u"2025-01-01T00:00:00Z"_s);
    LocalDocumentItem tie;
    tie.path = u"/s/Tie.qwg"_s;
    tie.modifiedAt = utc(u"2025-01-02T00:00:00Z"_s);

    // Both lists are passed oldest first, so the result has to be sorted across them. On 2 January
    // a file and a cloud script tie, and the file is listed first.
    const QList<LocalLibraryPane::RecentEntry> entries = LocalLibraryPane::recentEntries(
        {older, tie}, {row(u"tie"_s, u"2025-01-02T00:00:00Z"_s), row(u"newest"_s, u"2025-01-03T00:00:00Z"_s)});

    QStringList shown;
    for (const LocalLibraryPane::RecentEntry& entry : entries)
        shown.append(entry.id());
    EXPECT_EQ(shown, (QStringList{u"cloud:newest"_s, u"file:/s/Tie.qwg"_s, u"cloud:tie"_s, u"file:/s/Older.qwg"_s}));
}
