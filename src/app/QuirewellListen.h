#pragma once

#include "app/QuirewellServices.h"
#include "service/NativeCloudAPIClient.h"

class NativeListenAndAnalysisPreferences;

// The application's Listen-and-Analysis opt-in, as the launch sequence and the menus use it.
class QuirewellListen final : public ListenService {
public:
    // Its service client reports to `reports`, whose notifications the opt-in follows too (each optional,
    // outlives it).
    QuirewellListen(NativeListenAndAnalysisPreferences& preferences, NativeCloudAPIClient::Reports reports);

    void followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()> now) override;
    void observeAccount(NativeAccessController* access) override;
    bool isEnabled() const override;

private:
    NativeListenAndAnalysisPreferences& m_preferences;
    NativeCloudAPIClient::Reports m_reports;
};
