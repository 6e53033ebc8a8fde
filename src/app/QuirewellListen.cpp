#include "app/QuirewellListen.h"

#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "service/NativeCloudNotifications.h"

QuirewellListen::QuirewellListen(NativeListenAndAnalysisPreferences& preferences)
    : m_preferences(preferences)
{}

void QuirewellListen::followAccount(const NativeCloudAPIClient& client, std::function<std::optional<QString>()> token,
                                    std::function<QDateTime()> now)
{
    auto following = m_preferences.followAccount(NativeListenAndAnalysisAccount::live(client), std::move(token),
                                                 &NativeCloudNotifications::shared(), std::move(now));
    Q_UNUSED(following);
}

void QuirewellListen::observeAccount(NativeAccessController* access)
{
    if (access)
        m_preferences.observe(*access);
}

bool QuirewellListen::isEnabled() const
{
    return m_preferences.isEnabled();
}
