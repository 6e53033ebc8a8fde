/*
 * Launches the driver program as a child process and talks to it in lines: a command goes to its
 * standard input, and one answer line is read back. Both constructors settle which folders serve
 * as home and runtime folder, then hand them to start(), which builds the environment, runs the
 * driver and waits for its ready line. The other calls rest on send(); ok() and waitFor() turn an
 * unwanted answer into a recorded test failure and let the test go on.
 */
#include "AppInstance.h"

#include "support/ChildHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

AppInstance::AppInstance(const QUrl& service, QString name)
    : m_name(std::move(name))
    , m_home(QDir::tempPath() + QStringLiteral("/quirewell-app-XXXXXX"))
{
    const QString home = m_home.path();
    ChildHome::make(home, home + QStringLiteral("/.runtime"), {"/Downloads", "/Documents"});
    start(service, home, home + QStringLiteral("/.runtime"));
}

AppInstance::AppInstance(const QUrl& service, QString name, const AppInstance& sameHome)
    : m_name(std::move(name))
    , m_home(QDir::tempPath() + QStringLiteral("/quirewell-runtime-XXXXXX"))
    , m_sharedHome(sameHome.home())
{
    // m_home holds just the runtime folder here. The home belongs to the other instance, whose
    // QTemporaryDir deletes it on destruction, so that instance must outlive this one.
    start(service, m_sharedHome, m_home.path());
}

void AppInstance::start(const QUrl& service, const QString& home, const QString& runtime)
{
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = ChildHome::environment(home, runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUIREWELL_API_URL"), service.toString());
    // No desktop session of the test's reaches the instance.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // For a walk by hand in real windows: QW_APP_DISPLAYS=":98,:99" gives the first instance of the process
    // the X display :98, the second :99 (an Xvfb each); unset, every instance is offscreen.
    static int made = 0;
    const QStringList displays = qEnvironmentVariable("QW_APP_DISPLAYS").split(u',', Qt::SkipEmptyParts);
    // These two entries replace the offscreen platform set above and the DISPLAY removed there.
    // With ":98,:99" a third instance finds made == 2, which is not below 2, and stays offscreen.
    if (made < displays.size()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), displays[made].trimmed());
    }
    ++made;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(home);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QW_APP_DRIVER), {});
    // The driver speaks first, so this line is read without a command. A failed start is recorded,
    // but the constructor still completes.
    const QString ready = readLine(60000);
    EXPECT_TRUE(ready.startsWith(QStringLiteral("ready ")))
        << m_name.toStdString() << " did not start: " << ready.toStdString();
}

AppInstance::~AppInstance()
{
    // Runs before the members are destroyed, so the child has been told to end before m_home
    // removes its folder.
    quit();
}

QString AppInstance::readLine(int timeoutMs)
{
    return ChildHome::readAnswer(*m_process, timeoutMs, m_name);
}

QString AppInstance::send(const QString& command, int timeoutMs)
{
    // Answered in the driver's own "error …" form, so ok() and waitFor() report an ended process
    // like any refused command.
    if (m_process->state() == QProcess::NotRunning)
        return QStringLiteral("error exited");
    m_process->write(command.toUtf8() + '\n');
    return readLine(timeoutMs);
}

QString AppInstance::ok(const QString& command, int timeoutMs)
{
    const QString line = send(command, timeoutMs);
    if (line == QStringLiteral("ok"))
        return {};
    if (line.startsWith(QStringLiteral("ok ")))
        return line.mid(3);
    ADD_FAILURE() << m_name.toStdString() << ": " << command.toStdString() << " answered: " << line.toStdString();
    return line;
}

bool AppInstance::waitFor(const QString& query, const QString& answer)
{
    const QString line = send(QStringLiteral("wait ") + query + QStringLiteral(" => ") + answer);
    // The driver does the waiting: query "shown? Share" with answer "1" sends "wait shown? Share
    // => 1" and expects "ok 1". An empty answer may come back as a bare "ok".
    if (line == QStringLiteral("ok ") + answer || (answer.isEmpty() && line == QStringLiteral("ok")))
        return true;
    ADD_FAILURE() << m_name.toStdString() << ": waiting for " << query.toStdString() << " => " << answer.toStdString()
                  << ": " << line.toStdString();
    return false;
}

void AppInstance::png(const QString& step, const QString& window)
{
    const QString path = QwTest::artifactDir() + u'/' + m_name + u'-' + step + QStringLiteral(".png");
    ok(QStringLiteral("png ") + path + (window.isEmpty() ? QString() : u' ' + window));
}

void AppInstance::quit()
{
    // Lets a test quit early and the destructor call this again.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    send(QStringLiteral("quit"), 20000);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(20000)) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}
