#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QProcess;

// The reference service as a child process: started on a free loopback port, stopped when the fixture goes.
// Every call blocks until the service has answered. tests/support/README.md describes the whole API.
class ReferenceService {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Options {
        QString dataFile;            // empty: state in memory only
        bool testControl = true;     // the control endpoint (faults, log, clock)
        qint64 maxDocumentBytes = 0; // sealed saves with a larger body answer 413; 0: no limit
    };

    // A scripted fault for the next `count` requests matching `method` (empty: any) and `path` (as sent,
    // percent-encoded; a trailing "*" matches any rest). With `status` or `closeSocket` the request never
    // reaches the service; otherwise the service answers and the fault alters the answer.
    struct Fault {
        QByteArray method = {};
        QByteArray path = {};
        int count = 1;
        std::optional<int> status = {};
        Headers headers = {};
        std::optional<QByteArray> body = {};
        int delayMs = 0;
        std::optional<int> cutBodyAt = {};
        std::optional<int> dropAfter = {};
        bool closeSocket = false;
        bool hold = false; // keep the request unanswered until release()
        QByteArray damageMember = {};
    };

    struct LoggedRequest {
        QByteArray method;
        QByteArray path;  // as received, percent-encoded
        QByteArray query; // as received, without "?"
        Headers headers;  // without cookies; "Authorization" keeps only its scheme
        std::optional<QByteArray> header(const QByteArray& name) const;
    };

    struct Reply {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0;
        Headers headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QJsonObject json() const;
    };

    struct Account {
        QString token;
        QString userId;
    };

    explicit ReferenceService(const Options& options);
    ReferenceService();
    ~ReferenceService();
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    bool isRunning() const;
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    // Stops the child and starts a new one on the same data file; the port changes unless `samePort`.
    void restart(bool samePort = false);
    // Stops the child (the service is unreachable until startAgain()), then starts it again on the same
    // port and data file.
    void stopService();
    void startAgain();

    void addFault(const Fault& fault);
    void clearFaults();
    QList<LoggedRequest> requestLog();
    void clearLog();

    // What clients sent about themselves: {"diagnostics": [{"userId","reportId","body"}], "analyticsBatches":
    // [batch objects as posted], "crashReports": [{"project","auth","event"}]}; clearTelemetry() forgets them.
    QJsonObject telemetry();
    void clearTelemetry();

    // Freezes the service's clock at `now`; advancing moves it on. Until set, it follows the system time.
    void setClock(const QDateTime& now);
    void advanceClock(double seconds);
    QDateTime now();
    // Lifetime and poll interval of the device codes handed out next (600 s and 5 s at start).
    void setDeviceTiming(int expiresIn, int interval);

    // How long a device pairing stays open on the service's clock.
    static constexpr int pairingLifetimeSeconds = 600;
    // Puts the user's set-up encryption account into "migrating" or back to "encrypted"; the status
    // (204, or 404 when the account isn't set up).
    int setEncryptionState(const QString& userId, const QString& state);

    // A user's plaintext script (its JSON object, at `revision`) or folder, as older clients left them;
    // the status (201).
    int seedDocument(const QString& userId, const QString& id, const QJsonObject& script, const QString& folderId = {},
                     qint64 revision = 1);
    int seedFolder(const QString& userId, const QString& id, const QString& name);
    // Changes a stored row of "documents" or "folders" as damage or another device would: `set` members
    // replace or add, `remove` names go; the row's "id" stays. The status (200, or 404 for no such row).
    int alterRow(const QString& collection, const QString& userId, const QString& id, const QJsonObject& set,
                 const QStringList& remove = {});

    // Sets up encryption for the account (an account key's id and check value and a recovery-key method),
    // so that it may save sealed scripts; the status (201).
    int enrollEncryption(const QString& token);
    // Marks a private script shared: the private calls on it answer 410 "document_shared". The status (204).
    int markShared(const QString& userId, const QString& id, bool shared = true);
    // Drops a shared script's logged rows that its stored snapshot covers; asking for rows below them is
    // then refused with "snapshot_required". The number of rows dropped (-1 for an unknown script).
    int trimChangeLog(const QString& documentId);
    // Every version of a private script the service accepted, oldest first, as its GET shows a row.
    QList<QJsonObject> keptRevisions(const QString& userId, const QString& id);

    // Held requests (Fault::hold): waits until at least `count` are held and lists them ("METHOD path");
    // release() answers the first `count` (all: -1) as the service would now, or closes them unanswered
    // when `apply` is false; with `apply` and without `answer` the service takes the request in and
    // closes it unanswered (an answer lost on the way). The number released.
    QStringList waitForHeld(int count = 1);
    int release(int count = -1, bool apply = true, bool answer = true);

    // The live-update sockets of a user (every user: empty id): how many are open; silence them (no pong,
    // no frames) or let them speak again; close them with a code; send them a text (or binary) frame.
    // Each gives the number of sockets it reached.
    int liveSockets(const QString& userId = {});
    // The close code the service got from the live socket that closed last (0 before any did).
    int lastLiveCloseCode();
    int silenceLive(const QString& userId = {}, bool silent = true);
    int closeLive(const QString& userId = {}, int code = 1001);
    int sendLive(const QString& text, const QString& userId = {}, bool binary = false);

    // The verification page as a writer's browser uses it; the page's HTTP status.
    int approve(const QString& userCode, const QString& name, const QString& email);
    int deny(const QString& userCode);
    // The whole device flow for an account with this e-mail address, as a client would run it.
    Account signIn(const QString& email, const QString& name = QStringLiteral("Test Writer"));

    // One request to the service; `path` is sent as given, percent-encoding included.
    Reply send(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
               const Headers& headers = {});
    Reply sendJson(const QByteArray& method, const QByteArray& path, const QJsonObject& body,
                   const QString& token = {});

private:
    void start(quint16 port = 0);
    int liveControl(const QByteArray& path, QJsonObject body, const QString& userId);
    void stop();
    int answerPage(const QString& userCode, const QByteArray& action, const QString& name, const QString& email);

    Options m_options;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    quint16 m_port = 0;
    quint16 m_stoppedPort = 0;
};
