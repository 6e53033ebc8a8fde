#pragma once

#include <QNetworkReply>

#include <optional>

class NativeAnyError;

// What a transport failure means for cloud sync, one table for the upload pass and the failure table. Nine
// meanings count as offline; six of them (no network, host not found, cannot connect, name lookup failed,
// data not allowed, roaming off) say the request never left this computer, so the service cannot have
// received it. A time-out of the client's own (Qt reports it as a cancelled reply) reaches here as
// TimeoutError: offline, but maybe sent. A cancelled request has no meaning here: it is a cancellation.
namespace NativeCloudNetworkFailure {

enum class Meaning {
    notConnectedToInternet,
    networkConnectionLost,
    timedOut,
    cannotFindHost,
    cannotConnectToHost,
    dnsLookupFailed,
    dataNotAllowed,
    internationalRoamingOff,
    secureConnectionFailed,
};

// The meaning of a network error code; none for codes outside the nine (and for a cancelled request).
std::optional<Meaning> meaning(QNetworkReply::NetworkError code);
// The meaning of a transport error (NativeURLError); none for every other error.
std::optional<Meaning> meaning(const NativeAnyError& error);

// Whether a failure with this meaning happened before the request left this computer.
bool neverSent(Meaning meaning);
// A transport failure that never left this computer.
bool isNeverSent(const NativeAnyError& error);
// A transport failure of one of the nine offline meanings.
bool isOffline(const NativeAnyError& error);

} // namespace NativeCloudNetworkFailure
