#include "app/QuirewellSingleInstance.h"

#include "app/AppLog.h"

#include <QCoro/QCoroLocalSocket>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr char accepted = 'K';
constexpr int readTimeoutMs = 5000;

QByteArray framed(const QByteArray& payload)
{
    QByteArray data(4, '\0');
    qToBigEndian(quint32(payload.size()), data.data());
    return data + payload;
}

} // namespace

QString QuirewellSingleInstance::defaultSocketPath()
{
    // The runtime folder belongs to the user alone (0700); Qt makes a private one when the session
    // has none.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("quirewell.socket"));
}

QuirewellSingleInstance::QuirewellSingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{}

QuirewellSingleInstance::~QuirewellSingleInstance() = default;

bool QuirewellSingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QCoro::Task<QuirewellSingleInstance::Role> QuirewellSingleInstance::claim(QuirewellOpenRequest request,
                                                                          std::chrono::milliseconds timeout)
{
    // Two launches at once must not both find no server and both listen: whoever holds the lock
    // decides, then lets go.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(int(timeout.count())))
        qCWarning(lcApp) << "could not lock" << lock.fileName() << "; going on without it";

    // A local connection is made or refused at once, whether or not the other side's event loop
    // runs, so waiting here blocks for no time worth mentioning.
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(int(timeout.count()))) {
        socket.write(framed(request.encoded()));
        socket.flush();
        QByteArray answer;
        while (answer.isEmpty() && socket.state() == QLocalSocket::ConnectedState) {
            if (!co_await qCoro(socket).waitForReadyRead(timeout))
                break;
            answer = socket.read(1);
        }
        if (answer.isEmpty() && socket.bytesAvailable() > 0)
            answer = socket.read(1);
        co_return answer == QByteArray(1, accepted) ? Role::handedOver : Role::failed;
    }

    // Nobody answers: whatever socket file is there was left by a launch that ended.
    if (!listen())
        qCWarning(lcApp) << "cannot listen on" << m_socketPath << "; later launches will start their own window";
    co_return Role::primary;
}

bool QuirewellSingleInstance::listen()
{
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &QuirewellSingleInstance::accept);
    return m_server->listen(m_socketPath);
}

void QuirewellSingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A peer that never finishes its request is let go.
        QTimer::singleShot(readTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void QuirewellSingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    const QByteArray head = socket->peek(4);
    const quint32 size = qFromBigEndian<quint32>(head.constData());
    if (size > quint32(maximumRequestSize)) {
        qCWarning(lcApp) << "refused an open request of" << size << "bytes";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    socket->skip(4);
    const auto request = QuirewellOpenRequest::decoded(socket->read(size));
    if (!request) {
        qCWarning(lcApp) << "refused an open request that does not read";
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, accepted));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requestReceived(*request);
}
