/*
 * Checks the two halves of a collaboration call that need no network: turning whatever error came
 * up on the way into a shared sync error, and building the request from a client, an encoded path,
 * a method and a token. Errors are compared after translation, and requests by URL, headers,
 * timeout and body. Nothing is sent.
 */
#include "service/NativeCollaborationCall.h"

#include "errors/NativeAPIFailure.h"

#include "platform/JsonError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Error = NativeSharedSyncError;

namespace {

// Gives nullopt when the translated error is not a shared sync error, so a row of the table cannot
// match by accident if its error was passed through untouched.
std::optional<Error> mapped(NativeAnyError error)
{
    const NativeAnyError result = NativeCollaborationCall::sharedError(std::move(error));
    const Error* sync = result.as<Error>();
    return sync ? std::optional<Error>(*sync) : std::nullopt;
}

} // namespace

TEST(NativeCollaborationCall, sharedErrorTranslatesWhatFailsOnTheWay)
{
    // Cloud errors are translated by kind, also when wrapped in an API failure; a free message has
    // no counterpart and becomes an invalid response. Network failures become offline, and an
    // error that is already shared keeps its value, here 3.
    const std::pair<NativeAnyError, std::optional<Error>> cases[] = {
        {NativeCloudError::unauthorized(), Error::signedOut()},
        {NativeCloudError::updateRequired(), Error::updateRequired()},
        {NativeAPIFailure{NativeCloudError::updateRequired(), u"ABCDE-FGHJK"_s, 426}, Error::updateRequired()},
        {NativeCloudError::invalidResponse(), Error::invalidResponse()},
        {NativeCloudError::message(u"x"_s), Error::invalidResponse()},
        {NativeURLError{QNetworkReply::TimeoutError}, Error::offline()},
        {NativeURLError{QNetworkReply::HostNotFoundError}, Error::offline()},
        {NativeURLError{QNetworkReply::RemoteHostClosedError}, Error::offline()},
        {Error::rateLimited(3), Error::rateLimited(3)},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(mapped(error), expected) << error.type().name();
}

TEST(NativeCollaborationCall, cancellationsAndOtherErrorsPassUnchanged)
{
    const NativeAnyError cancelled = NativeCollaborationCall::sharedError(NativeCancellationError{});
    // A cancelled transfer is also a URL error, yet it must not turn into offline like a timeout
    // does, or a deliberate stop would look like a lost connection.
    const NativeAnyError aborted =
        NativeCollaborationCall::sharedError(NativeURLError{QNetworkReply::OperationCanceledError});
    const NativeAnyError other =
        NativeCollaborationCall::sharedError(NativeAnyError(JsonError::writing(JsonError::Code::NonFiniteNumber)));

    EXPECT_TRUE(cancelled.as<NativeCancellationError>());
    ASSERT_TRUE(aborted.as<NativeURLError>());
    EXPECT_EQ(aborted.as<NativeURLError>()->code, QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(other.as<JsonError>());
}

TEST(NativeCollaborationCall, requestCarriesTokenNoStoreTimeAndCompactBody)
{
    const NativeCloudAPIClient client(QUrl(u"https://api.example.test/base/"_s), nullptr, {});

    const auto get = NativeCollaborationCall::request(client, u"/api/shared-documents/a%2Fb"_s, "GET", u"t0k"_s);
    const auto put =
        NativeCollaborationCall::request(client, u"/api/x"_s, "PUT", u"t0k"_s, NativeCollaborationCall::longTimeoutMs,
                                         JSONObject{{u"b"_s, true}, {u"a"_s, JSONArray{}}});
    // The path builder gives nullopt for an id it refuses; passing that on yields an error instead
    // of a request.
    const auto refused = NativeCollaborationCall::request(client, std::nullopt, "DELETE", u"t0k"_s);

    ASSERT_TRUE(get && put);
    // The path starts with a slash, so it replaces the client's /base/ instead of being appended.
    // The %2F has to survive, since a decoded slash would split the id into two segments.
    EXPECT_EQ(get->url.toString(QUrl::FullyEncoded), u"https://api.example.test/api/shared-documents/a%2Fb"_s);
    EXPECT_EQ(get->value("Authorization"), QByteArray("Bearer t0k"));
    EXPECT_EQ(get->value("Cache-Control"), QByteArray("no-store"));
    EXPECT_EQ(get->value("Content-Type"), std::nullopt);
    EXPECT_EQ(get->timeoutMs, 15'000);
    EXPECT_TRUE(get->body.isEmpty());
    EXPECT_EQ(put->timeoutMs, 60'000);
    EXPECT_EQ(put->value("Content-Type"), QByteArray("application/json"));
    // The keys went in as b, a and come out sorted and without spaces.
    EXPECT_EQ(put->body, QByteArray(R"({"a":[],"b":true})"));
    // What the path encoding left alone or escaped reaches the wire as it is.
    const QString odd = u"/api/shared-documents/!$&'()*+,;=:@%3F%23%25%2F%20caf%C3%A9"_s;
    EXPECT_EQ(NativeCollaborationCall::request(client, odd, "GET", u"t"_s)->url.path(QUrl::FullyEncoded), odd);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as<Error>() ? std::optional(*refused.error().as<Error>()) : std::nullopt,
              Error::invalidRequest());
}
