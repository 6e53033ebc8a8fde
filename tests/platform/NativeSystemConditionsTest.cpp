/*
 * Tests two sources that report system conditions through Qt signals. The pressure source turns
 * the text of a pressure file into a level, first through the static parser alone and then through
 * a started source on a real file. The wake source is driven by calling its sleep handler
 * directly, so no sleep or bus message is needed. Both are watched with a QSignalSpy made before
 * start(), since a signal sent during start() would otherwise be missed.
 */
#include "platform/NativeLogindWakeSource.h"
#include "platform/NativePressureStallSource.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using Level = NativeMemoryPressureLevel;

namespace {

struct PressureCase {
    const char* name;
    const char* contents;
    // Empty when the text gives no usable "some" share, which is not the same answer as
    // Level::normal.
    std::optional<Level> level;
};

} // namespace

TEST(NativePressureStallSourceTest, ReadsTheLevelFromTheTenSecondShares)
{
    // Only avg10 decides: a "some" share of 9.99 is normal although its avg60 is 30.00, and 10.00
    // is a warning. A "full" share of 2.00 leaves that at warning, while 10.00 makes it critical.
    // Without a "full" line even 55.10 stays a warning. A bad "full" value counts as zero, but a
    // bad "some" value, or one above 100, gives no level at all.
    const std::vector<PressureCase> cases{
        {"idle", "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         Level::normal},
        {"some just below the warning share",
         "some avg10=9.99 avg60=30.00 avg300=40.00 total=5\nfull avg10=0.00 avg60=0 avg300=0 total=0\n", Level::normal},
        {"some at the warning share",
         "some avg10=10.00 avg60=1.00 avg300=0.10 total=5\nfull avg10=2.00 avg60=0 avg300=0 total=1\n", Level::warning},
        {"every task waiting",
         "some avg10=40.00 avg60=1.00 avg300=0.10 total=5\nfull avg10=12.50 avg60=0 avg300=0 total=3\n",
         Level::critical},
        {"full line first", "full avg10=10.00 avg60=0 avg300=0 total=3\nsome avg10=11.00 avg60=0 avg300=0 total=9\n",
         Level::critical},
        {"no full line (an older kernel)", "some avg10=55.10 avg60=0.00 avg300=0.00 total=1\n", Level::warning},
        {"fields in another order", "some total=7 avg60=0.00 avg10=20.00 avg300=0.00", Level::warning},
        {"a malformed full line counts as no wait", "some avg10=1.00 avg60=0 avg300=0 total=1\nfull avg10=lots\n",
         Level::normal},
        {"empty", "", std::nullopt},
        {"no some line", "full avg10=50.00 avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"some without avg10", "some avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"avg10 not a number", "some avg10=high avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"avg10 not finite", "some avg10=nan avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"avg10 above a whole", "some avg10=100.01 avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"a word that only begins like the kind", "somewhat avg10=50.00\n", std::nullopt},
    };
    for (const PressureCase& row : cases)
        EXPECT_EQ(NativePressureStallSource::level(QByteArrayView(row.contents)), row.level) << row.name;
}

TEST(NativePressureStallSourceTest, StartingReadsTheFileAtOnceAndAnOrdinaryFileIsOnlyPolled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memory"));
    const char contents[] =
        "some avg10=25.00 avg60=3.00 avg300=1.00 total=900\nfull avg10=0.50 avg60=0 avg300=0 total=10\n";
    // The unnamed stream is closed at the end of this statement, so the contents are in the file
    // before the source reads it.
    std::ofstream(path.toStdString()) << contents;
    NativePressureStallSource source(path);
    QSignalSpy changed(&source, &NativeMemoryPressureSource::levelChanged);

    source.start();

    // No event loop has run since start(), so the signal must have been sent from within the call.
    // The level is a warning because 25.00 is past the "some" share of 10 and the "full" share is
    // only 0.50.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Level>(), Level::warning);
    EXPECT_FALSE(source.usesTrigger()) << "no trigger is ever written into an ordinary file";
    std::ifstream back(path.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), std::string(contents));
    source.start();
    EXPECT_EQ(changed.size(), 1) << "a second start changes nothing";
}

TEST(NativePressureStallSourceTest, WithoutTheFileTheLevelStaysNormal)
{
    NativePressureStallSource source(QStringLiteral("/nonexistent/pressure/memory"));
    QSignalSpy changed(&source, &NativeMemoryPressureSource::levelChanged);

    source.start();
    source.stop();

    EXPECT_TRUE(changed.isEmpty());
}

TEST(NativeLogindWakeSourceTest, OnlyTheSignalAfterSleepIsAWakeAndOnlyWhileStarted)
{
    NativeLogindWakeSource source;
    QSignalSpy woke(&source, &NativeSystemWakeSource::woke);

    // The argument is true just before the system sleeps and false once it is back, so only false
    // can mean a wake.
    source.prepareForSleep(false);
    EXPECT_EQ(woke.size(), 0) << "not started";
    source.start();
    source.prepareForSleep(true);
    EXPECT_EQ(woke.size(), 0) << "going to sleep";
    source.prepareForSleep(false);
    EXPECT_EQ(woke.size(), 1) << "woken";
    source.stop();
    source.prepareForSleep(false);
    EXPECT_EQ(woke.size(), 1) << "stopped";
}
