/*
 * Reports an asked-for update check before starting it; a missing analytics object drops only the
 * event, not the check.
 */
#include "app/QuirewellServices.h"

void checkForUpdatesAsked(UpdateService* updates, NativeAnalytics* analytics)
{
    if (!updates || !updates->canCheckForUpdates())
        return;
    if (analytics)
        analytics->capture(QStringLiteral("update_check_started"),
                           {{QStringLiteral("source"), NativeAnalyticsValue::member(QStringLiteral("app_menu"))}});
    updates->checkForUpdates();
}
