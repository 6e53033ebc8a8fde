/*
 * Relays bytes between a loopback port and the service's port, and can sever the connections it
 * carries. SharedHarnessLink hands each operation to a Forwarder living on m_thread and blocks
 * until it is done. The Forwarder pairs each accepted socket with one it opens to the service, and
 * the end of either closes both.
 */
#include "SharedHarnessLink.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

class SharedHarnessLink::Forwarder final : public QObject {
public:
    explicit Forwarder(quint16 target)
        : m_target(target)
    {}

    quint16 listen()
    {
        // Runs on the link's thread, so the server belongs to that thread's event loop. Port 0
        // lets the system choose a free port.
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, &Forwarder::accept);
        return m_server->serverPort();
    }

    void setCut(bool cut)
    {
        m_cut = cut;
        if (!cut)
            return;
        // Sockets of pairs that ended earlier are already deleted, so their QPointers read null
        // here.
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_sockets, {})) {
            if (socket)
                socket->abort();
        }
    }

private:
    void accept()
    {
        while (QTcpSocket* inner = m_server->nextPendingConnection()) {
            inner->setParent(this);
            if (m_cut) {
                inner->abort();
                inner->deleteLater();
                continue;
            }
            auto* outer = new QTcpSocket(this);
            m_sockets.append(inner);
            m_sockets.append(outer);
            const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
                // Bytes that arrive before the other side is connected stay in the socket's buffer
                // until the connected handler below writes them.
                connect(from, &QTcpSocket::readyRead, to, [from, to] {
                    if (to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
            };
            pass(inner, outer);
            pass(outer, inner);
            connect(outer, &QTcpSocket::connected, inner, [inner, outer] { outer->write(inner->readAll()); });
            // Can run more than once for a pair, as closing one socket signals again; a repeated
            // deleteLater still deletes once.
            const auto end = [inner, outer] {
                for (QTcpSocket* socket : {inner, outer}) {
                    if (socket->state() == QAbstractSocket::ConnectedState)
                        socket->disconnectFromHost();
                    socket->deleteLater();
                }
            };
            connect(inner, &QTcpSocket::disconnected, this, end);
            connect(outer, &QTcpSocket::disconnected, this, end);
            connect(outer, &QTcpSocket::errorOccurred, this, end);
            outer->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    const quint16 m_target;
    QTcpServer* m_server = nullptr;
    QList<QPointer<QTcpSocket>> m_sockets;
    bool m_cut = false;
};

SharedHarnessLink::SharedHarnessLink(const QUrl& service)
    : m_thread(std::make_unique<QThread>())
{
    m_forwarder = new Forwarder(quint16(service.port()));
    m_forwarder->moveToThread(m_thread.get());
    m_thread->start();
    quint16 port = 0;
    // Blocking keeps the local port alive until the lambda has written it.
    QMetaObject::invokeMethod(
        m_forwarder, [this, &port] { port = m_forwarder->listen(); }, Qt::BlockingQueuedConnection);
    m_url = service;
    m_url.setPort(port);
}

SharedHarnessLink::~SharedHarnessLink()
{
    // The sockets must be destroyed on their own thread, and that thread must have stopped before
    // its QThread is destroyed.
    QMetaObject::invokeMethod(
        m_forwarder, [forwarder = m_forwarder] { delete forwarder; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void SharedHarnessLink::setCut(bool cut)
{
    QMetaObject::invokeMethod(
        m_forwarder, [forwarder = m_forwarder, cut] { forwarder->setCut(cut); }, Qt::BlockingQueuedConnection);
}
