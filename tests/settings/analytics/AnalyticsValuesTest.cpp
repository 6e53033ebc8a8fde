// Property values of usage events: durations, members, failure categories and refusal reasons.
#include "crypto/E2EEError.h"
#include "platform/NativeAnalytics.h"
#include "platform/NativePasskeyAuthorizing.h"
#include "errors/NativeAPIFailure.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/NativeEncryptionMigration.h"
#include "reporting/analytics/NativeAnalyticsEnum.h"
#include "service/NativeAnalyticsFailureOf.h"
#include "shared/engine/NativeAnalyticsRefusal.h"
#include "reporting/analytics/NativeCollisionCounter.h"
#include "shared/engine/NativeSharedSyncStatus.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

// Checks the small conversions behind usage events: times to durations, enum cases to member
// texts, errors to failure categories, sync statuses to refusal reasons and lists of ids to a
// collision count. Each test calls the conversion directly with fixed input, with no network and
// no clock. Except for the collision counter, which remembers its last report, the results depend
// on the arguments alone.
TEST(AnalyticsValuesTest, ElapsedRoundsHalfAwayFromZeroAndStaysWithinOneDay)
{
    struct Case {
        double seconds;
        qint64 milliseconds;
    };
    // 1.0005 s is 1000.5 ms and becomes 1001, while 1.0004 s is 1000.4 ms and becomes 1000.
    // Negative times become 0, and 25 hours, or 90,000,000 ms, are cut to the 86,400,000 ms of one
    // day. Infinity gives 0 and not the upper limit, as does a value that is not a number.
    const Case cases[] = {
        {1.0004, 1000},
        {1.0005, 1001},
        {0.0015, 2},
        {-5.0, 0},
        {25.0 * 3600, 86'400'000},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAnalyticsValue::elapsedSeconds(c.seconds), NativeAnalyticsValue::duration(c.milliseconds))
            << c.seconds;

    // A fixed instant, so the result does not hang on when the test runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(NativeAnalyticsValue::elapsed(now.addMSecs(-1500), now), NativeAnalyticsValue::duration(1500));
    // The start lies 5 seconds after the end, as can happen when the clock is set back, and counts
    // as no time at all.
    EXPECT_EQ(NativeAnalyticsValue::elapsed(now.addSecs(5), now), NativeAnalyticsValue::duration(0));
}

TEST(AnalyticsValuesTest, MembersAreTheirExactRawValues)
{
    EXPECT_EQ(NativeAnalyticsValue::of(NativeAnalyticsFailure::updateRequired),
              NativeAnalyticsValue::member(u"update_required"_s));
    EXPECT_EQ(NativeAnalyticsValue::of(NativeAnalyticsSyncOutcome::keptBoth),
              NativeAnalyticsValue::member(u"kept_both"_s));
    // The kind is part of equality, so comparing with a duration also proves that the value is not
    // a count.
    EXPECT_NE(NativeAnalyticsValue::count(5), NativeAnalyticsValue::duration(5));

    // The lookup goes from the raw text to the case and must match it exactly. A different capital
    // or the name used in the code finds nothing.
    EXPECT_EQ(analyticsCase<NativeAnalyticsVoices>(u"on_device"), NativeAnalyticsVoices::onDevice);
    EXPECT_EQ(analyticsCase<NativeAnalyticsVoices>(u"On_device"), std::nullopt);
    EXPECT_EQ(analyticsCase<NativeAnalyticsVoices>(u"onDevice"), std::nullopt);
}

TEST(AnalyticsValuesTest, ErrorsFallIntoTheirFailureCategories)
{
    using F = NativeAnalyticsFailure;
    // Wraps a service error together with its HTTP status, since the category can depend on both.
    // The rows marked bare pass the error without a status.
    const auto failure = [](int status, NativeCloudError error) {
        return NativeAnyError(NativeAPIFailure{std::move(error), std::nullopt, status});
    };
    struct Case {
        const char* name;
        NativeAnyError error;
        F expected;
    };
    // A conflict is a conflict with status 409 but a time-out with 504, so the status can outweigh
    // the error it carries. A plain message says nothing itself, and there the status decides: 413
    // is validation, 410 is expired, and 403 has no category and stays unknown. A time-out and a
    // cancellation are told apart by their network error code. The number 42 stands for an error
    // of a type the mapping does not know.
    const Case cases[] = {
        {"task cancellation", NativeAnyError(NativeCancellationError{}), F::canceled},
        {"request cancelled", NativeAnyError(NativeURLError{QNetworkReply::OperationCanceledError}), F::canceled},
        {"own time-out", NativeAnyError(NativeURLError{QNetworkReply::TimeoutError}), F::timeout},
        {"no network", NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError}), F::network},
        {"passkey unavailable", NativeAnyError(NativePasskeyError(NativePasskeyError::Case::unavailable)),
         F::unsupported},
        {"passkey canceled", NativeAnyError(NativePasskeyError(NativePasskeyError::Case::canceled)), F::canceled},
        {"passkey failed", NativeAnyError(NativePasskeyError(NativePasskeyError::Case::failed)), F::unknown},
        {"envelope", NativeAnyError(E2EEError{E2EEError::Reason::authentication, u"x"_s}), F::wrongKey},
        {"migration read back",
         NativeAnyError(NativeEncryptionMigration::Failure{NativeEncryptionMigration::Failure::Kind::readBack}),
         F::mismatch},
        {"migration kept changing",
         NativeAnyError(NativeEncryptionMigration::Failure{NativeEncryptionMigration::Failure::Kind::keptChanging}),
         F::unknown},
        {"429", failure(429, NativeCloudError::message(u"x"_s)), F::limit},
        {"503", failure(503, NativeCloudError::message(u"x"_s)), F::server},
        {"504 with conflict", failure(504, NativeCloudError::conflict(u"x"_s)), F::timeout},
        {"409 conflict", failure(409, NativeCloudError::conflict(u"x"_s)), F::conflict},
        {"401 unauthorized", failure(401, NativeCloudError::unauthorized()), F::configuration},
        {"413", failure(413, NativeCloudError::message(u"x"_s)), F::validation},
        {"410", failure(410, NativeCloudError::message(u"x"_s)), F::expired},
        {"404 not found", failure(404, NativeCloudError::notFound(u"x"_s)), F::expired},
        {"bare credential", NativeAnyError(NativeCloudError::credential(u"x"_s)), F::storage},
        {"bare update required", NativeAnyError(NativeCloudError::updateRequired()), F::updateRequired},
        {"bare invalid response", NativeAnyError(NativeCloudError::invalidResponse()), F::server},
        {"403 message", failure(403, NativeCloudError::message(u"x"_s)), F::unknown},
        {"unknown type", NativeAnyError(42), F::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAnalyticsFailureOf::from(c.error), c.expected) << c.name;
}

TEST(AnalyticsValuesTest, ARefusalIsReportedOnlyOnTheChangeIntoARefusingStatus)
{
    using S = NativeSharedSyncStatus;
    using R = NativeAnalyticsRefusalReason;
    struct Case {
        // No value in from means there was no earlier status, and no value in to means there is
        // none any more.
        std::optional<S> from, to;
        std::optional<R> reason;
    };
    // Staying in the trash reports nothing, so a repeated status does not count the same refusal
    // twice. A refusing status that comes first, with nothing before it, does count. Going to
    // snapshotUnreadable is a change but has no refusal reason.
    const Case cases[] = {
        {S::saved, S::inTrash, R::scriptInTrash},        {S::inTrash, S::inTrash, std::nullopt},
        {std::nullopt, S::needsUpdate, R::needsUpdate},  {S::tooLarge, S::saved, std::nullopt},
        {S::saved, S::snapshotUnreadable, std::nullopt}, {S::saved, S::removed, R::notAMember},
        {S::saved, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAnalyticsRefusal::move(c.from, c.to), c.reason);
}

TEST(AnalyticsValuesTest, TheCollisionCounterCountsIdsNotInThePreviousReport)
{
    // One counter for all the calls, because each answer depends on the report before it.
    NativeCollisionCounter counter;

    // The first report has nothing to be compared with and counts 0, although both ids are new.
    EXPECT_EQ(counter.record({4, 9}), 0);
    EXPECT_EQ(counter.record({4, 9, 12}), 1);
    EXPECT_EQ(counter.record({12}), 0);
    // Id 4 was in the first two reports but not in the last one, {12}, so it counts as new again.
    // Only the previous report is compared, not everything seen so far.
    EXPECT_EQ(counter.record({4}), 1);
}
