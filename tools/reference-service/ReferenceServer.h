#pragma once

#include "Auth.h"
#include "Collaboration.h"
#include "Control.h"
#include "Documents.h"
#include "Encryption.h"
#include "Router.h"
#include "ServiceClock.h"

#include <QAbstractHttpServer>

#include <memory>

class Store;

// Reads each request, lets a scripted fault take it or alter its answer, and writes the answer itself, so
// that a fault can delay it, cut it short or close the connection instead.
class ReferenceServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    ReferenceServer(Store& store, bool testControl);
    ~ReferenceServer() override;

    void setPort(quint16 port) { m_port = port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Call callFor(const QHttpServerRequest& request) const;
    void send(QTcpSocket* socket, const Answer& answer, const std::optional<Fault>& fault);

    ServiceClock m_clock;
    Auth m_auth;
    Collaboration m_collaboration;
    Encryption m_encryption;
    Documents m_documents;
    std::unique_ptr<Control> m_control;
    Router m_api;
    Router m_controlRoutes;
    quint16 m_port = 0;
};
