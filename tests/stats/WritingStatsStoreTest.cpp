// The store on real defaults in a temporary folder, its saves on a real serial queue, time on a manual clock.
#include "stats/WritingStatsStore.h"

#include "support/ManualClock.h"

#include "platform/Defaults.h"
#include "platform/SerialExecutor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records running totals of words and pages at chosen times and checks what the store keeps:
// differences as samples, active seconds, goals, and the value written to the defaults. The
// fixture's defaults, manual clock and serial queue are shared by each store a test makes, so a
// second store shows what the first one really saved. A delayed save takes two steps, moving the
// clock past the delay and then flushing the queue; the store's own flush() does without the wait.
const QString writingStatsStoreKey = u"quirewell.writingStats.histories"_s;

// The order of the members matters: the path needs the folder, and the defaults need the path.
// They are destroyed in reverse, so the folder is removed last.
class WritingStatsStoreTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath(u"defaults.ini"_s);
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>(ini);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SerialExecutor> queue = std::make_shared<SerialExecutor>();

    std::unique_ptr<WritingStatsStore> makeStore()
    {
        return std::make_unique<WritingStatsStore>(*defaults, writingStatsStoreKey, clock, queue);
    }
    // Counts from the clock's present time, not from the start of the test, so the same argument
    // means a later moment once the clock has been advanced. Negative seconds give an earlier
    // time.
    QDateTime at(double seconds) const { return clock->now().addMSecs(qint64(seconds * 1000)); }
};

// With no earlier totals to compare with, the whole 1200 words and 5 pages become the first
// sample. There is no earlier time either, so no active seconds are counted.
TEST_F(WritingStatsStoreTest, FirstRecordCountsTheWholeScript)
{
    auto store = makeStore();

    store->record(u"a"_s, 1200, 5, at(0), 3);

    const auto samples = store->history(u"a"_s).samples;
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples[0].words, 1200);
    EXPECT_EQ(samples[0].pages, 5);
    EXPECT_EQ(samples[0].activeSeconds, 0);
}

// Nothing was written, so no sample is made, but the time is kept as the point the next record is
// measured from.
TEST_F(WritingStatsStoreTest, ZeroFirstRecordSetsOnlyTheTime)
{
    auto store = makeStore();

    store->record(u"a"_s, 0, 0, at(0), 3);

    EXPECT_TRUE(store->history(u"a"_s).samples.isEmpty());
    EXPECT_TRUE(store->history(u"a"_s).lastRecordedAt.has_value());
}

// One second record after a first of 100 words: gap is in seconds, words is the new total and
// timeout is in minutes. The last two fields are the expected number of samples and the active
// seconds of the last one. GoogleTest builds the test's name from name, so it must be unique and
// hold only letters, digits and underscores.
struct RecordCase {
    const char* name;
    double gap;
    qint64 words;
    int timeout;
    qsizetype samples;
    double lastActive;
};

class RecordTest : public WritingStatsStoreTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, MergesAndCountsActiveTime)
{
    const RecordCase& c = GetParam();
    auto store = makeStore();
    store->record(u"a"_s, 100, 1, at(0), c.timeout);

    store->record(u"a"_s, c.words, 1, at(c.gap), c.timeout);

    const auto samples = store->history(u"a"_s).samples;
    EXPECT_EQ(samples.size(), c.samples);
    EXPECT_DOUBLE_EQ(samples.last().activeSeconds, c.lastActive);
}

// A gap of up to 60 s joins the last sample and 61 s starts a new one. Active time is a separate
// rule: with a timeout of 3 minutes a gap of 150 s counts in full, while 181 s is over the 180 and
// counts as 0. A negative gap merges and adds no time. Falling from 100 words to 50 still counts
// the 10 s as active.
INSTANTIATE_TEST_SUITE_P(Table, RecordTest,
                         testing::Values(RecordCase{"merge_at_60", 60, 110, 3, 1, 60},
                                         RecordCase{"apart_at_61", 61, 110, 3, 2, 61},
                                         RecordCase{"active_150", 150, 110, 3, 2, 150},
                                         RecordCase{"pause_181_adds_nothing", 181, 110, 3, 2, 0},
                                         RecordCase{"timeout_0_is_a_minute", 61, 110, 0, 2, 0},
                                         RecordCase{"clock_set_back_merges", -30, 110, 3, 1, 0},
                                         RecordCase{"deleting_adds_nothing", 10, 50, 3, 1, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps add 100, 0 and 50 words, 150 in all, though the script ends at 100. A drop adds no
// words but lowers the total that the next record is compared with.
TEST_F(WritingStatsStoreTest, DeletedWordsTypedAgainCountAgain)
{
    auto store = makeStore();
    store->record(u"a"_s, 100, 1, at(0), 3);
    store->record(u"a"_s, 50, 1, at(100), 3);

    store->record(u"a"_s, 100, 1, at(200), 3);

    qint64 words = 0;
    for (const auto& s : store->history(u"a"_s).samples)
        words += s.words;
    EXPECT_EQ(words, 150);
    EXPECT_EQ(store->history(u"a"_s).lastWords, 100);
}

TEST_F(WritingStatsStoreTest, TheSampleAfter4000DropsTheOldest)
{
    auto store = makeStore();
    // Steps of 100 s are too long to merge, so each record makes its own sample and 4001 of them
    // pass the limit by one.
    for (int i = 0; i < 4001; ++i)
        store->record(u"a"_s, i + 1, 0, at(i * 100.0), 3);

    const auto samples = store->history(u"a"_s).samples;
    ASSERT_EQ(samples.size(), 4000);
    EXPECT_EQ(samples.first().date, store->history(u"a"_s).samples.first().date);
    EXPECT_GT(samples.first().date, WritingStatsDate::fromDateTime(at(0)));
}

TEST_F(WritingStatsStoreTest, SavesASecondAfterTheLastRecordAndReadsBack)
{
    auto store = makeStore();
    store->record(u"a"_s, 10, 1, at(0), 3);
    clock->advance(0.5);
    store->record(u"a"_s, 20, 1, at(0.5), 3);
    // This is 1.4 s after the first record but only 0.9 s after the second. Still finding nothing
    // stored shows that the second record started the delay again.
    clock->advance(0.9);
    queue->flush();
    EXPECT_FALSE(defaults->dataValue(writingStatsStoreKey).has_value());

    clock->advance(0.2);
    // The write happens on the queue, so it has to be finished before the defaults are read.
    queue->flush();

    EXPECT_TRUE(defaults->dataValue(writingStatsStoreKey).has_value());
    EXPECT_EQ(makeStore()->history(u"a"_s), store->history(u"a"_s));
}

TEST_F(WritingStatsStoreTest, FlushWritesASaveStillInItsDebounce)
{
    auto store = makeStore();
    store->record(u"a"_s, 10, 1, at(0), 3);

    store->flush();

    // A second Defaults on the same file shows that the value reached the disk and not just the
    // first object's memory.
    Defaults reread(ini);
    EXPECT_TRUE(reread.dataValue(writingStatsStoreKey).has_value());
    EXPECT_EQ(makeStore()->history(u"a"_s).lastWords, 10);
}

TEST_F(WritingStatsStoreTest, GoalsAreSavedAtOnceWithUnsetOnesLeftOut)
{
    auto store = makeStore();
    EXPECT_EQ(store->goals(u"a"_s), WritingGoals{});

    // The three goals are pages, words and minutes per day, in that order. The clock is not
    // advanced here, since goals do not wait for the delay that records have.
    store->setGoals({std::nullopt, 500, std::nullopt}, u"a"_s);
    queue->flush();

    const QByteArray stored = *defaults->dataValue(writingStatsStoreKey);
    EXPECT_TRUE(stored.contains(R"("goals":{"wordsPerDay":500})")) << stored.toStdString();
    EXPECT_EQ(makeStore()->goals(u"a"_s), (WritingGoals{std::nullopt, 500, std::nullopt}));
}

// The target already has a history, so it keeps its 99 words and the moved one is dropped. Moving
// an unknown name leaves the revision alone; the real move raises it by one.
TEST_F(WritingStatsStoreTest, MovesKeepTheTargetsHistory)
{
    auto store = makeStore();
    store->record(u"old"_s, 10, 1, at(0), 3);
    store->record(u"new"_s, 99, 1, at(0), 3);
    const qint64 revision = store->revision();

    store->moveHistory(u"missing"_s, u"x"_s);
    EXPECT_EQ(store->revision(), revision);
    store->moveHistory(u"old"_s, u"new"_s);

    EXPECT_FALSE(store->histories().contains(u"old"_s));
    EXPECT_EQ(store->history(u"new"_s).lastWords, 99);
    EXPECT_EQ(store->revision(), revision + 1);
}

// Only bad lacks activeSeconds, so good still loads. The saved copy is the full original text,
// good included, and it stays as it was when the store writes its new value under the usual key.
TEST_F(WritingStatsStoreTest, AnUnreadableValueIsKeptApartAndReadableHistoriesLoad)
{
    const QByteArray damaged =
        R"({"good":{"goals":{},"lastWords":5,"lastPages":1,"samples":[{"date":1.5,"words":5,"pages":1,"activeSeconds":0}]},)"
        R"("bad":{"goals":{},"lastWords":5,"lastPages":1,"samples":[{"date":1.5,"words":5,"pages":1}]}})";
    defaults->setData(writingStatsStoreKey, damaged);

    auto store = makeStore();
    store->record(u"other"_s, 1, 1, at(0), 3);
    store->flush();

    EXPECT_EQ(store->history(u"good"_s).lastWords, 5);
    EXPECT_FALSE(store->histories().contains(u"bad"_s));
    EXPECT_EQ(defaults->dataValue(writingStatsStoreKey + u".unreadable"_s), damaged);
}

TEST_F(WritingStatsStoreTest, ANonJsonValueStartsEmptyAndSurvives)
{
    // The byte 0xff cannot occur in UTF-8 and the object is not closed, so no entry can be
    // rescued. The store starts empty and still accepts and saves new records.
    defaults->setData(writingStatsStoreKey, QByteArray("{\"a\":\xff"));

    auto store = makeStore();
    store->record(u"a"_s, 1, 1, at(0), 3);
    store->flush();

    EXPECT_EQ(defaults->dataValue(writingStatsStoreKey + u".unreadable"_s), QByteArray("{\"a\":\xff"));
    EXPECT_EQ(makeStore()->history(u"a"_s).lastWords, 1);
}

} // namespace
