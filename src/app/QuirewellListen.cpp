/*
 * Forwards the application's listen and analysis calls to a preferences object that it refers to
 * but does not own.
 */
#include "app/QuirewellListen.h"

#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

QuirewellListen::QuirewellListen(NativeListenAndAnalysisPreferences& preferences, NativeCloudAPIClient::Reports reports)
    : m_preferences(preferences)
    , m_reports(reports)
{}

void QuirewellListen::followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()> now)
{
    // A client is built for each call from the stored reports, whose notifications are also passed
    // on directly.
    const NativeCloudAPIClient client(m_reports);
    auto following = m_preferences.followAccount(NativeListenAndAnalysisAccount::live(client), std::move(token),
                                                 m_reports.notifications, std::move(now));
    Q_UNUSED(following);
}

void QuirewellListen::observeAccount(NativeAccessController* access)
{
    // observe takes a reference, so a null controller is skipped.
    if (access)
        m_preferences.observe(*access);
}

bool QuirewellListen::isEnabled() const
{
    return m_preferences.isEnabled();
}
