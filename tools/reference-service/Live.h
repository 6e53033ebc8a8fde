#pragma once

#include "Answer.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Auth;
class QWebSocket;

// The live-update websocket "/api/sync/live": a signed-in client's sockets answer "ping" with "pong" and
// hear {"id", "revision"} for each accepted save of the account's scripts and {"library": "changed"} when
// its library changes. Test control can silence sockets (no pong, no frames), close them, or send a frame.
class Live final : public QObject {
    Q_OBJECT
public:
    explicit Live(Auth& auth);
    ~Live() override;

    // A socket the HTTP server upgraded (only "/api/sync/live" with a valid bearer token is); checked again
    // here, and closed with 1008 (policy violation) when it does not pass.
    void accept(std::unique_ptr<QWebSocket> socket);

    void revision(const QString& userId, const QString& id, qint64 revision);
    void libraryChanged(const QString& userId);

    // Test control: {"userId"?} picks the sockets (all without it). Each answers {"sockets": n}; `sockets`
    // adds "lastCloseCode", the close code of the socket that closed last (0 before any did).
    Answer silence(const QJsonObject& request, bool silent);
    Answer close(const QJsonObject& request);
    Answer send(const QJsonObject& request);
    Answer sockets(const QJsonObject& request) const;

private:
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        QString userId;
        bool silent = false;
    };
    void sendTo(const QString& userId, const QString& text);
    static bool picks(const QJsonObject& request, const Client& client);

    Auth& m_auth;
    std::vector<Client> m_clients;
    int m_lastCloseCode = 0; // the code the last socket to close was closed with
};
