/*
 * Checks how Qt's transport errors are sorted into meanings, and which of them prove that a
 * request never left. The first test runs a table through the three questions asked of an error,
 * and the second counts over the whole enumeration. The distinction matters for a save: after a
 * lost connection or a timeout the service may already have it.
 */
#include "cloud/service/NativeCloudNetworkFailure.h"

#include "errors/NativeAnyError.h"

#include <gtest/gtest.h>

using Meaning = NativeCloudNetworkFailure::Meaning;

namespace {

// One expected row. An empty meaning also stands for "not offline", so a cancelled request or too
// many redirects must not pass for a missing connection.
struct FailureCase {
    QNetworkReply::NetworkError code;
    std::optional<Meaning> meaning;
    bool neverSent;
};

} // namespace

TEST(NativeCloudNetworkFailureTest, eachTransportFailureHasOneMeaning)
{
    const std::vector<FailureCase> cases{
        {QNetworkReply::NetworkSessionFailedError, Meaning::notConnectedToInternet, true},
        {QNetworkReply::HostNotFoundError, Meaning::cannotFindHost, true},
        {QNetworkReply::ProxyNotFoundError, Meaning::cannotFindHost, true},
        {QNetworkReply::ConnectionRefusedError, Meaning::cannotConnectToHost, true},
        {QNetworkReply::ProxyConnectionRefusedError, Meaning::cannotConnectToHost, true},
        {QNetworkReply::BackgroundRequestNotAllowedError, Meaning::dataNotAllowed, true},
        {QNetworkReply::RemoteHostClosedError, Meaning::networkConnectionLost, false},
        {QNetworkReply::TemporaryNetworkFailureError, Meaning::networkConnectionLost, false},
        {QNetworkReply::ProxyConnectionClosedError, Meaning::networkConnectionLost, false},
        {QNetworkReply::TimeoutError, Meaning::timedOut, false},
        {QNetworkReply::ProxyTimeoutError, Meaning::timedOut, false},
        {QNetworkReply::SslHandshakeFailedError, Meaning::secureConnectionFailed, false},
        {QNetworkReply::OperationCanceledError, std::nullopt, false},
        {QNetworkReply::TooManyRedirectsError, std::nullopt, false},
        {QNetworkReply::UnknownNetworkError, std::nullopt, false},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(int(row.code));
        const NativeAnyError error(NativeURLError{row.code});

        EXPECT_EQ(NativeCloudNetworkFailure::meaning(row.code), row.meaning);
        EXPECT_EQ(NativeCloudNetworkFailure::isOffline(error), row.meaning.has_value());
        EXPECT_EQ(NativeCloudNetworkFailure::isNeverSent(error), row.neverSent);
    }
}

TEST(NativeCloudNetworkFailureTest, sixOfTheNineMeaningsWereNeverSent)
{
    int neverSent = 0;
    // Relies on the meanings being numbered from 0 without gaps, with secureConnectionFailed last;
    // a meaning added after it would go uncounted. The table above reaches four never-sent
    // meanings, so the other two of the six are covered by this count alone.
    for (int meaning = 0; meaning <= int(Meaning::secureConnectionFailed); ++meaning)
        neverSent += NativeCloudNetworkFailure::neverSent(Meaning(meaning)) ? 1 : 0;

    EXPECT_EQ(neverSent, 6);
    EXPECT_FALSE(NativeCloudNetworkFailure::isOffline(NativeAnyError(NativeCancellationError{})));
    EXPECT_FALSE(NativeCloudNetworkFailure::isOffline(NativeAnyError(NativeCloudError::invalidResponse())));
}
