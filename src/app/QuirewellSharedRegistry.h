#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <memory>

class NativeSharedEngines;

// The application's registry of shared sessions as the coordinator's share operations use it: opening a
// session, binding a window to one, and finding a window's session. Main thread.
class QuirewellSharedRegistry final : public CloudSharedSessions {
public:
    explicit QuirewellSharedRegistry(std::shared_ptr<NativeSharedEngines> registry);

    QCoro::Task<std::shared_ptr<CloudSharedSession>> open(NativeSharedLibraryRow row, QString userId) override;
    void becomeShared(ScreenplayDocument& document, std::shared_ptr<CloudSharedSession> session,
                      const NativeSharedLibraryRow& row, std::optional<CloudSharedEngine::Opened> opened) override;
    std::shared_ptr<CloudSharedSession> sessionOf(const ScreenplayDocument& document) const override;

private:
    std::shared_ptr<NativeSharedEngines> m_registry;
};
