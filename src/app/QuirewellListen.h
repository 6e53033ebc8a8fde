#pragma once

#include "app/QuirewellServices.h"

class NativeListenAndAnalysisPreferences;
class NativeSupportLog;

// The application's Listen-and-Analysis opt-in, as the launch sequence and the menus use it.
class QuirewellListen final : public ListenService {
public:
    // Its service client keeps its failures in `supportLog` (optional, outlives it).
    QuirewellListen(NativeListenAndAnalysisPreferences& preferences, NativeSupportLog* supportLog);

    void followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()> now) override;
    void observeAccount(NativeAccessController* access) override;
    bool isEnabled() const override;

private:
    NativeListenAndAnalysisPreferences& m_preferences;
    NativeSupportLog* m_supportLog;
};
