#include "shared/engine/NativeSharedUpkeep.h"
#include "support/TestPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace NativeSharedUpkeep;

namespace {

struct PartCase {
    QString parent;
    qint64 index;
    qint64 count;
};

} // namespace

// Ids of split batches must be the ones every other client computes for the same parent, index and
// count: the version-5 UUID of "part:i/n" within the parent, checked against Node's own SHA-1.
TEST(EngineOutboundArithmetic, PartIdsAreNameBasedUuidsAsNodeMakesThem)
{
    const QString node = QStandardPaths::findExecutable(u"node"_qs);
    ASSERT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
    const QList<PartCase> cases = {
        {u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_qs, 0, 3}, {u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_qs, 1, 3},
        {u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_qs, 2, 3}, {u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_qs, 2, 4},
        {u"00000000-0000-0000-0000-000000000000"_qs, 0, 2}, {u"ffffffff-ffff-4fff-bfff-ffffffffffff"_qs, 11, 12},
        {u"3f2a9c41-7b0e-4d5a-9a63-0c1d2e3f4a5b"_qs, 0, 1},
    };
    QStringList requests;
    for (const PartCase& part : cases)
        requests.append(part.parent + u" part:"_qs + QString::number(part.index) + u'/' + QString::number(part.count));

    QProcess process;
    process.start(node, QStringList{QwTest::sourceDir() + u"/tests/shared/engine/PartBatchIds.cjs"_qs} + requests);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList fromNode = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    ASSERT_EQ(fromNode.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(partBatchId(cases[i].parent, cases[i].index, cases[i].count), fromNode[i])
            << requests[i].toStdString();
    }
}

TEST(EngineOutboundArithmetic, PartIdsKeepTheirShapeAndDependOnlyOnParentIndexAndCount)
{
    const QRegularExpression shape(u"^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_qs);
    const QString lower = u"9b2e6c1d-4f3a-4e8b-a1c2-d3e4f5a6b7c8"_qs;
    const QString upper = lower.toUpper();
    const QStringList parents = {lower, upper, u"batch-7"_qs, u""_qs, u"9b2e6c1d4f3a4e8ba1c2d3e4f5a6b7c8"_qs};

    for (const QString& parent : parents) {
        for (qint64 index = 0; index < 3; ++index)
            EXPECT_TRUE(shape.match(partBatchId(parent, index, 3)).hasMatch()) << parent.toStdString();
    }
    EXPECT_EQ(partBatchId(lower, 1, 3), partBatchId(lower, 1, 3));
    EXPECT_NE(partBatchId(lower, 1, 3), partBatchId(lower, 1, 4));
    EXPECT_NE(partBatchId(lower, 0, 3), partBatchId(lower, 1, 3));
    // Capitals are not read as hexadecimal: the text itself is the name space.
    EXPECT_NE(partBatchId(upper, 0, 3), partBatchId(lower, 0, 3));
    // Hyphens don't matter to a lower-case hexadecimal parent.
    EXPECT_EQ(partBatchId(u"9b2e6c1d4f3a4e8ba1c2d3e4f5a6b7c8"_qs, 0, 3), partBatchId(lower, 0, 3));
}

TEST(EngineOutboundArithmetic, CompactionChecksAreSpreadOverThirtySeconds)
{
    const QList<std::pair<double, double>> cases = {
        {-1, 0}, {0, 0}, {std::nan(""), 0}, {0.5, 15}, {1, 30}, {1.5, 30}, {0.001, 0.03},
    };
    for (const auto& [random, delay] : cases)
        EXPECT_DOUBLE_EQ(compactionCheckDelay(random), delay) << random;
}

TEST(EngineOutboundArithmetic, CompactionBackOffDoublesFromSixtyUpToNineHundred)
{
    QList<double> waits;
    double delay = 0;
    for (int failure = 0; failure < 7; ++failure) {
        delay = compactionBackOff(delay);
        waits.append(delay);
    }

    EXPECT_EQ(waits, (QList<double>{60, 120, 240, 480, 900, 900, 900}));
    EXPECT_EQ(compactionBackOff(-5), 60);
}

namespace {

struct DueCase {
    const char* name;
    qint64 snapshotThrough;
    qint64 seq;
    qint64 charactersPerRow; // every row from 1 to seq
    qint64 lastRowExtra;     // added to the last row
    QList<qint64> refused;
    bool due;
};

} // namespace

// Counts rows and characters past the snapshot only, leaves refused rows out of both, and is due only
// strictly above the policy's limits.
TEST(EngineOutboundArithmetic, CompactionIsDueStrictlyAboveTheLimitsPastTheSnapshot)
{
    QList<qint64> refusedOfMany;
    for (qint64 seq = 101; seq <= 250; ++seq)
        refusedOfMany.append(seq);
    const QList<DueCase> cases = {
        {"500 rows past the snapshot", 100, 600, 1, 0, {}, false},
        {"501 rows past the snapshot", 100, 601, 1, 0, {}, true},
        {"550 rows of which 150 refused", 100, 650, 1, 0, refusedOfMany, false},
        {"refused rows counted once", 0, 502, 1, 0, {3, 3}, true},
        {"refused rows below the snapshot are forgotten", 100, 601, 1, 0, {5, 50}, true},
        {"4,194,304 characters", 0, 4, 1'048'576, 0, {}, false},
        {"4,194,305 characters", 0, 4, 1'048'576, 1, {}, true},
        {"characters of refused rows don't count", 0, 5, 1'048'576, 1, {5}, false},
        {"characters before the snapshot don't count", 1, 5, 1'048'576, 0, {}, false},
        {"seq at the snapshot", 10, 10, 5'000'000, 0, {}, false},
        {"everything past the snapshot refused", 0, 3, 5'000'000, 0, {1, 2, 3}, false},
    };

    for (const DueCase& c : cases) {
        QList<std::pair<qint64, qint64>> characters;
        qint64 total = 0;
        for (qint64 seq = 1; seq <= c.seq; ++seq) {
            characters.append({seq, c.charactersPerRow + (seq == c.seq ? c.lastRowExtra : 0)});
            total += characters.last().second;
        }
        QList<qint64> refused = c.refused;

        EXPECT_EQ(compactionDue({characters, total, refused}, c.seq, c.snapshotThrough, NativeCompactionPolicy{}),
                  c.due)
            << c.name;
        EXPECT_TRUE(characters.isEmpty() || characters.first().first > c.snapshotThrough) << c.name;
        EXPECT_TRUE(std::ranges::all_of(refused, [&](qint64 s) { return s > c.snapshotThrough; })) << c.name;
    }
}

// The due test forgets what the snapshot holds for good, keeping the total in step and the order in
// which rows were refused.
TEST(EngineOutboundArithmetic, TheDueTestForgetsWhatTheSnapshotHolds)
{
    QList<std::pair<qint64, qint64>> characters;
    qint64 total = 0;
    for (qint64 seq = 1; seq <= 6; ++seq) {
        characters.append({seq, seq * 10});
        total += seq * 10;
    }
    QList<qint64> refused = {6, 2, 5};

    EXPECT_FALSE(compactionDue({characters, total, refused}, 6, 3, NativeCompactionPolicy{1, 40}));
    EXPECT_TRUE(compactionDue({characters, total, refused}, 6, 3, NativeCompactionPolicy{0, 40}));
    EXPECT_TRUE(compactionDue({characters, total, refused}, 6, 3, NativeCompactionPolicy{1, 39}));

    EXPECT_EQ(characters, (QList<std::pair<qint64, qint64>>{{4, 40}, {5, 50}, {6, 60}}));
    EXPECT_EQ(total, 150);
    EXPECT_EQ(refused, (QList<qint64>{6, 5}));
}

// An entry of three changes too large to post becomes three parts just before its own place in the
// queue, each under the id every client gives that part, none marked as posted.
TEST(EngineOutboundArithmetic, PartsTakeThePlacesJustBeforeTheirParent)
{
    const NativeSharedOutboxEntry parent{
        u"doc"_qs, u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_qs, 3, u"big"_qs, 5'000, true, false};

    QList<NativeSharedOutboxEntry> parts;
    for (qint64 i = 0; i < 3; ++i)
        parts.append(partOf(parent, i, 3, u"ct"_qs + QString::number(i)));

    const QList<NativeSharedOutboxEntry> expected = {
        {u"doc"_qs, partBatchId(parent.batchId, 0, 3), 3, u"ct0"_qs, 4'998, false, false},
        {u"doc"_qs, partBatchId(parent.batchId, 1, 3), 3, u"ct1"_qs, 4'999, false, false},
        {u"doc"_qs, partBatchId(parent.batchId, 2, 3), 3, u"ct2"_qs, 5'000, false, false},
    };
    EXPECT_EQ(parts, expected);
}
