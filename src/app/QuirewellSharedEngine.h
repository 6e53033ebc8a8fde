#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <QString>

#include <memory>

class NativeSharedDocumentEngine;
class NativeSharedLocalStore;

// A shared script's document engine as the coordinator's share operations use it: what it opened, its
// flush and the state the let-go of stranded saves reads. Main thread.
class QuirewellSharedEngine final : public CloudSharedEngine {
public:
    QuirewellSharedEngine(std::shared_ptr<NativeSharedDocumentEngine> engine,
                          std::shared_ptr<NativeSharedLocalStore> store, QString documentId);

    const std::shared_ptr<NativeSharedDocumentEngine>& engine() const { return m_engine; }

    QCoro::Task<std::expected<std::optional<Opened>, NativeAnyError>> opened() override;
    QCoro::Task<void> flush() override;
    // Batches waiting count those in the store's outbox and those only in memory; an outbox that can't
    // be read counts as one waiting, so nothing is let go on a guess.
    QCoro::Task<Health> health() override;

private:
    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
    std::shared_ptr<NativeSharedLocalStore> m_store;
    QString m_documentId;
};
