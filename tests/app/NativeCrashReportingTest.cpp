#include "app/NativeCrashReporting.h"
#include "app/NativeMainThreadWatchdog.h"
#include "platform/Defaults.h"

#include "RecordingCrashReportClient.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NativeCrashReporting, startsTheClientAndTheWatchdogOnlyWhenAllowed)
{
    struct Case {
        const char* what;
        std::optional<bool> stored;
        std::optional<bool> given;
        bool clientCanStart;
        bool clientRunning;
        bool started;
    };
    const QList<Case> cases = {
        {"no stored consent means allowed", std::nullopt, std::nullopt, true, false, true},
        {"stored consent on", true, std::nullopt, true, false, true},
        {"stored consent off", false, std::nullopt, true, false, false},
        {"an explicit value wins", false, true, true, false, true},
        {"explicit off", true, false, true, false, false},
        {"client not configured", std::nullopt, std::nullopt, false, false, false},
        {"client already running", std::nullopt, std::nullopt, true, true, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        if (c.stored)
            defaults.setBool(QString::fromLatin1(NativeCrashReporting::consentKey), *c.stored);
        ManualClock clock;
        NativeMainThreadWatchdog watchdog(
            clock, [] { return quint64(0); }, [](const auto&) {});
        RecordingCrashReportClient client(c.clientCanStart);
        client.setRunning(c.clientRunning);
        NativeCrashReporting reporting(defaults, watchdog);
        reporting.setClient(&client);

        EXPECT_EQ(reporting.start(c.given), c.started) << c.what;
        EXPECT_EQ(watchdog.isRunning(), c.started) << c.what;
    }
}

TEST(NativeCrashReporting, withoutAClientNothingStarts)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    ManualClock clock;
    NativeMainThreadWatchdog watchdog(
        clock, [] { return quint64(0); }, [](const auto&) {});
    NativeCrashReporting reporting(defaults, watchdog);

    EXPECT_FALSE(reporting.start());
    EXPECT_FALSE(watchdog.isRunning());
}
