#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A second computer for end-to-end tests: quirewell-test-peer (tests/support/peer/) as a child process with
// a home folder of its own (HOME, the XDG folders, its own keyring), talking to the service at
// `service`. Commands go one line at a time; each call blocks until the peer's one answer line has come or
// the deadline passed (the test's own event loop keeps running meanwhile, so in-process windows answer).
class TestPeer {
public:
    enum class Keyring {
        file,   // a private file in its home (FileKeychain)
        system, // the application's own, on a private session bus with a keyring daemon of its own, unlocked
                // by a test password (PrivateKeyring.h); its keyrings are in the peer's home, so a restart
                // finds them. Check PrivateKeyring::unavailableReason() first.
    };

    // `home` empty: a fresh temporary home, removed with the peer.
    explicit TestPeer(const QUrl& service, const QString& home = {}, Keyring keyring = Keyring::file);
    ~TestPeer();

    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    // The answer line: "ok …" or "error …"; "error timed out" when none came in `timeoutMs`, "error exited"
    // when the peer ended first.
    QString send(const QString& command, int timeoutMs = 60000);
    // The text after "ok" (empty for a bare "ok"); adds a test failure and gives the whole line otherwise.
    QString ok(const QString& command, int timeoutMs = 60000);

    // Ends the peer at once, as a crash would (SIGKILL): no answer, nothing saved on the way out.
    void kill();
    // A new peer process on the same home, with the same service unless another is named (a service
    // started again on another port).
    void restart(const QUrl& service = {});
    // "quit", then waits for the process to end.
    void quit();

    QString home() const { return m_home; }
    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

private:
    void start();
    QString readLine(int timeoutMs);

    QUrl m_service;
    std::unique_ptr<QTemporaryDir> m_ownHome;
    QString m_home;
    Keyring m_keyring;
    // Under the system keyring, each process is a login session of its own, with a runtime folder of its own.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0; // the peer itself, which is not m_process under the system keyring
};
