#pragma once

// One writer's application instance in a child process (tests/support/shared-harness/), with a home folder
// of its own (HOME, the XDG folders and the runtime folder), driven one command line at a time. Programs
// that use it depend on the target quirewell-shared-harness and pass its path as QW_SHARED_HARNESS.
// Header only, without GoogleTest, so that benchmarks drive it the same way as tests.

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>

class SharedHarness {
public:
    struct Writer {
        QString token;
        QString userId;
    };
    enum class Clock { manual, system };

    // Starts the instance and waits for its first line; `extra` are further arguments (--share, --invite).
    // The writer's account must have encryption set up at the service; `seed` makes its account key.
    SharedHarness(const QUrl& service, const Writer& writer, const QString& documentId, quint32 seed, Clock clock,
                  const QStringList& extra = {})
        : m_home(QDir::tempPath() + QStringLiteral("/quirewell-harness-XXXXXX"))
    {
        const QString home = m_home.path();
        for (const char* folder : {"/.local/share", "/.config", "/.cache", "/.runtime"})
            QDir().mkpath(home + QLatin1String(folder));
        QFile::setPermissions(home + QStringLiteral("/.runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QStringList arguments{QStringLiteral("--service"), service.toString(),       QStringLiteral("--token"),
                              writer.token,                QStringLiteral("--user"),   writer.userId,
                              QStringLiteral("--document"), documentId,                QStringLiteral("--seed"),
                              QString::number(seed),       QStringLiteral("--clock"),
                              clock == Clock::manual ? QStringLiteral("manual") : QStringLiteral("system")};
        arguments += extra;
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QW_SHARED_HARNESS), arguments);
        m_ready = readLine(120'000);
    }

    ~SharedHarness()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        send(QStringLiteral("quit"), 30'000);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30'000)) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    SharedHarness(const SharedHarness&) = delete;
    SharedHarness& operator=(const SharedHarness&) = delete;

    // "ready", or the line that said why the instance could not open the script.
    const QString& ready() const { return m_ready; }
    QString home() const { return m_home.path(); }

    // The whole answer line: "ok ...", "error ...", "error timed out" or "error exited".
    QString send(const QString& command, int timeoutMs = 60'000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return QStringLiteral("error exited");
        m_process.write(command.toUtf8() + '\n');
        return readLine(timeoutMs);
    }

    // The text after "ok", or nothing when the answer was not "ok ..." (then `failed` holds it).
    std::optional<QString> ask(const QString& command, int timeoutMs = 60'000)
    {
        const QString line = send(command, timeoutMs);
        if (line == QStringLiteral("ok"))
            return QString();
        if (line.startsWith(QStringLiteral("ok ")))
            return line.mid(3);
        failed = command + QStringLiteral(" -> ") + line;
        return std::nullopt;
    }

    QString failed;

private:
    QString readLine(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            if (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                QEventLoop loop;
                QTimer timer;
                timer.setSingleShot(true);
                QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
                QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
                    if (m_process.canReadLine())
                        loop.quit();
                });
                QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
                timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
                loop.exec();
            }
            if (!m_process.canReadLine())
                return m_process.state() == QProcess::NotRunning ? QStringLiteral("error exited")
                                                                 : QStringLiteral("error timed out");
            const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
            if (line == QStringLiteral("ready") || line == QStringLiteral("ok") || line.startsWith(QStringLiteral("ok "))
                || line.startsWith(QStringLiteral("error ")))
                return line;
            // Anything else the instance prints on stdout is not an answer.
            std::fprintf(stderr, "shared harness: %s\n", line.toLocal8Bit().constData());
        }
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QString m_ready;
};
