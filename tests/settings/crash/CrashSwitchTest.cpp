// The crash-report switch and the options crash reporting starts with.
#include "platform/Defaults.h"
#include "platform/QuirewellAppInformation.h"
#include "reporting/support/NativeSupportLog.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "reporting/crash/NativeCrashOptions.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CrashSwitchTest, TheSwitchIsOnUnlessTurnedOffAndSurvivesARestart)
{
    // The ini file sits in a temporary folder that lives as long as the test, so several Defaults
    // objects can open it one after another.
    QTemporaryDir folder;
    const QString ini = folder.filePath(u"defaults.ini"_s);
    struct Case {
        const char* stored; // nullptr: absent
        bool enabled;
    };
    // An absent value, "yes" and "true" all read as on, and "false" reads as off. A user who has
    // stored nothing therefore starts with reporting on.
    const Case cases[] = {{nullptr, true}, {"yes", true}, {"true", true}, {"false", false}};
    for (const Case& c : cases) {
        Defaults defaults(ini);
        // All rows share one file, so the key is cleared first. Without this, an absent row placed
        // after a stored one would read the earlier row's value.
        defaults.remove(u"crashReports.send"_s);
        if (c.stored)
            defaults.setString(u"crashReports.send"_s, QString::fromLatin1(c.stored));
        EXPECT_EQ(NativeCrashReportingPreferences(defaults).isEnabled(), c.enabled) << (c.stored ? c.stored : "absent");
    }

    // Declared outside the block because the two actions capture it by reference and it is read
    // after the preferences are gone.
    QStringList calls;
    {
        // The block ends the life of this Defaults and its preferences before the file is opened
        // again, which is how the test acts out a restart.
        Defaults defaults(ini);
        NativeCrashReportingPreferences preferences(defaults);
        preferences.setActions([&] { calls.append(u"on"_s); }, [&] { calls.append(u"off"_s); });
        preferences.setEnabled(false);
        preferences.setEnabled(true);
        preferences.setEnabled(false);
        // Writes the last value, off, to the file, so that the Defaults opened below finds it
        // there.
        defaults.sync();
    }
    Defaults defaults(ini);
    EXPECT_FALSE(NativeCrashReportingPreferences(defaults).isEnabled());
    // The three calls false, true, false give off, on, off: one action for each call, in call
    // order. Installing the actions and building preferences add no entry of their own.
    EXPECT_EQ(calls, (QStringList{u"off"_s, u"on"_s, u"off"_s}));
}

TEST(CrashSwitchTest, TheReportAddressIsTrimmedAndABlankOneMeansNone)
{
    struct Case {
        QByteArray json;
        std::optional<QString> dsn;
    };
    // The literals are raw, so \n and \t reach the JSON parser as escapes and become real
    // whitespace there. The first row loses two leading spaces and a newline; the second has
    // nothing left after trimming. A number is not turned into text and counts as no address.
    const Case cases[] = {
        {R"({"QuirewellCrashReportDSN":"  https://k@r.example/1\n"})", u"https://k@r.example/1"_s},
        {R"({"QuirewellCrashReportDSN":" \n\t "})", std::nullopt},
        {R"({"QuirewellCrashReportDSN":5})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeCrashOptions::dsnIn(*QuirewellAppInformation::read(c.json)), c.dsn) << c.json.constData();
}

TEST(CrashSwitchTest, OptionsCarryTheReleaseAndNoPersonalData)
{
    const auto log = std::make_shared<NativeSupportLog>(nullptr);
    NativeAppInfo info;
    info.environment = BuildEnvironmentWord::fromText(u"staging"_s);

    // Without an address there is nothing to report to, so make gives no options at all rather
    // than options with a gap.
    EXPECT_FALSE(NativeCrashOptions::make(std::nullopt, info, log, {}));
    EXPECT_FALSE(NativeCrashOptions::make(u""_s, info, log, {}));
    const std::optional<NativeCrashOptions> options =
        NativeCrashOptions::make(u"https://k@r.example/1"_s, info, log, {});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->environment, u"staging"_s);
    // The info above sets an environment but no version or build. The release name fills both
    // gaps, giving 0.0.0 and +0, while the distribution stays absent instead of becoming "0".
    EXPECT_EQ(options->releaseName, u"quirewell-mac@0.0.0+0"_s);
    EXPECT_EQ(options->dist, std::nullopt) << "no build, no distribution";
    EXPECT_FALSE(options->sendDefaultPii);
    EXPECT_EQ(options->maxBreadcrumbs, 30);
    EXPECT_EQ(options->tracesSampleRate, 0);
    EXPECT_TRUE(options->enableAppHangTracking);
    EXPECT_EQ(options->appHangTimeoutInterval, 2.0);
    EXPECT_FALSE(options->enableAutoSessionTracking);
}

// The crash client outlives the application's assembly, which made the support log: the before-send hook
// keeps the log it was given, so a report sent once the assembly went still carries the newest codes (and
// one made with no log carries none).
TEST(CrashSwitchTest, TheBeforeSendHookKeepsTheSupportLogItWasGiven)
{
    NativeAppInfo info;
    auto log = std::make_shared<NativeSupportLog>(nullptr);
    log->record(u"NativeCloudError"_s, u"AB3DE-F4GH7"_s, 500);
    const std::optional<NativeCrashOptions> options =
        NativeCrashOptions::make(u"https://k@r.example/1"_s, info, log, {});
    const std::optional<NativeCrashOptions> logless =
        NativeCrashOptions::make(u"https://k@r.example/1"_s, info, nullptr, {});
    ASSERT_TRUE(options && logless);
    // A weak pointer watches the log without owning it. After the reset below, the test holds no
    // owning pointer, so the log can be alive only if the hook inside the options shares
    // ownership.
    const std::weak_ptr<NativeSupportLog> held = log;
    log.reset();

    EXPECT_FALSE(held.expired()) << "the hook holds the log";
    // An empty event goes in, so the tag found afterwards must come from the hook reading the log
    // at the time of sending.
    const NativeCrashEvent event = options->beforeSend(NativeCrashEvent{});
    ASSERT_TRUE(event.tags);
    EXPECT_EQ(event.tags->value(u"support_codes"_s), u"AB3DE-F4GH7"_s);
    const NativeCrashEvent bare = logless->beforeSend(NativeCrashEvent{});
    // Passes both when the hook leaves the tags absent and when it sets tags without this key.
    EXPECT_FALSE(bare.tags && bare.tags->contains(u"support_codes"_s));
}
