// Usage events against the reference service: nothing leaves without consent, and what leaves is exactly
// the schema's.
#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAnalyticsBatchClient.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "support/ReferenceService.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using V = NativeAnalyticsValue;

namespace {

// Sends usage events over HTTP from the real batch client to a local reference service, then reads
// back the batches the service received. The fixture builds a capture whose factory also notes a
// pointer to the client, so a test can flush the queue and look at it directly. That pointer is
// null until configure creates a client, and it may be used only while the capture is alive. A
// test has to flush before it reads the batches.
class AnalyticsConsentServiceTest : public ::testing::Test {
protected:
    // The information resource naming the reference service, as tests pass it.
    QuirewellAppInformation information(bool withToken)
    {
        JSONObject entries{{u"QuirewellAnalyticsHost"_s, JSONValue(m_service.baseUrl().toString() + u"/analytics"_s)},
                           {u"CFBundleShortVersionString"_s, JSONValue(u"1.4.0"_s)},
                           {u"CFBundleVersion"_s, JSONValue(u"212"_s)}};
        if (withToken)
            entries.insert(u"QuirewellAnalyticsProjectToken"_s, JSONValue(u"project-token"_s));
        return QuirewellAppInformation(entries);
    }

    NativeAnalyticsCapture make()
    {
        return NativeAnalyticsCapture([] { return NativeAppInfo(); },
                                      [this] {
                                          auto client = std::make_unique<NativeAnalyticsBatchClient>();
                                          // Taken before ownership moves to the capture. The
                                          // pointer owns nothing.
                                          m_client = client.get();
                                          return client;
                                      });
    }

    void recordALaunch(NativeAnalyticsCapture& analytics)
    {
        analytics.capture(u"app_opened"_s, {});
        analytics.capture(u"editor_opened"_s, {{u"source"_s, V::member(u"local"_s)}});
        analytics.capture(u"export_completed"_s, {{u"format"_s, V::member(u"pdf"_s)}});
    }

    // Posts what waits and waits for the post to end.
    void flush()
    {
        // A fatal check here leaves only this helper; the test that called it goes on.
        ASSERT_NE(m_client, nullptr);
        // The spy has to exist before the flush, which may finish before it returns.
        QSignalSpy finished(m_client, &NativeAnalyticsBatchClient::finished);
        m_client->flush();
        // Waiting catches only signals still to come, so after a finish that has already been
        // recorded it would run out its ten seconds and fail. The signal is expected even when
        // nothing is waiting to be posted.
        if (finished.isEmpty())
            ASSERT_TRUE(finished.wait(10'000));
    }

    QJsonArray batches() { return m_service.telemetry().value(u"analyticsBatches"_s).toArray(); }

    ReferenceService m_service;
    NativeAnalyticsBatchClient* m_client = nullptr;
};

} // namespace

TEST_F(AnalyticsConsentServiceTest, NothingIsPostedUntilConsentAndThenExactlyTheSchemasProperties)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(true), false);

    recordALaunch(analytics);
    flush();
    EXPECT_EQ(batches().size(), 0);
    // The queue is empty as well, so events from before consent are dropped and not held back for
    // later.
    EXPECT_EQ(m_client->queued(), 0);

    analytics.setConsent(true);
    recordALaunch(analytics);
    flush();
    const QJsonArray posted = batches();
    // The three events share one batch. Six would mean that the launch recorded before consent had
    // been sent after all.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0][u"api_key"_s].toString(), u"project-token"_s);
    const QJsonArray events = posted[0][u"batch"_s].toArray();
    ASSERT_EQ(events.size(), 3);
    // A JSON object lists its keys in sorted order, so the expected names are alphabetical. No
    // version or build appears, since the capture gets an empty NativeAppInfo and does not take
    // them from the information passed to configure.
    const QStringList common{u"app_environment"_s, u"distinct_id"_s, u"surface"_s};
    EXPECT_EQ(events[0][u"event"_s].toString(), u"app_opened"_s);
    EXPECT_EQ(events[0][u"properties"_s].toObject().keys(), common);
    EXPECT_EQ(events[1][u"properties"_s].toObject().keys(),
              (QStringList{u"app_environment"_s, u"distinct_id"_s, u"source"_s, u"surface"_s}));
    EXPECT_EQ(events[2][u"properties"_s][u"format"_s].toString(), u"pdf"_s);

    analytics.setConsent(false);
    recordALaunch(analytics);
    flush();
    // Still the one batch from before, so nothing was added once consent was withdrawn.
    EXPECT_EQ(batches().size(), 1);
}

TEST_F(AnalyticsConsentServiceTest, WithoutAProjectTokenNothingIsEverPosted)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(false), true);

    analytics.setConsent(true);
    recordALaunch(analytics);

    // The factory never ran, which is why this test does not call flush: it would fail on the null
    // pointer.
    EXPECT_EQ(m_client, nullptr);
    EXPECT_EQ(batches().size(), 0);
}

TEST_F(AnalyticsConsentServiceTest, AtMostAHundredEventsWaitAndTheUserIdFollowsIdentifyAndReset)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(true), true);

    analytics.identify(u"user-7"_s);
    // Calls the client itself, past the schema check, to fill its queue: of 130 events 100 stay.
    for (int i = 0; i < 130; ++i)
        m_client->capture(u"app_opened"_s, {{u"surface"_s, u"macos_native"_s}});
    EXPECT_EQ(m_client->queued(), 100);
    // One post need not empty the queue, so it repeats until nothing waits and no post is under
    // way.
    while (m_client->queued() > 0 || m_client->isPosting())
        flush();
    // The user id is cleared only after the posting, so the events below can be expected to carry
    // user-7.
    analytics.reset();

    const QJsonArray posted = batches();
    int events = 0;
    for (const QJsonValue& batch : posted) {
        for (const QJsonValue& event : batch[u"batch"_s].toArray()) {
            EXPECT_EQ(event[u"properties"_s][u"distinct_id"_s].toString(), u"user-7"_s);
            ++events;
        }
    }
    EXPECT_EQ(events, 100);
    EXPECT_NE(m_client->distinctId(), u"user-7"_s);
}

TEST(AnalyticsBatchClientTest, OnlyHttpsOrLoopbackHostsAreSentTo)
{
    struct Case {
        const char* host;
        bool allowed;
    };
    // Any host will do over https, plain http is accepted for loopback only, and a loopback host
    // does not help another scheme such as ftp.
    const Case cases[] = {{"https://events.example", true}, {"http://127.0.0.1:4000", true},
                          {"http://localhost:1", true},     {"http://[::1]:5", true},
                          {"http://events.example", false}, {"", false},
                          {"ftp://127.0.0.1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(NativeAnalyticsBatchClient::isAllowedHost(QUrl(QString::fromLatin1(c.host))), c.allowed) << c.host;
}
