#pragma once

// A script the root user made, as the service's snapshot, and an engine of this writer opened from it:
// what the tests of the local record start from.

#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/TaskWait.h"

namespace {

struct ServedScript {
    EngineParts parts;
    std::shared_ptr<MemoryTransport> service = std::make_shared<MemoryTransport>();
    std::shared_ptr<NativeSharedDocumentEngine> engine;

    explicit ServedScript(const QList<ScreenplayElement>& elements)
    {
        auto host = take(AutomergeHost::forThisThread());
        auto doc = take(NativeSharedScriptModel::create(
            script(elements), QStringLiteral("user-root"), QStringLiteral("root@example.com"),
            *AutomergeActorId::fromHex(QStringLiteral("aaaa0000")), fixedTime()));
        service->snapshotRow = NativeSharedSnapshotRow{1,
                                                       0,
                                                       1,
                                                       false,
                                                       0,
                                                       QStringLiteral("user-root"),
                                                       sealSnapshot(take(doc.save()), QStringLiteral("user-root"))};
        parts.transport = service;
        engine = opened();
    }
    ~ServedScript()
    {
        if (engine)
            waitForTask(engine->close());
    }
    ServedScript(const ServedScript&) = delete;
    ServedScript& operator=(const ServedScript&) = delete;

    std::shared_ptr<NativeSharedDocumentEngine> opened()
    {
        auto made = NativeSharedDocumentEngine::make(parts.options());
        EXPECT_TRUE(waitForTask(made->open()));
        return made;
    }

    // Closes the engine and opens another from the record alone: the service is out of reach.
    void reopenOffline()
    {
        waitForTask(engine->close());
        parts.transport = std::make_shared<OfflineSharedTransport>();
        engine = opened();
    }
};

} // namespace
