/*
 * Checks the rules that decide how numbered log rows are taken in, as plain functions called with
 * values and without an engine. Together they cover whether a pushed row fits, how far a page can
 * be followed, when the snapshot is needed instead, how often it may be reloaded, and which number
 * may be recorded.
 */
#include "shared/engine/NativeSharedLogOrder.h"

#include <gtest/gtest.h>

using namespace NativeSharedLogOrder;

// At 10, row 11 is due and anything up to 10 is old. At 11, row 13 leaves 12 missing, so the gap
// is filled first.
TEST(EngineLogOrder, PushedRowsAgainstSeq)
{
    struct Case {
        qint64 seq;
        qint64 row;
        Arrival expected;
    };
    const Case cases[] = {
        {10, 9, Arrival::ignore},   {10, 10, Arrival::ignore}, {10, 11, Arrival::due},
        {11, 13, Arrival::fillGap}, {0, 1, Arrival::due},      {0, 0, Arrival::ignore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrival(c.seq, c.row), c.expected) << c.seq << " " << c.row;
}

// Rows above the record's last number are dropped, the rest sorted, and duplicates kept.
TEST(EngineLogOrder, RefusedRowsOfARecord)
{
    struct Case {
        QList<qint64> refusedSeqs;
        qint64 lastSeq;
        QList<qint64> expected;
    };
    const Case cases[] = {
        {{7, 3, 12}, 10, {3, 7}},
        {{10, 11}, 10, {10}},
        {{}, 10, {}},
        {{5, 5, 1}, 5, {1, 5, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restoredRefusedRows(c.refusedSeqs, c.lastSeq), c.expected);
}

TEST(EngineLogOrder, WhenAPageCallsForTheSnapshot)
{
    struct Case {
        const char* name;
        PageView page;
        Position at;
        bool expected;
    };
    // In the third case the snapshot reaches 12 and the position is 10: rows 11 and 12 can only
    // come from the snapshot, although 13 follows.
    const Case cases[] = {
        {"level, next row first", {0, 0, 11}, {10, -1, 0, false}, false},
        {"empty page", {0, 0, std::nullopt}, {10, -1, 0, false}, false},
        {"rows gone into the snapshot", {12, 0, 13}, {10, 5, 0, false}, true},
        {"page skips a row", {0, 0, 12}, {10, -1, 0, false}, true},
        {"snapshot holds unlogged changes", {10, 3, std::nullopt}, {10, 2, 10, false}, true},
        {"unlogged changes already absorbed", {10, 3, std::nullopt}, {10, 3, 10, false}, false},
        {"no snapshot at all, fresh engine", {0, 0, 1}, {0, -1, 0, false}, false},
        {"waiting changes, newer snapshot", {10, 0, std::nullopt}, {10, -1, 8, true}, true},
        {"waiting changes, snapshot already merged", {10, 0, std::nullopt}, {10, -1, 10, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageNeedsSnapshot(c.page, c.at), c.expected) << c.name;
}

TEST(EngineLogOrder, PageRowsStopAtAGap)
{
    EXPECT_EQ(followingRows({11, 12, 14}, 10), 2);
    EXPECT_EQ(followingRows({12, 13}, 10), 0);
    EXPECT_EQ(followingRows({}, 10), 0);
    EXPECT_EQ(followingRows({1, 2, 3}, 0), 3);
}

TEST(EngineLogOrder, ThreeSnapshotReloadsThenTheCallFails)
{
    SnapshotReloads reloads;

    const bool first = reloads.another(), second = reloads.another(), third = reloads.another();
    const bool fourth = reloads.another();

    EXPECT_TRUE(first && second && third);
    EXPECT_FALSE(fourth);
    // The refused fourth request is counted too.
    EXPECT_EQ(reloads.needs(), 4);
}

// With rows 7 and 9 waiting, 6 is recorded, since a restart must ask for 7 again. A row waiting at
// 9 does not raise a position of 5.
TEST(EngineLogOrder, RecordSeqStopsBeforeTheEarliestWaitingRow)
{
    EXPECT_EQ(recordSeq(12, QHash<int, qint64>{{1, 7}, {2, 9}}), 6);
    EXPECT_EQ(recordSeq(12, QHash<int, qint64>{}), 12);
    EXPECT_EQ(recordSeq(5, QHash<int, qint64>{{1, 9}}), 5);
}
