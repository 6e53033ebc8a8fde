/*
 * Checks the functions that turn service rows, opening results, notices and requests into what the
 * library shows. They take plain values and return new ones, so these tests need no fake service,
 * gate or waiting. Rows and results meet by document id: a row says whether a wrap is there, who
 * shared it and which role applies, and the opening result adds title and word count. The expected
 * texts are compared in full, so a change of wording has to be made here too.
 */
#include "LibraryTestSupport.h"

#include "shared_library/NativeSharedLibraryModel.h"

#include <gtest/gtest.h>

using namespace NativeSharedLibraryModel;

namespace {

// It matters here only that a row has a wrap, which separates a locked script from one still
// waiting; its content is not read.
const QString wrap = QStringLiteral("wrapped");

NativeSharedLibraryRow sharedBy(NativeSharedLibraryRow row, const QString& name)
{
    row.sharedByName = name;
    return row;
}

// The name can be set so that a test can pass a blank one; the other fields stay fixed.
NativeAccessRequest libraryModelRequest(const QString& id, const QString& requester,
                                        const QString& name = QStringLiteral("Ben"))
{
    return {
        id, requester, name, QStringLiteral("ben@example.com"), std::nullopt, QStringLiteral("2025-01-01T00:00:00Z")};
}

} // namespace

TEST(LibraryModel, EntryTextsFollowTheStateRoleAndSharer)
{
    struct Case {
        const char* name;
        NativeSharedLibraryRow row;
        // Empty when there is no opening result for the row at all, which is a different input
        // from a result that says locked.
        std::optional<NativeOpenedShared> opened;
        QString title;
        std::optional<QString> byline;
        std::optional<QString> status;
        NativeOpenedShared::Kind state;
        qint64 words;
    };
    const auto editor = sharedBy(libraryRow("d", NativeSharedRole::editor, wrap), QStringLiteral("Ada"));
    const auto owner = sharedBy(libraryRow("d", NativeSharedRole::owner, wrap), QStringLiteral("Ada"));
    const auto waitingNamed = sharedBy(libraryRow("d", NativeSharedRole::editor), QStringLiteral("Ada"));
    // Without a wrap the state is waiting even if an old result is at hand, as in "no wrap, an old
    // meta". With a wrap but no result it is locked. A sharer's name moves into the title while
    // waiting, and the byline is then left out. A title is shown with its spaces, " Pilot "
    // staying as it is, but one made of blanks alone, " \n ", gives way to the general text.
    const std::vector<Case> cases{
        {"opened editor", editor, NativeOpenedShared::opened({QStringLiteral(" Pilot "), 3, 900}),
         QStringLiteral(" Pilot "), QStringLiteral("Shared by Ada"), std::nullopt, NativeOpenedShared::Kind::opened,
         900},
        {"opened owner: no byline", owner, NativeOpenedShared::opened({QStringLiteral("Pilot"), 3, 900}),
         QStringLiteral("Pilot"), std::nullopt, std::nullopt, NativeOpenedShared::Kind::opened, 900},
        {"blank title", editor, NativeOpenedShared::opened({QStringLiteral(" \n "), 0, 0}),
         QStringLiteral("A shared script"), QStringLiteral("Shared by Ada"), std::nullopt,
         NativeOpenedShared::Kind::opened, 0},
        {"waiting with a sharer", waitingNamed, std::nullopt, QStringLiteral("Shared by Ada"), std::nullopt,
         QStringLiteral("Opens once someone else on this script has Quirewell open."),
         NativeOpenedShared::Kind::waiting, 0},
        {"waiting without one", libraryRow("d"), std::nullopt, QStringLiteral("A shared script"), std::nullopt,
         QStringLiteral("Opens once someone else on this script has Quirewell open."),
         NativeOpenedShared::Kind::waiting, 0},
        {"no wrap, an old meta", libraryRow("d"), NativeOpenedShared::opened({QStringLiteral("Old"), 1, 1}),
         QStringLiteral("A shared script"), std::nullopt,
         QStringLiteral("Opens once someone else on this script has Quirewell open."),
         NativeOpenedShared::Kind::waiting, 0},
        {"wrapped, no result yet", editor, std::nullopt, QStringLiteral("A shared script this computer can't open yet"),
         QStringLiteral("Shared by Ada"), std::nullopt, NativeOpenedShared::Kind::locked, 0},
        {"locked", editor, NativeOpenedShared::locked(), QStringLiteral("A shared script this computer can't open yet"),
         QStringLiteral("Shared by Ada"), std::nullopt, NativeOpenedShared::Kind::locked, 0},
    };
    for (const Case& c : cases) {
        Opened opened;
        // Leaves the map empty for cases without a result, so the function sees a missing entry.
        if (c.opened)
            opened.insert(c.row.id, *c.opened);

        const QList<NativeSharedLibraryEntry> made = entries({c.row}, opened, {});

        ASSERT_EQ(made.size(), 1) << c.name;
        EXPECT_EQ(made[0].title, c.title) << c.name;
        EXPECT_EQ(made[0].byline, c.byline) << c.name;
        EXPECT_EQ(made[0].status, c.status) << c.name;
        EXPECT_EQ(made[0].state, c.state) << c.name;
        EXPECT_EQ(made[0].words, c.words) << c.name;
        EXPECT_FALSE(made[0].trashed) << c.name;
    }
}

TEST(LibraryModel, TrashedRowsGiveTrashedEntriesOnlyForRoot)
{
    QList<NativeSharedLibraryRow> rows;
    for (const NativeSharedRole role : {NativeSharedRole::root, NativeSharedRole::owner, NativeSharedRole::editor}) {
        // The role's number serves as the id, so each row can be traced to its role; root has 0,
        // which is the id looked up below.
        NativeSharedLibraryRow row = libraryRow(QString::number(int(role)), role, wrap);
        row.deletedAt = QStringLiteral("2025-02-01T00:00:00Z");
        rows.append(row);
    }
    const Opened opened{{QStringLiteral("0"), NativeOpenedShared::opened({QStringLiteral("Pilot"), 2, 5})}};

    // The row is opened and marked unread, yet being deleted keeps it out of the normal entries.
    EXPECT_TRUE(entries(rows, opened, {QStringLiteral("0")}).isEmpty());
    const auto trashed = trashedEntries(rows, opened);

    // Of the three deleted rows, root's alone comes back; an owner or editor gets no trash entry.
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(trashed[0].id, QStringLiteral("0"));
    EXPECT_EQ(trashed[0].title, QStringLiteral("Pilot"));
    EXPECT_EQ(trashed[0].status, QStringLiteral("In the trash for everyone."));
    EXPECT_TRUE(trashed[0].trashed);
    EXPECT_FALSE(trashed[0].unread);
}

TEST(LibraryModel, UnreadOnlyForGivenIdsAndSharedWithYouLeavesRootOut)
{
    const QList<NativeSharedLibraryRow> rows{libraryRow("a", NativeSharedRole::root), libraryRow("b"),
                                             libraryRow("c", NativeSharedRole::owner)};

    const auto made = entries(rows, {}, {QStringLiteral("b")});
    const auto shown = sharedWithYou(made);

    // Row "a" is not among the unread ids. It still has an entry here, as root's rows are dropped
    // later by sharedWithYou.
    EXPECT_FALSE(made[0].unread);
    EXPECT_TRUE(made[1].unread);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, QStringLiteral("b"));
    EXPECT_EQ(shown[1].id, QStringLiteral("c"));
}

TEST(LibraryModel, SettledHoldsOneResultPerListedRow)
{
    // The same id as the first row but without a wrap, so the result shows which of the two rows
    // decided it.
    NativeSharedLibraryRow again = libraryRow("a");
    const QList<NativeSharedLibraryRow> rows{libraryRow("a", NativeSharedRole::editor, wrap), libraryRow("b"), again};
    // One result belongs to no listed row and must be dropped; the other is for "b", while "a" has
    // none.
    const Opened given{{QStringLiteral("gone"), NativeOpenedShared::locked()},
                       {QStringLiteral("b"), NativeOpenedShared::opened({QStringLiteral("B"), 1, 1})}};

    const Opened result = settled(rows, given);

    // Three rows with two different ids leave two results, and "gone" is not among them.
    EXPECT_EQ(result.size(), 2);
    EXPECT_EQ(result.value(QStringLiteral("a")), NativeOpenedShared::waiting()); // the later row of "a"
    // Row "b" has no wrap, but the result given for it is carried over as it is.
    EXPECT_TRUE(result.value(QStringLiteral("b")).isOpened());
    // With no results given at all, a row with a wrap settles as locked.
    EXPECT_EQ(settled({libraryRow("x", NativeSharedRole::editor, wrap)}, std::nullopt).value(QStringLiteral("x")),
              NativeOpenedShared::locked());
    EXPECT_TRUE(settled({}, given).isEmpty());
}

TEST(LibraryModel, NoticesSortNewestFirstByTextKeepingTies)
{
    // Notices 3 and 4 have the same time, so they must keep their given order, and the shared ones
    // come out as 3, 4, 1. Comparing as text gives time order because the stamps share one format
    // with fixed widths.
    const QList<NativeSharedNotice> notices{
        notice("1", NativeSharedNoticeKind::shared, "d", "x", "2025-01-01T00:00:00Z"),
        notice("2", NativeSharedNoticeKind::accessRequested, "d", "x", "2025-01-03T00:00:00Z"),
        notice("3", NativeSharedNoticeKind::shared, "d", "x", "2025-01-02T00:00:00Z"),
        notice("4", NativeSharedNoticeKind::shared, "d", "x", "2025-01-02T00:00:00Z"),
    };

    const auto shared = sharedNotices(notices);
    const auto asked = accessNotices(notices);

    ASSERT_EQ(shared.size(), 3);
    EXPECT_EQ(shared[0].id, QStringLiteral("3"));
    EXPECT_EQ(shared[1].id, QStringLiteral("4"));
    EXPECT_EQ(shared[2].id, QStringLiteral("1"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].id, QStringLiteral("2"));
}

TEST(LibraryModel, AccessRequestLinesOneLinePerRequestFromTheNewestNotice)
{
    // The notices "old" and "new" are about the same request, so they make one line with the id of
    // the newer. The one called "stranger" is the newest of all, but no open request matches it,
    // so it makes no line.
    const QList<NativeSharedNotice> notices{
        notice("old", NativeSharedNoticeKind::accessRequested, "d", "ben", "2025-01-01T00:00:00Z"),
        notice("new", NativeSharedNoticeKind::accessRequested, "d", "ben", "2025-01-02T00:00:00Z"),
        notice("stranger", NativeSharedNoticeKind::accessRequested, "d", "cy", "2025-01-03T00:00:00Z"),
        notice("other", NativeSharedNoticeKind::accessRequested, "e", "ben", "2025-01-01T00:00:00Z"),
    };
    // The second request has a blank name, so its text falls back to the requester's id, "ben" in
    // lower case.
    const Requests requests{{QStringLiteral("d"), {libraryModelRequest("r1", "ben")}},
                            {QStringLiteral("e"), {libraryModelRequest("r2", "ben", QStringLiteral("   "))}}};
    // In a request line the title is trimmed, "  Pilot \n" becoming "Pilot", whereas the library
    // entries keep the spaces.
    const Opened opened{{QStringLiteral("d"), NativeOpenedShared::opened({QStringLiteral("  Pilot \n"), 1, 1})}};

    const auto lines = accessRequestLines(notices, requests, opened);

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].id, QStringLiteral("new"));
    EXPECT_EQ(lines[0].requestId, QStringLiteral("r1"));
    EXPECT_EQ(lines[0].text, QStringLiteral("Ben asked to join Pilot."));
    EXPECT_EQ(lines[0].title, QStringLiteral("Pilot"));
    EXPECT_EQ(lines[1].text, QStringLiteral("ben asked for access to a script you share."));
    // Script "e" has no opening result, so its line has no title and uses the general text.
    EXPECT_FALSE(lines[1].title);
    // Notices alone are not enough: without the requests behind them no line is made.
    EXPECT_TRUE(accessRequestLines(notices, {}, opened).isEmpty());
}

TEST(LibraryModel, AtMostThreeNoticeLinesPassingOverTrashedAndUnnamed)
{
    NativeSharedLibraryRow trashed = sharedBy(libraryRow("t"), QStringLiteral("Tom"));
    trashed.deletedAt = QStringLiteral("2025-02-01T00:00:00Z");
    // A deleted row and one without a sharer come first, followed by four that could each give a
    // line.
    const QList<NativeSharedLibraryRow> rows{trashed,
                                             libraryRow("n"),
                                             sharedBy(libraryRow("a"), QStringLiteral(" Ada ")),
                                             sharedBy(libraryRow("b"), QStringLiteral("Bo")),
                                             sharedBy(libraryRow("c"), QStringLiteral("Cy")),
                                             sharedBy(libraryRow("e"), QStringLiteral("Ed"))};
    QList<NativeSharedNotice> notices;
    // The helper's default time is the same for all, so the lines keep the order of this list.
    for (const char* id : {"t", "n", "a", "b", "c", "e"})
        notices.append(notice(id, NativeSharedNoticeKind::shared, id));

    const auto lines = noticeLines(notices, rows);

    // The limit counts lines and not notices: "t" and "n" are passed over, "a", "b" and "c" fill
    // the three places, and "e" is left out. Had the first three notices been taken before the
    // check, only "a" would remain.
    ASSERT_EQ(lines.size(), 3);
    // The sharer's name is used untrimmed, so " Ada " leaves a leading space and two spaces before
    // "shared".
    EXPECT_EQ(lines[0].text, QStringLiteral(" Ada  shared a script with you"));
    EXPECT_EQ(lines[1].documentId, QStringLiteral("b"));
    EXPECT_EQ(lines[2].documentId, QStringLiteral("c"));
}
