// Crash reports end to end: a child dies, and the next start sends one scrubbed report each and deletes it.
#include "reporting/support/NativeSupportLog.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "platform/Defaults.h"
#include "reporting/crash/NativeCrashClient.h"
#include "reporting/crash/NativeCrashHandler.h"
#include "reporting/crash/NativePendingCrash.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "support/ReferenceService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The child as crash reporting meets it in the application: with no other fatal-signal handler before
// ours (a sanitizer build would otherwise install its own and take the signals first).
void startChild(QProcess& child, const QString& folder, const QString& how)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s,
                       u"handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:"
                       u"handle_sigfpe=0:detect_leaks=0"_s);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(QW_SETTINGS_CRASH_CHILD), {folder, how});
}

QStringList pendingFiles(const QString& folder)
{
    return QDir(folder).entryList({u"*.crash"_s}, QDir::Files);
}

class CrashClientTest : public ::testing::Test {
protected:
    NativeCrashOptions options()
    {
        NativeAppInfo info;
        info.version = u"1.4.0"_s;
        info.build = 212;
        info.environment = BuildEnvironment::Production;
        const QString dsn = u"http://public-key@127.0.0.1:%1/crash/7"_s.arg(m_service.port());
        return *NativeCrashOptions::make(dsn, info, m_log, [] {
            return QMap<QString, QString>{{u"app_state"_s, u"active"_s}, {u"since_wake"_s, u"nonsense"_s}};
        });
    }

    // Runs the child until it dies; the exit status it died with.
    void runChild(const char* how)
    {
        QProcess child;
        startChild(child, m_folder.path(), QString::fromLatin1(how));
        ASSERT_TRUE(child.waitForFinished(30'000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << how;
    }

    void waitIdle(NativeCrashClient& client)
    {
        QSignalSpy idle(&client, &NativeCrashClient::idle);
        if (client.inFlight() > 0)
            ASSERT_TRUE(idle.wait(10'000));
    }

    QJsonArray crashReports() { return m_service.telemetry().value(u"crashReports"_s).toArray(); }

    QTemporaryDir m_folder;
    std::shared_ptr<NativeSupportLog> m_log = std::make_shared<NativeSupportLog>(nullptr);
    ReferenceService m_service;
};

} // namespace

TEST_F(CrashClientTest, EachWayOfDyingIsSentOnceScrubbedAtTheNextStartAndDeleted)
{
    struct Case {
        const char* how;
        const char* type;
        int signal;
    };
    const Case cases[] = {
        {"segv", "SIGSEGV", SIGSEGV}, {"abort", "SIGABRT", SIGABRT}, {"terminate", "std::terminate", SIGABRT}};
    m_log->record(u"NativeCloudError"_s, u"AB3DE-F4GH7"_s, 500);

    for (const Case& c : cases) {
        m_service.clearTelemetry();
        runChild(c.how);
        ASSERT_EQ(pendingFiles(m_folder.path()).size(), 1) << c.how;

        NativeCrashClient client(m_folder.path());
        ASSERT_TRUE(client.start(options()));
        waitIdle(client);

        const QJsonArray reports = crashReports();
        ASSERT_EQ(reports.size(), 1) << c.how;
        EXPECT_EQ(reports[0][u"project"_s].toString(), u"7"_s);
        EXPECT_EQ(reports[0][u"auth"_s].toString(), u"key=public-key"_s);
        const QJsonObject event = reports[0][u"event"_s].toObject();
        const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
        EXPECT_EQ(exception[u"type"_s].toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(exception[u"value"_s].toString(), u"[scrubbed]"_s);
        EXPECT_EQ(exception[u"mechanism"_s][u"meta"_s][u"signal"_s].toInt(), c.signal);
        EXPECT_FALSE(exception[u"stacktrace"_s][u"frames"_s].toArray().isEmpty());
        EXPECT_EQ(event[u"release"_s].toString(), u"quirewell-mac@1.4.0+212"_s);
        EXPECT_EQ(event[u"dist"_s].toString(), u"212"_s);
        EXPECT_EQ(event[u"tags"_s].toObject(), (QJsonObject{{u"support_codes"_s, u"AB3DE-F4GH7"_s}}));
        EXPECT_EQ(event[u"threads"_s][u"values"_s][0][u"name"_s].toString(), u"main"_s);
        const QByteArray body = QJsonDocument(event).toJson();
        EXPECT_FALSE(body.contains(QByteArray(QDir::homePath().toUtf8() + "/"))) << "no home path";
        EXPECT_FALSE(body.contains(QByteArray(QW_SETTINGS_CRASH_CHILD))) << "no build path";
        EXPECT_FALSE(body.contains(QByteArray(QW_SOURCE_ROOT "/"))) << body.left(2000).constData();
        EXPECT_FALSE(body.contains(QByteArray(QW_BUILD_ROOT "/"))) << body.left(2000).constData();
        bool sawChild = false;
        for (const QJsonValue image : event[u"debug_meta"_s][u"images"_s].toArray())
            sawChild = sawChild || image[u"code_file"_s].toString() == u"settings_crash_child"_s;
        EXPECT_TRUE(sawChild) << "the program itself by its file name";

        EXPECT_EQ(pendingFiles(m_folder.path()), QStringList{QFileInfo(NativeCrashHandler::pendingFile()).fileName()});
        client.close();
        EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty());
    }
}

TEST_F(CrashClientTest, ARunThatEndsWellLeavesNothingAndDiscardingDeletesWhatWaits)
{
    QProcess child;
    startChild(child, m_folder.path(), u"exit"_s);
    ASSERT_TRUE(child.waitForFinished(30'000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty());

    runChild("segv");
    ASSERT_EQ(pendingFiles(m_folder.path()).size(), 1);
    NativeCrashClient::discardPending(m_folder.path());
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty());
    EXPECT_TRUE(crashReports().isEmpty());
}

TEST_F(CrashClientTest, ASignalAnEarlierHandlerTakesIsNoCrashAndADisarmedHandlerWritesNothing)
{
    QProcess engine;
    startChild(engine, m_folder.path(), u"engine-first"_s);
    ASSERT_TRUE(engine.waitForFinished(30'000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 0);
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty());

    runChild("disarmed");
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty()) << "crash reports off: nothing is written";
}

TEST_F(CrashClientTest, AnEndedStallOfTwoSecondsBecomesAScrubbedAppHangReport)
{
    NativeCrashClient client(m_folder.path());
    ASSERT_TRUE(client.start(options()));
    NativeCrashBreadcrumb stall{u"app.stall"_s};
    stall.data = QVariantMap{{u"phase"_s, u"ended"_s},
                             {u"operation"_s, u"document_save"_s},
                             {u"running"_s, false},
                             {u"ms"_s, 2500},
                             {u"title"_s, u"My Script"_s}};
    NativeCrashBreadcrumb shortStall = stall;
    shortStall.data->insert(u"ms"_s, 1500);
    // A stall still going, or one whose phase is no phase, is no hang however long.
    NativeCrashBreadcrumb going = stall;
    going.data->insert(u"phase"_s, u"began"_s);
    NativeCrashBreadcrumb misnamed = stall;
    misnamed.data->insert(u"phase"_s, u"Ended"_s);

    client.addBreadcrumb(going);
    client.addBreadcrumb(misnamed);
    client.addBreadcrumb(shortStall);
    client.addBreadcrumb(NativeCrashBreadcrumb{u"ui.click"_s});
    client.addBreadcrumb(stall);
    QSignalSpy idle(&client, &NativeCrashClient::idle);
    ASSERT_TRUE(idle.wait(10'000));

    const QJsonArray reports = crashReports();
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject event = reports[0][u"event"_s].toObject();
    EXPECT_EQ(event[u"exception"_s][u"values"_s][0][u"value"_s].toString(), u"App hanging for at least 2500 ms."_s);
    EXPECT_EQ(event[u"tags"_s].toObject(), (QJsonObject{{u"app_state"_s, u"active"_s}}));
    const QJsonArray crumbs = event[u"breadcrumbs"_s][u"values"_s].toArray();
    ASSERT_EQ(crumbs.size(), 4);
    EXPECT_FALSE(crumbs[3][u"data"_s].toObject().contains(u"title"_s));
    client.close();
}

TEST(CrashEndpointTest, OnlyUsableAddressesOverHttpsOrLoopbackAreSentTo)
{
    struct Case {
        const char* dsn;
        const char* endpoint;
    };
    const Case cases[] = {
        {"https://k@reports.example/42", "https://reports.example/42/envelope"},
        {"http://k@127.0.0.1:9000/crash/7", "http://127.0.0.1:9000/crash/7/envelope"},
        {"http://k@reports.example/42", nullptr},
        {"https://reports.example/42", nullptr},
        {"https://k@reports.example/", nullptr},
        {"not a url", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> endpoint = NativeCrashClient::endpoint(QString::fromLatin1(c.dsn));
        if (c.endpoint)
            EXPECT_EQ(endpoint, QUrl(QString::fromLatin1(c.endpoint))) << c.dsn;
        else
            EXPECT_EQ(endpoint, std::nullopt) << c.dsn;
    }
}

TEST(PendingCrashTest, TheReaderTakesWhatIsWholeAndRefusesTheRest)
{
    const QByteArray whole = "QWCRASH 1\nsignal 11\ncode 1\naddress 0x10\nterminate 0\nthread main\nframe 0x401000\n"
                             "frame zz\nmaps\n00400000-00402000 r-xp 00000000 08:01 42 /home/alice/my app\n"
                             "00500000-00501000 rw-p 00000000 08:01 42 /home/alice/my app\nend\n";
    const std::optional<NativePendingCrash> crash = NativePendingCrash::read(whole);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->signal, 11);
    EXPECT_EQ(crash->address, 0x10u);
    EXPECT_EQ(crash->frames, QList<quint64>{0x401000});
    ASSERT_EQ(crash->modules.size(), 1);
    EXPECT_EQ(crash->modules[0].path, u"/home/alice/my app"_s);

    for (const QByteArray& bad : {QByteArray(), QByteArray("QWCRASH 2\nsignal 11\n"), QByteArray("QWCRASH 1\ncode 1\n"),
                                  QByteArray("QWCRASH 1\nsignal x\n")})
        EXPECT_EQ(NativePendingCrash::read(bad), std::nullopt) << bad.constData();
    EXPECT_TRUE(NativePendingCrash::read(whole.left(40))) << "cut short after the signal";
}

TEST_F(CrashClientTest, TheSwitchStartsAndStopsTheClientWithoutARelaunch)
{
    QTemporaryDir home;
    Defaults defaults(home.filePath(u"defaults.ini"_s));
    NativeCrashClient client(m_folder.path());
    NativeCrashReportingPreferences preferences(defaults);
    preferences.setActions([&] { client.start(options()); },
                           [&] {
                               client.close();
                               NativeCrashClient::discardPending(client.pendingFolder());
                           });
    runChild("abort");
    ASSERT_EQ(pendingFiles(m_folder.path()).size(), 1);

    preferences.setEnabled(false);
    EXPECT_FALSE(client.isRunning());
    EXPECT_FALSE(NativeCrashHandler::isInstalled());
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty()) << "switched off, what waited is deleted, not sent";

    preferences.setEnabled(true);
    EXPECT_TRUE(client.isRunning());
    EXPECT_TRUE(NativeCrashHandler::isInstalled());
    EXPECT_EQ(pendingFiles(m_folder.path()).size(), 1) << "the file the next crash is written to";

    preferences.setEnabled(false);
    EXPECT_FALSE(NativeCrashHandler::isInstalled());
    EXPECT_TRUE(pendingFiles(m_folder.path()).isEmpty());
    EXPECT_TRUE(crashReports().isEmpty());
}
