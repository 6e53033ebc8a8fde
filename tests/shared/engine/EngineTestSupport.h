#pragma once

// What engine tests share: options over a manual clock and the test key ring, and a consumer that
// collects the event stream on the test thread.

#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedEngineOptions.h"

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <memory>

namespace {

struct EngineParts {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TestKeyring> keyring = std::make_shared<TestKeyring>();
    QList<NativeSharedProblem> problems;

    NativeSharedEngineOptions options(const QString& documentId = QStringLiteral("doc-1"))
    {
        NativeSharedEngineOptions options;
        options.documentId = documentId;
        options.userId = QStringLiteral("user-1");
        options.access = [] { return NativeSharedAccess::edit; };
        options.keyring = keyring;
        options.clock = clock;
        options.uploadDelay = 0.3;
        options.recordSaveDelay = 2.0;
        options.compaction = NativeCompactionPolicy{500, 4'194'304};
        return options;
    }
};

// The one consumer of an engine's events, on the test thread.
struct EventLog {
    QObject context;
    QList<NativeSharedEngineEvent> events;
    bool ended = false;

    explicit EventLog(NativeSharedDocumentEngine& engine)
    {
        engine.events().listen(&context, [this](const NativeSharedEngineEvent& event) { events.append(event); },
                               [this] { ended = true; });
    }

    // Lets queued deliveries reach the test thread.
    void drain() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    QList<NativeSharedSyncStatus> statuses() const
    {
        QList<NativeSharedSyncStatus> found;
        for (const auto& event : events) {
            if (const auto* status = std::get_if<NativeSharedEngineEvent::Status>(&event.value))
                found.append(status->status);
        }
        return found;
    }
};

} // namespace
