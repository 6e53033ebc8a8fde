#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// One whole application (quirewell-app-driver) in a child process with a home of its own (HOME, the XDG
// folders, XDG_RUNTIME_DIR, its own keyring file), talking to the service at `service`. Each call sends one
// line command and blocks until its answer line came (the test's event loop runs meanwhile).
class AppInstance {
public:
    AppInstance(const QUrl& service, QString name);
    // An instance in the home of `sameHome` (its data, settings and documents) with a runtime folder of its
    // own, as a second login session of the same user runs it: the two do not find each other.
    AppInstance(const QUrl& service, QString name, const AppInstance& sameHome);
    ~AppInstance();

    AppInstance(const AppInstance&) = delete;
    AppInstance& operator=(const AppInstance&) = delete;

    // The answer line, "ok …" or "error …"; "error timed out" or "error exited".
    QString send(const QString& command, int timeoutMs = 90000);
    // The text after "ok"; a test failure (naming the instance and command) otherwise.
    QString ok(const QString& command, int timeoutMs = 90000);
    // "wait <query> => <answer>": true once it read so; a test failure with the last answer otherwise.
    bool waitFor(const QString& query, const QString& answer);
    // A picture of the window titled so (the active one when empty) as <artifacts>/<name>-<step>.png.
    void png(const QString& step, const QString& window = {});

    QString home() const { return m_sharedHome.isEmpty() ? m_home.path() : m_sharedHome; }
    const QString& name() const { return m_name; }
    void quit();

private:
    void start(const QUrl& service, const QString& home, const QString& runtime);
    QString readLine(int timeoutMs);

    QString m_name;
    QTemporaryDir m_home; // the home, or only the runtime folder for an instance in another's home
    QString m_sharedHome;
    std::unique_ptr<QProcess> m_process;
};
