// Crash reports beside the Automerge engine's fault filter: whichever of the two was installed first,
// every crash of the application is written whole and sent at the next start, a SIGSEGV sent by kill
// included, and a fault of the module inside a call stays the module's trap.
#include "app/NativeCrashReporting.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/QuirewellCrashReports.h"
#include "platform/Defaults.h"
#include "platform/QuirewellAppInformation.h"
#include "reporting/crash/NativeCrashClient.h"
#include "reporting/crash/NativePendingCrash.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

class AppCrashReportsTest : public ::testing::Test {
protected:
    QString dsn() const { return u"http://public-key@127.0.0.1:%1/crash/7"_s.arg(m_service.port()); }
    QString dataFolder() const { return m_home.filePath(u"data"_s); }
    QString pendingFolder() const { return dataFolder() + u"/Quirewell/Quirewell/CrashReports"_s; }

    // The child with its own home and XDG folders, as a fresh user of the application meets it, and no
    // sanitizer handler before ours.
    void runChild(QProcess& child, const char* order, const char* how)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_DATA_HOME"_s, dataFolder());
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, m_home.filePath(u"cache"_s));
        environment.insert(u"ASAN_OPTIONS"_s,
                           u"handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:"
                           u"handle_sigfpe=0:detect_leaks=0"_s);
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(QW_APP_CRASH_CHILD), {dsn(), QString::fromLatin1(order), QString::fromLatin1(how)});
        ASSERT_TRUE(child.waitForFinished(60'000)) << order << ' ' << how;
    }

    QStringList pendingFiles() const { return QDir(pendingFolder()).entryList({u"*.crash"_s}, QDir::Files); }

    QTemporaryDir m_home;
    ReferenceService m_service;
};

} // namespace

TEST_F(AppCrashReportsTest, EveryCrashIsWrittenWholeAndSentAtTheNextStartInEitherOrder)
{
    struct Case {
        const char* order;
        const char* how;
        int code;   // the signal's si_code: the kernel's for a fault, SI_USER for kill
        bool traps; // a fault of the module's own inside a call comes first and is its trap
    };
    const Case cases[] = {
        {"engine-first", "segv", SEGV_MAPERR, false},  {"engine-first", "segv-in-call", SEGV_MAPERR, false},
        {"engine-first", "kill", SI_USER, false},      {"engine-first", "trap-then-segv", SEGV_MAPERR, true},
        {"reports-first", "segv", SEGV_MAPERR, false}, {"reports-first", "segv-in-call", SEGV_MAPERR, false},
        {"reports-first", "kill", SI_USER, false},     {"reports-first", "trap-then-segv", SEGV_MAPERR, true},
    };
    const QByteArray json = "{\"QuirewellCrashReportDSN\":\"" + dsn().toUtf8() + "\"}";
    const std::optional<QuirewellAppInformation> information = QuirewellAppInformation::read(json);
    ASSERT_TRUE(information);

    for (const Case& c : cases) {
        const QString what = QString::fromLatin1(c.order) + u' ' + QString::fromLatin1(c.how);
        m_service.clearTelemetry();
        QProcess child;
        runChild(child, c.order, c.how);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << what.toStdString();
        EXPECT_EQ(child.exitCode(), SIGSEGV) << what.toStdString() << ": " << child.readAllStandardError().constData();
        EXPECT_EQ(child.readAllStandardOutput().contains("trapped"), c.traps) << what.toStdString();

        // Written whole: the module map and the end line follow the frames.
        const QStringList files = pendingFiles();
        ASSERT_EQ(files.size(), 1) << what.toStdString();
        QFile file(QDir(pendingFolder()).filePath(files[0]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\nend\n")) << what.toStdString() << ": " << bytes.size() << " bytes";
        const std::optional<NativePendingCrash> crash = NativePendingCrash::read(bytes);
        ASSERT_TRUE(crash) << what.toStdString();
        EXPECT_EQ(crash->signal, SIGSEGV) << what.toStdString();
        EXPECT_EQ(crash->code, c.code) << what.toStdString();
        // A fault is handled on the thread that made it; a signal sent to the process by kill, on whichever
        // of its threads the kernel chose (most often the main one, another on a busy machine).
        if (c.code == SI_USER)
            EXPECT_FALSE(crash->thread.isEmpty()) << what.toStdString();
        else
            EXPECT_EQ(crash->thread, u"main"_s) << what.toStdString();
        EXPECT_FALSE(crash->frames.isEmpty()) << what.toStdString();
        EXPECT_FALSE(crash->modules.isEmpty()) << what.toStdString();

        // The next start sends it and deletes it.
        {
            QTemporaryDir settings;
            Defaults defaults(settings.filePath(u"defaults.ini"_s));
            ManualClock clock;
            NativeMainThreadWatchdog watchdog(
                clock, [] { return quint64(0); }, [](const auto&) {});
            QuirewellCrashReports next(*information, pendingFolder());
            NativeCrashReporting reporting(defaults, watchdog);
            reporting.setClient(&next);
            QSignalSpy idle(&next.client(), &NativeCrashClient::idle);
            ASSERT_TRUE(reporting.start());
            if (next.client().inFlight() > 0) {
                ASSERT_TRUE(idle.wait(10'000));
            }
            const QJsonArray reports = m_service.telemetry().value(u"crashReports"_s).toArray();
            ASSERT_EQ(reports.size(), 1) << what.toStdString();
            const QJsonObject exception = reports[0][u"event"_s][u"exception"_s][u"values"_s][0].toObject();
            EXPECT_EQ(exception[u"type"_s].toString(), u"SIGSEGV"_s) << what.toStdString();
            EXPECT_EQ(exception[u"mechanism"_s][u"meta"_s][u"code"_s].toInt(), c.code) << what.toStdString();
            EXPECT_EQ(pendingFiles().size(), 1) << "only the file this run would write to";
            next.turnOff();
            watchdog.stop();
        }
        EXPECT_TRUE(pendingFiles().isEmpty()) << what.toStdString();
    }
}

TEST_F(AppCrashReportsTest, WithCrashReportsOffASignalSentByKillStillEndsTheProcess)
{
    for (const char* how : {"kill", "segv"}) {
        QProcess child;
        runChild(child, "engine-only", how);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << how;
        EXPECT_EQ(child.exitCode(), SIGSEGV) << how;
        EXPECT_TRUE(pendingFiles().isEmpty()) << how;
    }
}

TEST_F(AppCrashReportsTest, TheFoldersCrashReportingMakesArePrivate)
{
    QProcess child;
    runChild(child, "engine-first", "segv");
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Every folder the child made under its home: the data folder, the program's folder in it and the
    // pending folder, and the settings' folder.
    const auto userBits =
        QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QStringList folders;
    QDirIterator it(m_home.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    EXPECT_TRUE(folders.contains(pendingFolder())) << folders.join(u' ').toStdString();
    for (const QString& folder : folders)
        EXPECT_EQ(QFileInfo(folder).permissions() & ~userBits, ownerOnly) << folder.toStdString();
    for (const QString& name : pendingFiles())
        EXPECT_EQ(QFileInfo(QDir(pendingFolder()).filePath(name)).permissions() & ~userBits,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
