/*
 * Builds the settings of the crash-report client from the configured address and the app's
 * identity. dsnIn reads and trims the address, and make turns it into options or, without one,
 * into nothing. Support codes and hang tags are fetched when the before-send hook is called, not
 * when the options are built.
 */
#include "reporting/crash/NativeCrashOptions.h"

#include "platform/QuirewellAppInformation.h"
#include "reporting/support/NativeSupportLog.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "reporting/crash/NativeCrashScrubbing.h"

std::optional<QString> NativeCrashOptions::dsnIn(const QuirewellAppInformation& information)
{
    const std::optional<QString> text = information.text(QString::fromLatin1(dsnKey));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

std::optional<NativeCrashOptions> NativeCrashOptions::make(const std::optional<QString>& dsn,
                                                           const NativeAppInfo& appInfo,
                                                           std::shared_ptr<NativeSupportLog> supportLog,
                                                           HangTags hangTags)
{
    if (!dsn || dsn->isEmpty())
        return std::nullopt;
    NativeCrashOptions options;
    options.dsn = *dsn;
    options.environment = appInfo.environment.text();
    options.releaseName = appInfo.releaseName();
    if (appInfo.build)
        options.dist = QString::number(*appInfo.build);
    // The closure shares ownership of the log, so copies of the options keep it alive. An empty
    // hangTags must be tested before the call, since calling an empty std::function throws.
    options.beforeSend = [log = std::move(supportLog), hangTags = std::move(hangTags)](NativeCrashEvent event) {
        const QList<QString> codes = log ? log->recentSupportCodes(5) : QList<QString>();
        const QMap<QString, QString> tags =
            NativeCrashScrubbing::isAppHang(event) && hangTags ? hangTags() : QMap<QString, QString>();
        return NativeCrashScrubbing::scrub(std::move(event), codes, tags);
    };
    options.beforeBreadcrumb = &NativeCrashScrubbing::scrubBreadcrumb;
    return options;
}
