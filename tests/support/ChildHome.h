#pragma once

// What the drivers of a writer's computer in a child process share (the shared harness, the test peer, the
// whole application in tests/app_twoinstance): a home of the child's own, and its answers read one line at a
// time. Header only, without GoogleTest, so that benchmarks use it too.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <initializer_list>

namespace ChildHome {

// Makes the XDG folders under `home` (and the `more` ones, such as "/Downloads") and the runtime folder, which
// only its owner may enter, as a login session's is.
inline void make(const QString& home, const QString& runtime, std::initializer_list<const char*> more = {})
{
    for (const char* folder : {"/.local/share", "/.config", "/.cache"})
        QDir().mkpath(home + QLatin1String(folder));
    for (const char* folder : more)
        QDir().mkpath(home + QLatin1String(folder));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// `environment` with HOME and the XDG folders in `home` and XDG_RUNTIME_DIR at `runtime`: the child's data,
// settings, keyring and sockets are its own.
inline QProcessEnvironment environment(const QString& home, const QString& runtime,
                                       QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// The child's next answer line ("ready …", "ok …" or "error …"), waited for up to `timeoutMs` while the event
// loop runs (so the test's own windows keep answering); "error timed out" or "error exited" when none came.
// Anything else the child prints on stdout is not an answer: it goes to stderr, after `who`.
inline QString readAnswer(QProcess& process, int timeoutMs, const QString& who)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (!process.canReadLine() && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
                if (process.canReadLine())
                    loop.quit();
            });
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
            loop.exec();
        }
        if (!process.canReadLine())
            return process.state() == QProcess::NotRunning ? QStringLiteral("error exited")
                                                           : QStringLiteral("error timed out");
        const QString line = QString::fromUtf8(process.readLine()).chopped(1);
        if (line == QStringLiteral("ready") || line.startsWith(QStringLiteral("ready ")) || line == QStringLiteral("ok")
            || line.startsWith(QStringLiteral("ok ")) || line.startsWith(QStringLiteral("error ")))
            return line;
        std::fprintf(stderr, "%s: %s\n", qPrintable(who), line.toLocal8Bit().constData());
    }
}

} // namespace ChildHome
