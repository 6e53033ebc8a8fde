#include "app/QuirewellListen.h"

#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "service/NativeCloudNotifications.h"

QuirewellListen& QuirewellListen::shared()
{
    static QuirewellListen instance;
    return instance;
}

void QuirewellListen::followAccount(const NativeCloudAPIClient& client, std::function<std::optional<QString>()> token,
                                    std::function<QDateTime()> now)
{
    auto following = NativeListenAndAnalysisPreferences::shared().followAccount(
        NativeListenAndAnalysisAccount::live(client), std::move(token), &NativeCloudNotifications::shared(),
        std::move(now));
    Q_UNUSED(following);
}

void QuirewellListen::observeAccount(NativeAccessController* access)
{
    if (access)
        NativeListenAndAnalysisPreferences::shared().observe(*access);
}

bool QuirewellListen::isEnabled() const
{
    return NativeListenAndAnalysisPreferences::shared().isEnabled();
}
