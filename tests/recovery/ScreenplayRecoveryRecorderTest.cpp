/*
 * Checks when a recorder copies unsaved work, with a hand-driven clock in place of real waiting.
 * The fixture's snapshot callback notes the time of each copy in m_copiedAt, so a test makes edits
 * through editAt and compares that list with the times it expects. Store work is queued, so
 * files() and the version checks flush before they look at the disk.
 */
#include "RecoveryTestSupport.h"

#include "recovery/ScreenplayRecoveryRecorder.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>

#include <memory>

using RecoveryTest::script;
using RecoveryTest::utc;

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_stores = ScreenplayStores::inFolder(m_dir.path());
        m_recorder = makeRecorder();
    }

    std::unique_ptr<ScreenplayRecoveryRecorder> makeRecorder()
    {
        return std::make_unique<ScreenplayRecoveryRecorder>(
            m_stores,
            [this]() -> std::optional<ScreenplayRecoveryRecorder::Snapshot> {
                if (!m_edited)
                    return std::nullopt;
                m_copiedAt.append(seconds());
                return ScreenplayRecoveryRecorder::Snapshot{script(u"doc-1"_s, m_text), u"Night Shift"_s, {}};
            },
            m_clock);
    }

    // Whole milliseconds over 1000 give exact doubles for times such as 4.5 and 7.5, so the lists
    // can be compared with plain equality.
    double seconds() const { return double(m_start.msecsTo(m_clock->now())) / 1000.0; }

    // Edits at the given times (seconds from the start), then lets the clock run to `until`.
    void editAt(const QList<double>& times, double until)
    {
        for (const double t : times) {
            // Timers that fall due on the way run here, before the new text is set: a copy due at
            // 5 still holds the edit of 4. Times count from the start of the test, not from the
            // previous call, and must not go back.
            m_clock->advance(t - seconds());
            m_edited = true;
            m_text = u"Edit at %1"_s.arg(t);
            m_recorder->documentChanged(m_clock->now());
        }
        m_clock->advance(until - seconds());
    }

    QStringList files()
    {
        m_stores.recovery->flush();
        return RecoveryTest::entries(m_dir.path() + u"/Recovery"_s);
    }

    QTemporaryDir m_dir;
    // The clock below is initialised from this value, so it has to be declared first.
    const QDateTime m_start = utc("2026-03-01T10:00:00Z");
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(m_start);
    ScreenplayStores m_stores;
    std::unique_ptr<ScreenplayRecoveryRecorder> m_recorder;
    bool m_edited = false;
    QString m_text;
    QList<double> m_copiedAt;
};

TEST_F(RecorderTest, ABurstIsCopiedTwoSecondsAfterItsLastEditButNoLaterThanFiveAfterItsFirst)
{
    // Two quiet seconds after 4.5 would end at 6.5, so the limit of 0 + 5 comes first. The edit at
    // 5.5 opens a new window and is copied at 7.5.
    editAt({0, 1, 2, 3, 4, 4.5}, 5.4);
    EXPECT_EQ(m_copiedAt, QList<double>{5});
    EXPECT_TRUE(m_recorder->hasRecoveryCopy());
    EXPECT_FALSE(m_recorder->isArmed());

    editAt({5.5}, 20);
    EXPECT_EQ(m_copiedAt, (QList<double>{5, 7.5}));

    editAt({30}, 40);
    EXPECT_EQ(m_copiedAt, (QList<double>{5, 7.5, 32}));
}

TEST_F(RecorderTest, SteadyTypingIsCopiedEveryFiveSeconds)
{
    QList<double> everySecond;
    for (int t = 0; t < 20; ++t)
        everySecond.append(t);

    // The edit at 5 follows the copy at 5 and opens the window that ends at 10. The last edit, at
    // 19, would wait until 21, but its window began at 15.
    editAt(everySecond, 30);

    EXPECT_EQ(m_copiedAt, (QList<double>{5, 10, 15, 20}));
    const QStringList written = files();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], ScreenplayRecoveryEntry::fileBaseName(m_recorder->id()) + u".json"_s);
}

TEST_F(RecorderTest, ANewWindowStartsAfterADiscard)
{
    editAt({0, 1}, 1.5);
    m_recorder->discard();
    EXPECT_FALSE(m_recorder->firstUnrecordedChange().has_value());

    // The window runs from 3 and ends at 8; had the one from 0 survived, a copy would have come at
    // 5.
    editAt({3, 4, 5, 6, 7}, 12);

    EXPECT_EQ(m_copiedAt, QList<double>{8});
}

TEST_F(RecorderTest, NothingUnsavedRemovesTheCopy)
{
    editAt({0}, 3);
    ASSERT_EQ(files().size(), 2);

    // From here the callback returns no snapshot, which the recorder takes as a reason to remove
    // its copy.
    m_edited = false;
    bool done = false;
    m_recorder->recordNow([&] { done = true; });

    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(done);
    EXPECT_FALSE(m_recorder->hasRecoveryCopy());
}

TEST_F(RecorderTest, DiscardingWithoutACopyTouchesNoFileAndAnswersAtOnce)
{
    bool done = false;

    m_recorder->discard([&] { done = true; });

    EXPECT_TRUE(done);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + u"/Recovery"_s));
}

TEST_F(RecorderTest, CopiesAskForAWhileWritingVersionAtMostEveryTenMinutes)
{
    // Copies fall at 2, 62 and 602 seconds. The second is 60 seconds after the first version, so
    // it adds none; the third is exactly 600 after it and does.
    editAt({0}, 5);
    editAt({60}, 65);
    m_stores.versions->flush();
    const QList<ScreenplayVersion> afterAMinute = m_stores.versions->versions(u"doc-1"_s);

    editAt({600}, 605);
    m_stores.versions->flush();
    const QList<ScreenplayVersion> afterTenMinutes = m_stores.versions->versions(u"doc-1"_s);

    EXPECT_EQ(m_copiedAt, (QList<double>{2, 62, 602}));
    ASSERT_EQ(afterAMinute.size(), 1);
    EXPECT_EQ(afterAMinute[0].kind, ScreenplayVersion::Kind::WhileWriting);
    EXPECT_EQ(afterAMinute[0].createdAt, m_start.addSecs(2));
    ASSERT_EQ(afterTenMinutes.size(), 2);
    EXPECT_EQ(afterTenMinutes[0].createdAt, m_start.addSecs(602));
    // The copy file is the same one, rewritten.
    m_stores.recovery->flush();
    // A store leaves out copies of its own launch, so this reads through one with a new launch id.
    const QList<RecoveredScreenplay> left = ScreenplayRecoveryStore(m_dir.path() + u"/Recovery"_s, QUuid::createUuid())
                                                .interruptedWork([](const RecoveryProcess&) { return false; });
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].entry.changedAt, m_start.addSecs(602));
    EXPECT_EQ(left[0].model.elements[1].text(), u"Edit at 600"_s);
}

TEST_F(RecorderTest, ARecorderReleasedWhileArmedNeverFires)
{
    editAt({0}, 1);
    ASSERT_TRUE(m_recorder->isArmed());

    // The pending timer has to go with the recorder, or it would later call into a destroyed
    // object.
    m_recorder.reset();
    m_clock->advance(10);

    EXPECT_TRUE(m_copiedAt.isEmpty());
    EXPECT_EQ(m_clock->pendingCount(), 0);
}
