// The diagnostics report: what it takes from each source, and its JSON text.
#include "settings/diagnostics/NativeDiagnostics.h"
#include "settings/diagnostics/NativeNetworkStatus.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace D = NativeDiagnostics;

namespace {

// A fixed time, passed to the report as its present moment, makes ages come out as exact numbers
// whatever the real clock says.
const QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// Dates the entry back from the fixed time above. A negative secondsAgo puts it in the future, as
// when a clock was set back after the error was logged.
NativeSupportLog::Entry entry(qint64 secondsAgo, std::optional<QString> code = std::nullopt,
                              std::optional<int> status = std::nullopt, QString name = u"NativeCloudError"_s)
{
    return {std::move(code), std::move(name), status, now.addSecs(-secondsAgo)};
}

} // namespace

TEST(DiagnosticsReportTest, TheClientBlockKeepsOnlyWellFormedVersionsAndBuilds)
{
    struct Case {
        std::optional<QString> version;
        std::optional<qint64> build;
        QString environment;
        QString expectedVersion;
        std::optional<qint64> expectedBuild;
        BuildEnvironment expectedEnvironment;
    };
    const Case cases[] = {
        {u"1.2"_s, 1, u"production"_s, u"0.0.0"_s, 1, BuildEnvironment::Production},
        {u"1.2.3.4"_s, 1'000'000, u"staging"_s, u"0.0.0"_s, 1'000'000, BuildEnvironment::Development},
        {u"1..3"_s, 1'000'001, u"Production"_s, u"0.0.0"_s, std::nullopt, BuildEnvironment::Development},
        {u"1.2.1000"_s, -1, u"development"_s, u"0.0.0"_s, std::nullopt, BuildEnvironment::Development},
        {u"1.2.3b"_s, 0, u"production"_s, u"0.0.0"_s, 0, BuildEnvironment::Production},
        {u"01.002.3"_s, std::nullopt, u"production"_s, u"01.002.3"_s, std::nullopt, BuildEnvironment::Production},
        {std::nullopt, std::nullopt, u"x"_s, u"0.0.0"_s, std::nullopt, BuildEnvironment::Development},
    };
    for (const Case& c : cases) {
        D::Sources sources;
        sources.appInfo.version = c.version;
        sources.appInfo.build = c.build;
        sources.appInfo.environment = BuildEnvironmentWord::fromText(c.environment);
        const D::Report report = D::report(sources, now);
        EXPECT_EQ(report.client.version, c.expectedVersion) << c.version.value_or(u"none"_s).toStdString();
        EXPECT_EQ(report.client.build, c.expectedBuild);
        EXPECT_EQ(report.client.environment, c.expectedEnvironment);
        // The enum is checked above; this checks the word written for it in the JSON, where
        // staging too must appear as development.
        EXPECT_EQ(
            D::object(report).value(u"client"_s).as<JSONObject>()->value(u"environment"_s),
            JSONValue(c.expectedEnvironment == BuildEnvironment::Production ? u"production"_s : u"development"_s));
        EXPECT_EQ(report.client.surface, u"macos_native"_s);
        EXPECT_EQ(report.client.os, u"macos"_s);
    }
}

TEST(DiagnosticsReportTest, SystemVersionsReadAsTheSystemWritesThem)
{
    // A zero patch number is left out, so 14, 0, 0 reads "14.0", while a zero minor number stays.
    // A part that is negative or has four digits makes the whole version absent.
    EXPECT_EQ(D::osVersionString(14, 0, 0), u"14.0"_s);
    EXPECT_EQ(D::osVersionString(14, 5, 1), u"14.5.1"_s);
    EXPECT_EQ(D::osVersionString(1000, 0, 0), std::nullopt);
    EXPECT_EQ(D::osVersionString(6, -1, 0), std::nullopt);
}

TEST(DiagnosticsReportTest, RecentErrorsAreTheTwentyNewestOfThirtyDays)
{
    D::Sources sources;
    // Thirty days are 30 × 86'400 = 2'592'000 seconds, so the first entry is one second too old
    // and the second is just inside. The other values sit on or past an edge: a lower-case code,
    // statuses 600 and 99 outside 100 to 599, a time 50 seconds in the future, a name with a type
    // argument and a name starting with a digit.
    sources.entries = {entry(2'592'001, u"AAAAA-00001"_s), entry(2'592'000, u"aaaaa-00001"_s, 600),
                       entry(-50, std::nullopt, 99, u"Box<Int>"_s), entry(10, u"AB3DE-F4GH7"_s, 100),
                       entry(10, std::nullopt, 599, u"9bad"_s)};

    const D::Report report = D::report(sources, now);

    // Failed attempts are counted over all five entries, before the age limit removes one from the
    // recent errors.
    EXPECT_EQ(report.sync.failedAttempts, 5) << "the old one still counts";
    ASSERT_EQ(report.recentErrors.size(), 4);
    // The future entry sorts as the newest and its age of -50 is raised to 0. Its name is cut at
    // the angle bracket and its status 99 is dropped.
    EXPECT_EQ(report.recentErrors[0], (D::RecentError{std::nullopt, u"Box"_s, std::nullopt, 0}));
    EXPECT_EQ(report.recentErrors[1], (D::RecentError{u"AB3DE-F4GH7"_s, u"NativeCloudError"_s, 100, 10}));
    EXPECT_EQ(report.recentErrors[2], (D::RecentError{std::nullopt, u"Error"_s, 599, 10})) << "equal times keep order";
    // The entry at exactly thirty days stays, but loses both its lower-case code and its status
    // 600. A bad field is dropped by itself and does not take the entry with it.
    EXPECT_EQ(report.recentErrors[3], (D::RecentError{std::nullopt, u"NativeCloudError"_s, std::nullopt, 2'592'000}));

    sources.entries.clear();
    // The entries go in oldest first, with ages from 100 down to 76. The twenty newest are 76 to
    // 95, so taking the first twenty as given, without sorting, would fail the checks below.
    for (int i = 0; i < 25; ++i)
        sources.entries.append(entry(100 - i));
    const D::Report many = D::report(sources, now);
    ASSERT_EQ(many.recentErrors.size(), 20);
    EXPECT_EQ(many.recentErrors.first().ageSeconds, 76);
    EXPECT_EQ(many.recentErrors.last().ageSeconds, 95);
}

TEST(DiagnosticsReportTest, SyncAndEncryptionFactsFallBackToTheirDefaults)
{
    D::Sources sources;
    // Twice the upper limit, so the report must show the limit, 1'000'000.
    sources.queueDepth = 2'000'000;
    // The repeated passkey is reported once.
    sources.encryption.methods = {NativeAnalyticsRecoveryMethod::passkey, NativeAnalyticsRecoveryMethod::passkey,
                                  NativeAnalyticsRecoveryMethod::recoveryKey};
    D::Report report = D::report(sources, now);
    EXPECT_EQ(report.sync.lockedDocuments, 0);
    EXPECT_EQ(report.sync.lastSuccessAgeSeconds, std::nullopt);
    EXPECT_EQ(report.sync.pendingSaves, 1'000'000);
    EXPECT_EQ(report.sync.online, std::nullopt);
    EXPECT_EQ(report.encryption.state, u"unknown"_s);
    EXPECT_EQ(report.encryption.recoveryMethods, (QStringList{u"passkey"_s, u"recovery_key"_s}));

    // From here there is a library, so its count and load time are taken into account. A count of
    // -3 is raised to 0.
    sources.hasLibrary = true;
    sources.unreadableCount = -3;
    // 90.5 seconds ago is reported as 90, because the part of a second is dropped and not rounded
    // up.
    sources.lastLoadedAt = now.addMSecs(-90'500);
    sources.encryption.state = D::EncryptionFacts::State::none;
    report = D::report(sources, now);
    EXPECT_EQ(report.sync.lockedDocuments, 0);
    EXPECT_EQ(report.sync.lastSuccessAgeSeconds, 90);
    // A known state of none has its own word, distinct from the "unknown" given above when no
    // state was set.
    EXPECT_EQ(report.encryption.state, u"none"_s);
}

TEST(DiagnosticsReportTest, TheNetworkAnswerIsNullUntilTheFirstReport)
{
    NativeNetworkStatus status(false);
    // Before the first report the answer is absent, so that "not known yet" can't be mistaken for
    // offline.
    EXPECT_EQ(status.online(), std::nullopt);
    status.pathReported(false);
    EXPECT_EQ(status.online(), false);
    status.pathReported(true);
    EXPECT_EQ(status.online(), true);
}

TEST(DiagnosticsReportTest, TheTextIsPrettySortedAndLeavesSlashesAlone)
{
    D::Sources sources;
    sources.appInfo.version = u"1.4.0"_s;
    sources.appInfo.build = 212;
    sources.entries = {entry(5, u"AB3DE-F4GH7"_s, 500, u"a.b"_s)};
    const D::Report report = D::report(sources, now);

    const QString text = D::text(report);

    // The bytes to send are the UTF-8 form of the text to show, so what a user reads is what
    // leaves the machine.
    EXPECT_EQ(D::body(report), text.toUtf8());
    // The keys are listed in the order they must appear: sorted within each object, with the keys
    // of a nested object straight after the key that holds it. A key added to the report belongs
    // here at its sorted place.
    const QStringList keys{u"\"client\""_s,
                           u"\"architecture\""_s,
                           u"\"browser\""_s,
                           u"\"build\""_s,
                           u"\"environment\""_s,
                           u"\"os\""_s,
                           u"\"osVersion\""_s,
                           u"\"surface\""_s,
                           u"\"version\""_s,
                           u"\"encryption\""_s,
                           u"\"recoveryMethods\""_s,
                           u"\"state\""_s,
                           u"\"unlocked\""_s,
                           u"\"recentErrors\""_s,
                           u"\"ageSeconds\""_s,
                           u"\"errorName\""_s,
                           u"\"status\""_s,
                           u"\"supportCode\""_s,
                           u"\"schema\""_s,
                           u"\"sync\""_s,
                           u"\"conflicts\""_s,
                           u"\"failedAttempts\""_s,
                           u"\"lastSuccessAgeSeconds\""_s,
                           u"\"lockedDocuments\""_s,
                           u"\"online\""_s,
                           u"\"pendingDeletes\""_s,
                           u"\"pendingSaves\""_s};
    // Each search starts where the last match ended, so a key that is present but too early is not
    // found and fails too. The quotes in the search text keep "os" from matching inside
    // "osVersion".
    qsizetype at = 0;
    for (const QString& key : keys) {
        const qsizetype found = text.indexOf(key, at);
        ASSERT_GE(found, 0) << key.toStdString() << "\n" << text.toStdString();
        at = found + key.size();
    }
    // The printed form has a space on both sides of the colon.
    EXPECT_TRUE(text.contains(u"\"build\" : 212"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\"osVersion\" : null"_s));
    EXPECT_TRUE(text.contains(u"\n"_s));
    EXPECT_FALSE(text.contains(u"\\/"_s));
}
