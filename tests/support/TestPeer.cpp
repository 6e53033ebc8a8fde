/*
 * Runs a peer program as a child process and talks to it in lines: one command goes to its
 * standard input, then one answer is read back. Construction and restart() both go through
 * start(), which builds the environment, launches the process and takes the peer's process id from
 * its "ready" line. That id matters to kill(), since under the system keyring the direct child is
 * a wrapper around the peer. The home folder stays the same across restarts, while the process and
 * its runtime folder are replaced.
 */
#include "support/TestPeer.h"

#include "support/ChildHome.h"
#include "support/PrivateKeyring.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

TestPeer::TestPeer(const QUrl& service, const QString& home, Keyring keyring)
    : m_service(service)
    , m_home(home)
    , m_keyring(keyring)
{
    if (m_home.isEmpty()) {
        m_ownHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quirewell-peer-XXXXXX"));
        m_home = m_ownHome->path();
    }
    start();
}

TestPeer::~TestPeer()
{
    // quit() already falls back on kill(); the second check catches a process that outlived both.
    if (isRunning())
        quit();
    if (isRunning())
        kill();
}

void TestPeer::start()
{
    ChildHome::make(m_home, m_home + QStringLiteral("/.runtime"), {"/Downloads"});
    QProcessEnvironment environment = ChildHome::environment(m_home, m_home + QStringLiteral("/.runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUIREWELL_API_URL"), m_service.toString());

    QStringList command{QStringLiteral(QW_TEST_PEER)};
    if (m_keyring == Keyring::system) {
        // The keyring daemon's control socket lives in the runtime folder: a fresh one, so that a daemon of
        // an earlier process, ending with its bus, never answers for this one.
        m_runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quirewell-peer-run-XXXXXX"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        environment.insert(QStringLiteral("QW_TEST_PEER_KEYRING"), QStringLiteral("system"));
        PrivateKeyring::prepare(environment);
        command = PrivateKeyring::command(PrivateKeyring::State::unlocked, command.first());
    }

    // Cleared before the launch, so that after a failed start kill() ends the new child process
    // instead of signalling the previous peer's id.
    m_pid = 0;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The argument list is passed by reference, so start() sees it after takeFirst() has removed
    // the program from it.
    m_process->start(command.takeFirst(), command);
    const QString ready = readLine(60000);
    EXPECT_TRUE(ready.startsWith(QStringLiteral("ready "))) << "the test peer did not start: " << ready.toStdString();
    // "ready 4711" gives 4711; an error line gives 0, which makes kill() act on the child process
    // itself.
    m_pid = ready.section(u' ', 1).toLongLong();
}

QString TestPeer::readLine(int timeoutMs)
{
    if (!m_process)
        return QStringLiteral("error exited");
    return ChildHome::readAnswer(*m_process, timeoutMs, QStringLiteral("test peer"));
}

QString TestPeer::send(const QString& command, int timeoutMs)
{
    if (!isRunning())
        return QStringLiteral("error exited");
    m_process->write(command.toUtf8() + '\n');
    return readLine(timeoutMs);
}

QString TestPeer::ok(const QString& command, int timeoutMs)
{
    const QString line = send(command, timeoutMs);
    if (line == QStringLiteral("ok"))
        return {};
    // "ok 3 pages" returns "3 pages"; the space in the prefix keeps a word such as "okay" from
    // passing as success.
    if (line.startsWith(QStringLiteral("ok ")))
        return line.mid(3);
    ADD_FAILURE() << command.section(u' ', 0, 0).toStdString() << " answered: " << line.toStdString();
    return line;
}

void TestPeer::kill()
{
    if (!m_process)
        return;
    // The peer itself, so that nothing around it (the private session) gets the chance to end it gently;
    // the session ends with it.
    if (m_pid > 0 && isRunning())
        ::kill(pid_t(m_pid), SIGKILL);
    else
        m_process->kill();
    // waitForFinished is false for a process already reaped, which a loaded machine may do first.
    if (!m_process->waitForFinished(30000) && m_process->state() != QProcess::NotRunning) {
        ADD_FAILURE() << "the test peer's process did not end after the peer was killed";
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

void TestPeer::quit()
{
    if (!isRunning())
        return;
    // The answer is not checked: what counts is that the process ends, and one still running 10 s
    // later is killed.
    send(QStringLiteral("quit"), 10000);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        kill();
}

void TestPeer::restart(const QUrl& service)
{
    if (isRunning())
        kill();
    if (!service.isEmpty())
        m_service = service;
    start();
}
