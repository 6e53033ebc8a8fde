#pragma once

#include "app/QuirewellOpenRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

// Keeps one running application per user. The first launch listens on a local socket that only its
// user can reach; a later launch hands its request (files and links, or nothing to ask for the
// application again) to the running one, which answers once it has taken it, and then exits.
//
// Wire form: a 32-bit big-endian length, then the encoded request (at most 1 MiB); the answer is
// the single byte "K".
class QuirewellSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,    // this launch runs the application
        handedOver, // the running application took the request; this launch should exit
        failed,     // an application runs but did not take the request in time
    };

    static constexpr qsizetype maximumRequestSize = 1024 * 1024;

    // A socket in the user's private runtime folder.
    static QString defaultSocketPath();

    explicit QuirewellSingleInstance(const QString& socketPath, QObject* parent = nullptr);
    ~QuirewellSingleInstance() override;

    QCoro::Task<Role> claim(QuirewellOpenRequest request,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    bool isListening() const;

Q_SIGNALS:
    // A later launch's request, on the main thread.
    void requestReceived(const QuirewellOpenRequest& request);

private:
    bool listen();
    void accept();
    void read(QLocalSocket* socket);

    const QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
