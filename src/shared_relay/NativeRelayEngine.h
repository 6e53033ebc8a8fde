#pragma once

#include "service/NativeSharedChangesPage.h"

#include <QCoro/QCoroTask>

#include <memory>

class NativeSharedDocumentEngine;

// What the relay's bridge needs of the shared document engine.
class NativeRelayEngine {
public:
    virtual ~NativeRelayEngine() = default;

    // Applies one change the relay announced with its sealed payload, in order.
    virtual QCoro::Task<void> receive(NativeSharedChangeRow row) = 0;
    // Fetches and applies whatever the service logged after the engine's position.
    virtual QCoro::Task<void> pull() = 0;
    // The highest change number the engine has taken in.
    virtual QCoro::Task<qint64> seq() = 0;
    // Whether the engine found the writer is no longer a member.
    virtual QCoro::Task<bool> isRemoved() = 0;

    // The shared document engine as a relay engine.
    static std::shared_ptr<NativeRelayEngine> of(std::shared_ptr<NativeSharedDocumentEngine> engine);
};
