// Three days of writing in a child process that is killed with SIGKILL at random moments: every record the
// child saw saved survives, streaks and the chart match what was written, and a damaged stored value is
// kept apart. The child is this test program itself, running the ChildWriter test.
#include "stats/WritingStatsSnapshot.h"
#include "stats/WritingStatsStore.h"

#include "support/ManualClock.h"

#include "platform/Defaults.h"
#include "platform/SerialExecutor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString key = u"quirewell.writingStats.histories"_s;
const QString script = u"script-1"_s;
constexpr int records = 648; // one every 400 s for three days
constexpr int gapSeconds = 400;
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);

QDateTime recordTime(int k)
{
    return start.addSecs(qint64(k) * gapSeconds);
}

// The child: records from where the stored history ends, saving after each record; prints what is saved.
TEST(WritingStatsCrashTest, ChildWriter)
{
    const QString ini = qEnvironmentVariable("QW_STATS_CHILD_INI");
    if (ini.isEmpty())
        GTEST_SKIP() << "run by CrashesLoseNothingSaved";
    Defaults defaults(ini);
    auto queue = std::make_shared<SerialExecutor>();
    const int next =
        int(WritingStatsStore(defaults, key, std::make_shared<ManualClock>(), queue).history(script).lastWords / 10);
    auto clock = std::make_shared<ManualClock>(recordTime(next));
    WritingStatsStore store(defaults, key, clock, queue);
    for (int k = next; k < records; ++k) {
        store.record(script, qint64(k + 1) * 10, 1, clock->now(), 10);
        if (k % 50 == 0)
            store.setGoals({std::nullopt, k + 1, std::nullopt}, script);
        clock->advance(1.01); // the debounce runs out
        queue->flush();
        std::printf("saved %d\n", k);
        std::fflush(stdout);
        clock->advance(gapSeconds - 1.01);
    }
    std::printf("done\n");
    std::fflush(stdout);
}

int lastSaved(const QByteArray& output)
{
    int last = -1;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("saved "))
            last = line.mid(6).toInt();
    return last;
}

TEST(WritingStatsCrashTest, CrashesLoseNothingSaved)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"defaults.ini"_s);
    QRandomGenerator random(20261219);
    int saved = -1;
    bool finished = false;
    for (int round = 0; round < 30 && !finished; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QW_STATS_CHILD_INI"_s, ini);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=WritingStatsCrashTest.ChildWriter"_s});
        ASSERT_TRUE(child.waitForStarted());
        // Killed at a random moment: after a random number of saves, part way into the next one.
        const int target = saved + 1 + int(random.bounded(40));
        QByteArray output;
        QDeadlineTimer deadline(60'000);
        while (lastSaved(output) < target && !output.contains("done") && !deadline.hasExpired()) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(3000));
        child.kill();
        child.waitForFinished();
        output += child.readAllStandardOutput();
        finished = output.contains("done");
        saved = std::max(saved, lastSaved(output));

        Defaults reread(ini);
        WritingStatsStore store(reread, key, std::make_shared<ManualClock>(), std::make_shared<SerialExecutor>());
        const WritingDocumentHistory history = store.history(script);
        const int kept = int(history.lastWords / 10) - 1;
        ASSERT_GE(kept, saved) << "round " << round;
        qint64 words = 0;
        for (const auto& sample : history.samples)
            words += sample.words;
        EXPECT_EQ(words, history.lastWords) << "round " << round;
        if (saved >= 0)
            EXPECT_GE(history.goals.wordsPerDay.value_or(0), saved / 50 * 50 + 1) << "round " << round;

        // The oracle: every record 0...kept wrote on its day.
        QSet<QDate> days;
        for (int k = 0; k <= kept; ++k)
            days.insert(recordTime(k).date());
        const QDateTime now = recordTime(kept);
        const WritingStatsSnapshot snapshot = store.snapshot(script, now, QTimeZone::utc());
        EXPECT_EQ(snapshot.longestStreak, days.size()) << "round " << round;
        EXPECT_EQ(snapshot.currentStreak, days.size()) << "round " << round;
        double today = 0;
        for (const auto& point :
             snapshot.chartPoints(WritingStatsMetric::words, WritingStatsRange::day, now, QTimeZone::utc()))
            today += point.value;
        // Hour buckets hold both their ends: a record on a whole hour after midnight counts in two of them.
        int todayCounts = 0;
        for (int k = 0; k <= kept; ++k) {
            const QTime at = recordTime(k).time();
            if (recordTime(k).date() == now.date())
                todayCounts += at.minute() == 0 && at.second() == 0 && at.hour() > 0 ? 2 : 1;
        }
        EXPECT_EQ(today, 10.0 * todayCounts) << "round " << round;
    }

    // A damaged value is kept apart through the next child's saves.
    {
        Defaults damage(ini);
        damage.setData(key, QByteArray("{\"script-1\":{\"goals\":"));
        damage.sync();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QW_STATS_CHILD_INI"_s, ini);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=WritingStatsCrashTest.ChildWriter"_s});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    QDeadlineTimer deadline(60'000);
    while (lastSaved(output) < 3 && !deadline.hasExpired()) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished();
    Defaults reread(ini);
    EXPECT_EQ(reread.dataValue(key + u".unreadable"_s), QByteArray("{\"script-1\":{\"goals\":"));
    EXPECT_GE(WritingStatsStore(reread, key, std::make_shared<ManualClock>(), std::make_shared<SerialExecutor>())
                  .history(script)
                  .lastWords,
              40);
}

} // namespace
