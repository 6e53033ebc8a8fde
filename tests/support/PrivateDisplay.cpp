/*
 * Starts two child processes in order, an X server and then a window manager on the display it
 * names, and records either that both run or why they don't. The constructor blocks until each
 * child has signalled that it is ready or has ended, while Qt events go on being handled. A
 * failure at one step returns early and leaves the later members empty, which the destructor
 * allows for when it ends the children in reverse order.
 */
#include "support/PrivateDisplay.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Accepts null, since the constructor may return before it makes either process. The last wait
// collects the child after a kill and returns at once if it had already ended.
void stop(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(10000))
        process->kill();
    process->waitForFinished();
}

} // namespace

PrivateDisplay::PrivateDisplay(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        m_error = QStringLiteral("Xvfb or openbox is missing (scripts/install-deps installs them)");
        return;
    }
    // Xvfb picks a free display number and writes it to its output once it takes connections.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(xvfb,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    // The wait also ends when Xvfb exits, so the line itself is checked again afterwards.
    if (!m_server->waitForStarted()
        || !QTest::qWaitFor([this] { return m_server->canReadLine() || m_server->state() != QProcess::Running; }, 20000)
        || !m_server->canReadLine()) {
        m_error = QStringLiteral("Xvfb did not start");
        return;
    }
    // The output "12\n" becomes ":12".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server->readLine().trimmed());

    // openbox runs its start-up command once it manages the screen.
    const QString ready = m_folder.filePath(QStringLiteral("window-manager-ready"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->start(openbox, {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    // The file's existence decides, because the wait ends just as well when openbox exits early.
    m_running = m_windowManager->waitForStarted()
        && QTest::qWaitFor([&] { return QFileInfo::exists(ready) || m_windowManager->state() != QProcess::Running; },
                           20000)
        && QFileInfo::exists(ready);
    if (!m_running)
        m_error = QStringLiteral("openbox did not start on ") + m_display;
}

PrivateDisplay::~PrivateDisplay()
{
    stop(m_windowManager.get());
    stop(m_server.get());
}
