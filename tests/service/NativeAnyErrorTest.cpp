/*
 * Checks how one error wrapper answers questions about whatever it holds: an API failure gives its
 * status, support code and cloud error, a bare cloud error has no status or support code, and an
 * unknown type is neither a cancellation nor a cloud error. Cancellation is recognised in two
 * forms. A second test checks the texts that cloud errors are shown with.
 */
#include "errors/NativeAPIFailure.h"
#include "errors/NativeAnyError.h"

#include "platform/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct OtherError {};

} // namespace

// Checked at compile time: a constructor open to every type would let a message text through as if
// it were an error, literals included.
static_assert(!std::is_constructible_v<NativeAnyError, QString>, "a text is a name, never an error");
static_assert(!std::is_constructible_v<NativeAnyError, const char (&)[4]>);

TEST(NativeAnyError, classifiesEachFamily)
{
    const NativeAPIFailure conflict{NativeCloudError::conflict(QStringLiteral("Changed elsewhere.")),
                                    QStringLiteral("7K2M9-XQ4TZ"), 409};
    const NativeAnyError failure(conflict);
    EXPECT_FALSE(failure.isCancellation());
    EXPECT_EQ(failure.httpStatus(), 409);
    EXPECT_EQ(failure.supportCode(), QStringLiteral("7K2M9-XQ4TZ"));
    EXPECT_EQ(failure.cloudError(), conflict.error);
    EXPECT_TRUE(failure.isCloudConflict());
    EXPECT_FALSE(failure.isCloudNotFound());

    const NativeAnyError bare(NativeCloudError::notFound(QStringLiteral("Gone.")));
    EXPECT_FALSE(bare.httpStatus());
    EXPECT_FALSE(bare.supportCode());
    EXPECT_TRUE(bare.isCloudNotFound());
    EXPECT_FALSE(bare.isCancellation());

    // An aborted network request counts as a cancellation just like the explicit type; a time-out
    // is a real failure and must not pass as one.
    EXPECT_TRUE(NativeAnyError(NativeCancellationError{}).isCancellation());
    EXPECT_TRUE(NativeAnyError(NativeURLError{QNetworkReply::OperationCanceledError}).isCancellation());
    EXPECT_FALSE(NativeAnyError(NativeURLError{QNetworkReply::TimeoutError}).isCancellation());

    const NativeAnyError other(OtherError{});
    EXPECT_FALSE(other.isCancellation());
    EXPECT_FALSE(other.cloudError());
    EXPECT_FALSE(other.isCloudConflict());
}

TEST(NativeAPIFailure, describesEachCase)
{
    // The description comes from the cloud error alone, so support code and status are left empty.
    const auto text = [](NativeCloudError error) { return NativeAPIFailure{error, {}, {}}.errorDescription(); };

    EXPECT_EQ(text(NativeCloudError::message(QStringLiteral("The folder is full."))),
              QStringLiteral("The folder is full."));
    EXPECT_EQ(text(NativeCloudError::credential(QStringLiteral("Sign in again."))), QStringLiteral("Sign in again."));
    EXPECT_EQ(text(NativeCloudError::invalidResponse()),
              QStringLiteral("Quirewell Cloud returned an invalid response."));
    EXPECT_EQ(text(NativeCloudError::unauthorized()),
              QStringLiteral("Your Quirewell session has expired. Reconnect this computer to continue."));
    EXPECT_EQ(text(NativeCloudError::updateRequired()),
              QStringLiteral("Update Quirewell to open your encrypted scripts."));
}
