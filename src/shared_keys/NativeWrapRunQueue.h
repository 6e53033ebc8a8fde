#pragma once

#include "shared_keys/NativeWrapRun.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// Keeps the key-wrap runs of one user from overlapping, whichever scheduler starts them: runs of one
// user go strictly one after another in the order they were asked for; runs of different users go side
// by side. The application's assembly keeps one, handed to the shared library's scheduler and every shared
// session's. Safe from any thread whose event loop runs (a waiting run resumes there).
class NativeWrapRunQueue : public std::enable_shared_from_this<NativeWrapRunQueue> {
public:
    using Body = std::function<QCoro::Task<NativeWrapRun>()>;

    NativeWrapRunQueue() = default;
    NativeWrapRunQueue(const NativeWrapRunQueue&) = delete;
    NativeWrapRunQueue& operator=(const NativeWrapRunQueue&) = delete;

    // The body's run, once every earlier run of the same user has finished.
    QCoro::Task<NativeWrapRun> run(QString userId, Body body);

    // Whether the user has a run waiting or running (for tests).
    bool holds(const QString& userId) const;

private:
    struct Tail {
        qint64 id = 0;
        QFuture<void> done;
    };

    void finished(const QString& userId, qint64 id);

    mutable QMutex m_lock;
    QHash<QString, Tail> m_tails;
    qint64 m_count = 0;
};
