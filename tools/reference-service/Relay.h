#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWebSocketProtocol>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Auth;
class Router;
class Store;
class QWebSocket;

// The relay "/api/sync/shared/<id>": one websocket per open shared script. The bearer token and the
// membership are checked before the upgrade (401 without a valid token, 404 for an unknown script, 403 for
// someone who is not a member). Each link is greeted with "hello" (its connection id and the others of the
// script), the others hear "joined" and "left"; a member's presence goes to the script's other links; each
// logged change goes to every link of the script, snapshots, rotations and member changes as notices; a
// removed member's links close with 4403. Each "ping" is answered with "pong", so a quiet link stays live.
// Test control can refuse upgrades, silence links (no pong, nothing relayed to them), stop answering pings
// (everything else still relayed, on every link, later ones too), close links, or send a text to them.
class Relay final : public QObject {
    Q_OBJECT
public:
    Relay(Store& store, Auth& auth);
    ~Relay() override;

    static bool isRelayPath(const QByteArray& path);
    // The status an upgrade of this call is refused with, or nothing when it may go on.
    std::optional<int> refusal(const Call& call);
    // A socket the HTTP server upgraded; checked again here.
    void accept(std::unique_ptr<QWebSocket> socket);

    void change(const QString& docId, qint64 seq, const QString& authorId, qint64 generation, const QString& ct);
    void snapshot(const QString& docId, qint64 revision);
    void rotated(const QString& docId, qint64 generation);
    void membersChanged(const QString& docId);
    void removed(const QString& docId, const QString& userId);

    void addControlRoutes(Router& router);

private:
    struct Link {
        std::unique_ptr<QWebSocket> socket;
        QString conn;
        QString userId;
        QString docId;
        bool silent = false;
    };
    struct Refusal {
        int status = 0;
        int count = 0;
    };
    std::optional<int> checkedRefusal(const Call& call, QString* userId, QString* docId);
    void received(QWebSocket* socket, const QString& text);
    void closed(QWebSocket* socket);
    void sendToScript(const QString& docId, const QString& text, const QWebSocket* except = nullptr);
    Link* linkOf(const QWebSocket* socket);
    int closeLinks(const std::function<bool(const Link&)>& which, QWebSocketProtocol::CloseCode code);
    static bool picks(const QJsonObject& request, const Link& link);

    Answer refuse(const QJsonObject& request);
    Answer silence(const QJsonObject& request);
    Answer pings(const QJsonObject& request);
    Answer close(const QJsonObject& request);
    Answer send(const QJsonObject& request);
    Answer links(const QJsonObject& request) const;

    Store& m_store;
    Auth& m_auth;
    std::vector<Link> m_links;
    std::optional<Refusal> m_refusal;
    int m_lastCloseCode = 0;
    bool m_answersPings = true;
};
