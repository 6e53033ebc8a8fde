/*
 * Sorts transport errors in two steps: a Qt network code is mapped to a meaning, and the meaning
 * tells whether the request can have left. The questions asked about a whole error go through the
 * same mapping. An error that is no NativeURLError, or whose code is not listed, is therefore
 * neither offline nor never sent.
 */
#include "cloud/service/NativeCloudNetworkFailure.h"

#include "errors/NativeAnyError.h"

namespace NativeCloudNetworkFailure {

std::optional<Meaning> meaning(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::NetworkSessionFailedError:
        return Meaning::notConnectedToInternet;
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Meaning::dataNotAllowed;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return Meaning::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return Meaning::cannotConnectToHost;
    // The connection was up: the request may have reached the service.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionClosedError:
        return Meaning::networkConnectionLost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Meaning::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return Meaning::secureConnectionFailed;
    default:
        return std::nullopt;
    }
}

std::optional<Meaning> meaning(const NativeAnyError& error)
{
    const NativeURLError* url = error.as<NativeURLError>();
    return url ? meaning(url->code) : std::nullopt;
}

bool neverSent(Meaning meaning)
{
    // Without a default, a compiler that warns about unhandled enum values points to a newly added
    // meaning. One that slips through counts as maybe sent.
    switch (meaning) {
    case Meaning::notConnectedToInternet:
    case Meaning::cannotFindHost:
    case Meaning::cannotConnectToHost:
    case Meaning::dnsLookupFailed:
    case Meaning::dataNotAllowed:
    case Meaning::internationalRoamingOff:
        return true;
    case Meaning::networkConnectionLost:
    case Meaning::timedOut:
    case Meaning::secureConnectionFailed:
        return false;
    }
    return false;
}

bool isNeverSent(const NativeAnyError& error)
{
    const std::optional<Meaning> found = meaning(error);
    // HostNotFoundError gives true and TimeoutError false, although isOffline is true for both.
    return found && neverSent(*found);
}

bool isOffline(const NativeAnyError& error)
{
    return meaning(error).has_value();
}

} // namespace NativeCloudNetworkFailure
