/*
 * Chooses the service address and pairs it with the shared support log.
 */
#include "app/NativeCloudAPIClient.h"

#include "app/NativeSupportLog.h"

#include <QString>

QUrl NativeCloudAPIClient::productionBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.quirewellapp.com"));
    return url;
}

QUrl NativeCloudAPIClient::defaultBaseURL()
{
    const QString configured = qEnvironmentVariable("QUIREWELL_API_URL");
    if (!configured.isEmpty()) {
        // Text that strict parsing rejects is passed over without an error, and the production
        // root is used as for an unset variable.
        const QUrl url(configured, QUrl::StrictMode);
        if (url.isValid())
            return url;
    }
    return productionBaseURL();
}

NativeCloudAPIClient NativeCloudAPIClient::makeDefault()
{
    return {defaultBaseURL(), &NativeSupportLog::shared()};
}
