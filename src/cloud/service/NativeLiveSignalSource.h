#pragma once

#include "cloud/service/NativeLiveEvent.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One connection's events, in order, on the main thread. It ends once with ended(), carrying a description
// of the failure when it ended with one (none for an orderly end). Destroying the stream lets go of the
// connection: the socket is closed with code 1000 and nothing more is emitted.
class NativeLiveStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void received(const NativeLiveEvent& event);
    void ended(const std::optional<QString>& failure);
};

// What connects the live updates: given a session token, a stream of events at once.
class NativeLiveSignalSource {
public:
    virtual ~NativeLiveSignalSource() = default;
    virtual std::unique_ptr<NativeLiveStream> connect(const QString& token) = 0;
};
