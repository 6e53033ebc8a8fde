#pragma once

#include "app/QuirewellServices.h"

class NativeListenAndAnalysisPreferences;

// The application's Listen-and-Analysis opt-in, as the launch sequence and the menus use it.
class QuirewellListen final : public ListenService {
public:
    explicit QuirewellListen(NativeListenAndAnalysisPreferences& preferences);

    void followAccount(const NativeCloudAPIClient& client, std::function<std::optional<QString>()> token,
                       std::function<QDateTime()> now) override;
    void observeAccount(NativeAccessController* access) override;
    bool isEnabled() const override;

private:
    NativeListenAndAnalysisPreferences& m_preferences;
};
