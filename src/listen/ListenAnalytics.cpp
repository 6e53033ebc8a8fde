#include "listen/ListenAnalytics.h"

#include "listen/speech/NativeSpeechRenderer.h"

#include "platform/NativeAnalytics.h"
#include "service/NativeAnyError.h"

using namespace Qt::StringLiterals;

namespace ListenAnalytics {

QString failureKind(const NativeAnyError& error)
{
    if (error.isCancellation())
        return u"canceled"_s;
    if (const auto* transport = error.as<NativeURLError>())
        return transport->code == QNetworkReply::TimeoutError ? u"timeout"_s : u"network"_s;
    if (error.as<NativeSpeechRenderer::RenderError>())
        return u"unsupported"_s;
    if (const std::optional<NativeCloudError> cloud = error.cloudError()) {
        switch (cloud->kind()) {
        case NativeCloudError::Kind::unauthorized:
        case NativeCloudError::Kind::credential:
            return u"expired"_s;
        case NativeCloudError::Kind::updateRequired:
            return u"update_required"_s;
        case NativeCloudError::Kind::listenAndAnalysisOff:
        case NativeCloudError::Kind::listenAndAnalysisOffShared:
            return u"configuration"_s;
        case NativeCloudError::Kind::conflict:
            return u"conflict"_s;
        case NativeCloudError::Kind::message:
        case NativeCloudError::Kind::notFound:
        case NativeCloudError::Kind::invalidResponse:
            return u"server"_s;
        }
    }
    return u"unknown"_s;
}

QString voices(bool studio)
{
    return studio ? u"studio"_s : u"on_device"_s;
}

void listenFailed(NativeAnalytics* analytics, const NativeAnyError& error, bool studio)
{
    if (!analytics)
        return;
    analytics->capture(u"listen_failed"_s, {{u"failure"_s, NativeAnalyticsValue::member(failureKind(error))},
                                            {u"voices"_s, NativeAnalyticsValue::member(voices(studio))}});
}

void listenStarted(NativeAnalytics* analytics, bool studio)
{
    if (!analytics)
        return;
    analytics->capture(u"listen_started"_s, {{u"voices"_s, NativeAnalyticsValue::member(voices(studio))}});
}

} // namespace ListenAnalytics
