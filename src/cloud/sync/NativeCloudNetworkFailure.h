#pragma once

#include <QNetworkReply>

#include <optional>

// The one table from the network layer's failures to the nine situations in which a cloud script counts
// as offline. Six of them fail before a request leaves this computer, so the service cannot have received
// it. The client reports its own time limits as TimeoutError, never as a cancellation.
namespace NativeCloudNetworkFailure {

enum class Meaning {
    notConnectedToInternet,
    networkConnectionLost,
    timedOut,
    cannotFindHost,
    cannotConnectToHost,
    dnsLookupFailed,
    dataNotAllowed,
    internationalRoamingOff, // no such failure here; kept so the table names all nine
    secureConnectionFailed,
};

// Nothing for a failure that is not one of the nine (a cancellation included).
inline std::optional<Meaning> meaning(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return Meaning::notConnectedToInternet;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return Meaning::networkConnectionLost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Meaning::timedOut;
    case QNetworkReply::HostNotFoundError:
        return Meaning::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return Meaning::cannotConnectToHost;
    case QNetworkReply::ProxyNotFoundError:
        return Meaning::dnsLookupFailed;
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Meaning::dataNotAllowed;
    case QNetworkReply::SslHandshakeFailedError:
        return Meaning::secureConnectionFailed;
    default:
        return std::nullopt;
    }
}

// Whether a failure with this meaning happened before the request left this computer.
inline bool neverSent(Meaning meaning)
{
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

} // namespace NativeCloudNetworkFailure
