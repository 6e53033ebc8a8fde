#pragma once

#include "Analysis.h"
#include "Auth.h"
#include "Collaboration.h"
#include "Control.h"
#include "Documents.h"
#include "Encryption.h"
#include "Listen.h"
#include "Live.h"
#include "Relay.h"
#include "Router.h"
#include "Telemetry.h"
#include "ServiceClock.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class Store;

// Reads each request, lets a scripted fault take it or alter its answer, and writes the answer itself, so
// that a fault can delay it, cut it short or close the connection instead.
class ReferenceServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    ReferenceServer(Store& store, bool testControl);
    ~ReferenceServer() override;

    void setPort(quint16 port) { m_port = port; }
    void setMaxDocumentBytes(qint64 bytes) { m_documents.setMaxDocumentBytes(bytes); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Call callFor(const QHttpServerRequest& request) const;
    void send(QTcpSocket* socket, const Answer& answer, const std::optional<Fault>& fault);

    // Requests a "hold" fault keeps unanswered, in arrival order, and control requests waiting for them.
    struct Held {
        Call call;
        QPointer<QTcpSocket> socket;
        Fault fault; // the hold, whose answer the release gives
    };
    struct HeldWaiter {
        QPointer<QTcpSocket> socket;
        qsizetype atLeast = 1;
    };
    Answer heldList() const;
    // Answers, in order, up to `count` held requests: run now ("apply") and answered as their fault would answer
    // unheld (its status instead of running one that gives a status), or closed unanswered.
    Answer release(const Call& call);
    void answerWaiters(bool all);

    ServiceClock m_clock;
    Auth m_auth;
    Collaboration m_collaboration;
    Encryption m_encryption;
    Live m_live;
    Listen m_listen;
    Relay m_relay;
    Documents m_documents;
    Analysis m_analysis;
    Telemetry m_telemetry;
    std::unique_ptr<Control> m_control;
    Router m_api;
    Router m_controlRoutes;
    quint16 m_port = 0;
    std::vector<Held> m_held;
    std::vector<HeldWaiter> m_heldWaiters;
    // Relay upgrades declined in handleRequest(), answered by missingHandler() with their status.
    QHash<QTcpSocket*, int> m_relayRefusals;
};
