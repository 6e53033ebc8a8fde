#pragma once

#include "app/QuirewellServices.h"

// The application's Listen-and-Analysis opt-in, as the launch sequence and the menus use it.
class QuirewellListen final : public ListenService {
public:
    static QuirewellListen& shared();

    void followAccount(const NativeCloudAPIClient& client, std::function<std::optional<QString>()> token,
                       std::function<QDateTime()> now) override;
    void observeAccount(NativeAccessController* access) override;
    bool isEnabled() const override;
};
