#pragma once

#include "cloud/sharing/CloudSharingServices.h"

// The stranded-draft import of the shared script model over a shared session's engine, for the
// coordinator's take-in of saves left behind when a private script became shared. Main thread; the
// engine's document is read and written only on its own thread.
class QuirewellStrandedDrafts final : public CloudStrandedDrafts {
public:
    QCoro::Task<std::expected<CloudStrandedImport, NativeAnyError>>
    importDraft(QuirewellDocumentModel draft, std::optional<QuirewellDocumentModel> base,
                std::shared_ptr<CloudSharedEngine> engine) override;
    QCoro::Task<std::expected<bool, NativeAnyError>>
    unimportedChanges(std::shared_ptr<CloudSharedEngine> engine, QuirewellDocumentModel draft,
                      std::optional<QuirewellDocumentModel> base) override;
};
