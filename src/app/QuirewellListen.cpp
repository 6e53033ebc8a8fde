#include "app/QuirewellListen.h"

#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudNotifications.h"

QuirewellListen::QuirewellListen(NativeListenAndAnalysisPreferences& preferences, NativeSupportLog* supportLog)
    : m_preferences(preferences)
    , m_supportLog(supportLog)
{}

void QuirewellListen::followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()> now)
{
    const NativeCloudAPIClient client(m_supportLog);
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
