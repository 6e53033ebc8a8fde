#pragma once

// One writer's application instance in a child process (tests/support/shared-harness/), with a home folder
// of its own (HOME, the XDG folders and the runtime folder), driven one command line at a time. Programs
// that use it depend on the target quirewell-shared-harness and pass its path as QW_SHARED_HARNESS.
// Header only, without GoogleTest, so that benchmarks drive it the same way as tests.

#include "support/ChildHome.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

class SharedHarness {
public:
    struct Writer {
        QString token;
        QString userId;
    };
    enum class Clock {
        manual,
        system
    };

    // Starts the instance and waits for its first line; `extra` are further arguments (--share, --invite).
    // The writer's account must have encryption set up at the service; `seed` makes its account key.
    SharedHarness(const QUrl& service, const Writer& writer, const QString& documentId, quint32 seed, Clock clock,
                  const QStringList& extra = {})
        : m_home(QDir::tempPath() + QStringLiteral("/quirewell-harness-XXXXXX"))
    {
        const QString home = m_home.path();
        ChildHome::make(home, home + QStringLiteral("/.runtime"));
        QProcessEnvironment environment = ChildHome::environment(home, home + QStringLiteral("/.runtime"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QStringList arguments{
            QStringLiteral("--service"),  service.toString(),
            QStringLiteral("--token"),    writer.token,
            QStringLiteral("--user"),     writer.userId,
            QStringLiteral("--document"), documentId,
            QStringLiteral("--seed"),     QString::number(seed),
            QStringLiteral("--clock"),    clock == Clock::manual ? QStringLiteral("manual") : QStringLiteral("system")};
        arguments += extra;
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QW_SHARED_HARNESS), arguments);
        m_ready = ChildHome::readAnswer(m_process, 120'000, QStringLiteral("shared harness"));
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
        return ChildHome::readAnswer(m_process, timeoutMs, QStringLiteral("shared harness"));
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
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_ready;
};
