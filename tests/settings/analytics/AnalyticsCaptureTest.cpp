// The capture point: consent, configuration, the common properties and the schema, in front of the client.
#include "platform/Defaults.h"
#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "reporting/analytics/NativeAnalyticsClient.h"
#include "reporting/analytics/NativeAnalyticsEvents.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using V = NativeAnalyticsValue;

namespace {

// Runs the analytics capture against a client that only writes down what it is told, so a test can
// read which calls got through and in what order. The fixture owns that record and the capture
// owns the client, which is created through a factory. Two tests skip the client and pass a plain
// function that receives each accepted event. The last test leaves the capture aside and follows
// the stored consent across two openings of one ini file.
struct Calls {
    QStringList log;
    QList<NativeAnalyticsClient::Configuration> setups;
    QList<std::pair<QString, QVariantMap>> events;
};

class RecordingClient final : public NativeAnalyticsClient {
public:
    explicit RecordingClient(Calls& calls)
        : m_calls(calls)
    {}
    // Keeps the configuration for field checks and adds a log entry for order checks, as two
    // expressions joined by a comma.
    void setup(const Configuration& c) override { m_calls.setups.append(c), m_calls.log.append(u"setup"_s); }
    void optIn() override { m_calls.log.append(u"optIn"_s); }
    void optOut() override { m_calls.log.append(u"optOut"_s); }
    void reset() override { m_calls.log.append(u"reset"_s); }
    void identify(const QString& id) override { m_calls.log.append(u"identify "_s + id); }
    void capture(const QString& event, const QVariantMap& properties) override
    {
        // The log takes the name alone, so order checks stay short, while the properties go into
        // the separate list.
        m_calls.log.append(u"capture "_s + event);
        m_calls.events.append({event, properties});
    }

private:
    // A reference, because the client belongs to the capture and the test still has to read the
    // record. The record must therefore outlive the client.
    Calls& m_calls;
};

NativeAppInfo appInfo(const char* json)
{
    return NativeAppInfo(QuirewellAppInformation::read(QByteArray(json)).value());
}

QuirewellAppInformation information(const char* json)
{
    return QuirewellAppInformation::read(QByteArray(json)).value();
}

class AnalyticsCaptureTest : public ::testing::Test {
protected:
    // The default information has an environment, a version and a build that all fit the schema,
    // so an event carries the full set of common properties unless a test passes something else.
    NativeAnalyticsCapture make(const char* info = R"({"QuirewellAppEnvironment":"production",
        "CFBundleShortVersionString":"1.4.0","CFBundleVersion":"212"})")
    {
        const NativeAppInfo given = appInfo(info);
        // The information is captured by value because the function is called after make has
        // returned, when the local variable is gone. The factory captures the fixture instead, so
        // that each client writes to the same record.
        return NativeAnalyticsCapture([given] { return given; },
                                      [this] { return std::make_unique<RecordingClient>(m_calls); });
    }
    Calls m_calls;
};

} // namespace

TEST_F(AnalyticsCaptureTest, WithoutConsentTheClientIsSetUpOptedOutAndNothingIsSent)
{
    NativeAnalyticsCapture analytics = make();

    // The second argument is the consent at start. Without it the client is still set up, but
    // opted out.
    analytics.configure(information(R"({"QuirewellAnalyticsProjectToken":"tok"})"), false);
    analytics.capture(u"app_opened"_s, {});

    // Fatal, because the checks below index the first setup.
    ASSERT_EQ(m_calls.setups.size(), 1);
    EXPECT_TRUE(m_calls.setups[0].optOut);
    EXPECT_EQ(m_calls.setups[0].maxQueueSize, 100);
    EXPECT_EQ(m_calls.setups[0].host, u"https://events.quirewell.app"_s);
    EXPECT_TRUE(m_calls.events.isEmpty());
}

TEST_F(AnalyticsCaptureTest, TheHostIsTakenAsWrittenWhenItIsAText)
{
    struct Case {
        const char* info;
        QString host;
    };
    // A host that is a number, such as 3, is not a text and gives way to the default host. A host
    // that is a text reaches the client unchanged.
    const Case cases[] = {
        {R"({"QuirewellAnalyticsProjectToken":"t","QuirewellAnalyticsHost":3})", u"https://events.quirewell.app"_s},
        {R"({"QuirewellAnalyticsProjectToken":"t","QuirewellAnalyticsHost":""})", u""_s},
        {R"({"QuirewellAnalyticsProjectToken":"t","QuirewellAnalyticsHost":"http://127.0.0.1:9"})",
         u"http://127.0.0.1:9"_s},
    };
    for (const Case& c : cases) {
        // The rows share one fixture, so the record is emptied before each; otherwise the second
        // row would find two setups.
        m_calls = {};
        NativeAnalyticsCapture analytics = make();
        analytics.configure(information(c.info), true);
        ASSERT_EQ(m_calls.setups.size(), 1);
        EXPECT_EQ(m_calls.setups[0].host, c.host) << c.info;
        EXPECT_FALSE(m_calls.setups[0].optOut);
    }
}

TEST_F(AnalyticsCaptureTest, ConsentCallsOptInOrOptOutThenResetEveryTime)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(R"({"QuirewellAnalyticsProjectToken":"tok"})"), false);

    // Repeating the same consent is passed on again: two calls with true give two optIn entries.
    // Withdrawing it gives optOut first and reset second, and the list comparison holds that
    // order.
    analytics.setConsent(true);
    analytics.setConsent(true);
    analytics.setConsent(false);

    EXPECT_EQ(m_calls.log, (QStringList{u"setup"_s, u"optIn"_s, u"optIn"_s, u"optOut"_s, u"reset"_s}));
}

TEST_F(AnalyticsCaptureTest, WithoutAProjectTokenNothingEverReachesAClient)
{
    // A missing token and a token of the wrong type, such as the number 5, count alike as having
    // none.
    for (const char* info :
         {"{}", R"({"QuirewellAnalyticsProjectToken":""})", R"({"QuirewellAnalyticsProjectToken":5})"}) {
        m_calls = {};
        NativeAnalyticsCapture analytics = make();
        analytics.configure(information(info), true);
        analytics.setConsent(true);
        analytics.capture(u"app_opened"_s, {});
        analytics.identify(u"user"_s);
        analytics.reset();
        EXPECT_TRUE(m_calls.log.isEmpty()) << info;
        // The consent is remembered even though no client was set up, so being configured and
        // having consent are separate states.
        EXPECT_TRUE(analytics.consent());
        EXPECT_FALSE(analytics.isConfigured());
    }
}

TEST_F(AnalyticsCaptureTest, IdentifyNeedsConsentAnIdAndIsNotRepeatedLater)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(R"({"QuirewellAnalyticsProjectToken":"tok"})"), false);

    // Comes before consent and is dropped for good: the expected log shows no identify for user-1
    // after optIn, so nothing was kept to be sent later.
    analytics.identify(u"user-1"_s);
    analytics.setConsent(true);
    analytics.identify(u""_s);
    analytics.identify(u"user-2"_s);
    analytics.reset();

    EXPECT_EQ(m_calls.log, (QStringList{u"setup"_s, u"optIn"_s, u"identify user-2"_s, u"reset"_s}));
}

TEST_F(AnalyticsCaptureTest, AnEventGetsTheCommonPropertiesAndExactlyItsOwn)
{
    NativeAnalyticsCapture analytics = make();
    analytics.configure(information(R"({"QuirewellAnalyticsProjectToken":"tok"})"), true);

    // The caller passes a surface of its own to show that the common one wins: web goes in and
    // macos_native comes out.
    analytics.capture(u"editor_opened"_s, {{u"source"_s, V::member(u"local"_s)}, {u"surface"_s, V::member(u"web"_s)}});

    ASSERT_EQ(m_calls.events.size(), 1);
    // Comparing the whole map also catches a property too many. The build is given as the text 212
    // and arrives as a number.
    EXPECT_EQ(m_calls.events[0].second,
              (QVariantMap{{u"source"_s, u"local"_s},
                           {u"surface"_s, u"macos_native"_s},
                           {u"app_environment"_s, u"production"_s},
                           {u"client_version"_s, u"1.4.0"_s},
                           {u"client_build"_s, qint64(212)}}));
}

TEST(AnalyticsCaptureCommonTest, CommonPropertiesThatDoNotFitAreLeftOut)
{
    struct Case {
        const char* info;
        QVariantMap expected;
    };
    // Each common property is judged alone and the event still goes out without those that fail.
    // Version 1.4 has two groups instead of three, build 1000001 is one above the limit and build
    // -1 is below zero, so all three are left out, while build 0 stays. An environment that is
    // missing or reads staging is reported as development.
    const Case cases[] = {
        {R"({"CFBundleShortVersionString":"1.4","CFBundleVersion":"1000001"})",
         {{u"surface"_s, u"macos_native"_s}, {u"app_environment"_s, u"development"_s}}},
        {R"({"QuirewellAppEnvironment":"staging","CFBundleVersion":"-1"})",
         {{u"surface"_s, u"macos_native"_s}, {u"app_environment"_s, u"development"_s}}},
        {R"({"QuirewellAppEnvironment":"production","CFBundleShortVersionString":"1.2.3","CFBundleVersion":"0"})",
         {{u"surface"_s, u"macos_native"_s},
          {u"app_environment"_s, u"production"_s},
          {u"client_version"_s, u"1.2.3"_s},
          {u"client_build"_s, qint64(0)}}},
    };
    for (const Case& c : cases) {
        QList<QVariantMap> sent;
        // This constructor takes the information, the consent and a receiving function, so neither
        // configure nor a client is involved.
        NativeAnalyticsCapture analytics(appInfo(c.info), true,
                                         [&](const QString&, const QVariantMap& p) { sent.append(p); });
        analytics.capture(u"app_opened"_s, {});
        ASSERT_EQ(sent.size(), 1) << c.info;
        EXPECT_EQ(sent[0], c.expected) << c.info;
    }
}

TEST(AnalyticsCaptureCommonTest, EventsTheSchemaRefusesAreDroppedSilently)
{
    QStringList sent;
    NativeAnalyticsCapture analytics(NativeAppInfo(), true,
                                     [&](const QString& e, const QVariantMap&) { sent.append(e); });

    analytics.capture(u"made_up"_s, {});
    analytics.capture(u"app_opened"_s, {{u"access_mode"_s, V::member(u"editing"_s)}});
    // The two calls differ only in their last number. 2,000,000 is above the limit of 1,000,000
    // for a count, so this event is dropped, and the same event with 2 goes through.
    NativeAnalyticsEvents::encryptionOlderScriptsFailed(analytics, NativeAnalyticsFailure::server, 1, 2'000'000);
    NativeAnalyticsEvents::encryptionOlderScriptsFailed(analytics, NativeAnalyticsFailure::server, 1, 2);
    NativeAnalyticsEvents::sharedScriptOpened(analytics, NativeAnalyticsSharedAccess::read,
                                              NativeAnalyticsMemberRole::root);

    // One encryption_older_scripts_failed, not two, shows that the call with the large count was
    // dropped whole and not sent with a trimmed number.
    EXPECT_EQ(sent, (QStringList{u"encryption_older_scripts_failed"_s, u"shared_script_opened"_s}));
}

TEST(AnalyticsPreferencesTest, ConsentIsOffUntilGivenAndSurvivesARestart)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(u"defaults.ini"_s);
    // Both preference objects report into this one list, so it shows the calls across the restart
    // in order.
    QList<bool> given;
    {
        // The inner scope ends the first Defaults before the second opens the file, as a restart
        // would.
        Defaults defaults(ini);
        NativeAnalyticsPreferences preferences(defaults, [&](bool c) { given.append(c); });
        EXPECT_FALSE(preferences.isEnabled());
        preferences.setEnabled(true);
        preferences.setEnabled(true);
        defaults.sync();
    }
    Defaults defaults(ini);
    NativeAnalyticsPreferences reread(defaults, [&](bool c) { given.append(c); });
    EXPECT_TRUE(reread.isEnabled());
    reread.setEnabled(false);
    // Setting true twice reports twice, even though nothing changed the second time. Reading the
    // stored consent back reports nothing, or there would be a fourth entry.
    EXPECT_EQ(given, (QList<bool>{true, true, false}));
    EXPECT_EQ(defaults.boolValue(u"analytics.shareAnonymousUsage"_s), false);
}
