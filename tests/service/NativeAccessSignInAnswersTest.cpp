// How one browser sign-in reads the token endpoint's answers and paces its polls, with the service calls
// answered by hand.
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"

#include "platform/SerialExecutor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the controller against answers set by hand, with no service behind it, so m_api->polls
// tells how often the token endpoint was asked.
class SignInAnswersTest : public ::testing::Test {
protected:
    std::unique_ptr<NativeAccessController> makeController()
    {
        NativeAccessController::Services services{
            m_api, m_credentials, m_identity, &m_clock, [](const QUrl&) { return true; }, m_hooks.hooks(), &m_queue};
        auto controller = std::make_unique<NativeAccessController>(std::move(services), true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller->hasCompletedInitialRestore(); }));
        return controller;
    }

    // Moves the clock and lets the attempt run on.
    void advance(double seconds)
    {
        m_clock.advance(seconds);
        // One pass may not be enough: a step that resumes can queue the next one, and the attempt
        // has to reach its next wait on the clock before the test moves on.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir m_folder;
    ManualClock m_clock;
    SerialExecutor m_queue{u"test credentials"_s};
    std::shared_ptr<ManualAccessAPI> m_api = std::make_shared<ManualAccessAPI>();
    std::shared_ptr<InMemoryCredentials> m_credentials = std::make_shared<InMemoryCredentials>();
    std::shared_ptr<NativeAccountIdentityStore> m_identity = std::make_shared<NativeAccountIdentityStore>(
        m_folder.filePath(u"account.json"_s), m_api, [this] { return m_clock.now(); });
    RecordedAccessHooks m_hooks;
};

TEST_F(SignInAnswersTest, EachAnswerEndsTheAttemptAsItSays)
{
    struct Case {
        const char* name;
        NativeAccessAPI::Result<DeviceTokenResponse> answer;
        std::optional<QString> failure; // none: signed in
    };
    const auto token = [](std::optional<QString> access, std::optional<QString> error,
                          std::optional<QString> description = std::nullopt) {
        return NativeAccessAPI::Result<DeviceTokenResponse>(DeviceTokenResponse{access, error, description});
    };
    // A token wins over an error beside it. With neither, the description is the message if there
    // is one; a denial has its own text and its description is ignored. Codes are matched by exact
    // case: AUTHORIZATION_PENDING is not the pending answer, so it ends the attempt instead of
    // polling on.
    const Case cases[] = {
        {"a token beside an error", token(u"tok"_s, u"access_denied"_s), std::nullopt},
        {"neither, with a description", token({}, {}, u"The page went away."_s), u"The page went away."_s},
        {"neither", token({}, {}), u"Browser sign-in could not finish."_s},
        {"an unlisted code", token({}, u"AUTHORIZATION_PENDING"_s), u"Browser sign-in could not finish."_s},
        {"a denial with a description", token({}, u"access_denied"_s, u"No."_s),
         u"Sign-in was canceled in the browser."_s},
        {"an expired code", token({}, u"expired_token"_s), u"The sign-in request expired. Try again."_s},
        {"a refused request", std::unexpected(NativeAnyError(NativeCloudError::unauthorized())),
         u"Your Quirewell session has expired. Reconnect this computer to continue."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_api = std::make_shared<ManualAccessAPI>();
        m_credentials->setToken(std::nullopt);
        m_api->device.answer(ManualAccessAPI::deviceCode());
        m_api->token.answer(c.answer);
        m_api->identity.answer(NativeSignedInAccount{u"user-1"_s, u"ada@example.org"_s, u"Ada"_s});
        // Made anew because a store keeps to the API it was given, and the one above has just been
        // replaced.
        m_identity = std::make_shared<NativeAccountIdentityStore>(m_folder.filePath(u"account.json"_s), m_api,
                                                                  [this] { return m_clock.now(); });
        auto access = makeController();

        access->connect();
        // Moves no time, but lets the device code arrive and the wait for the first poll begin;
        // otherwise the 5 s could pass before there was a wait to end.
        advance(0);
        advance(5);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return access->state().kind == NativeAccessState::Kind::failed
                || access->state().kind == NativeAccessState::Kind::account;
        }));

        EXPECT_EQ(m_api->polls, 1);
        if (c.failure) {
            EXPECT_EQ(access->state(), NativeAccessState::failed(*c.failure));
            EXPECT_FALSE(m_credentials->token().has_value());
        } else {
            EXPECT_EQ(access->state().kind, NativeAccessState::Kind::account);
            EXPECT_EQ(m_credentials->token(), u"tok"_s);
        }
        // Takes away the identity the successful case kept on disk, so the next case's restore
        // starts signed out; flush() waits for the queued work before the credentials and the API
        // are changed.
        access->signOut();
        m_queue.flush();
    }
}

TEST_F(SignInAnswersTest, PollsComeEveryIntervalButNeverSoonerThanThreeSeconds)
{
    struct Case {
        qint64 interval;
        double wait;
    };
    // The wait is the larger of the interval and 3 s: 1 gives 3 and 10 gives 10.
    const Case cases[] = {{1, 3}, {2, 3}, {3, 3}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        m_api = std::make_shared<ManualAccessAPI>();
        DeviceCodeResponse device = ManualAccessAPI::deviceCode();
        device.interval = c.interval;
        m_api->device.answer(device);
        m_api->token.answer(DeviceTokenResponse{{}, u"authorization_pending"_s, {}});
        auto access = makeController();

        access->connect();
        advance(0);
        // Half a second short of the wait there must be no new poll, and at the full wait exactly
        // one. For an interval of 1 that is 0 at 2.5 s, 1 at 3 s, still 1 at 5.5 s and 2 at 6 s.
        advance(c.wait - 0.5);
        EXPECT_EQ(m_api->polls, 0);
        advance(0.5);
        EXPECT_EQ(m_api->polls, 1);
        advance(c.wait - 0.5);
        EXPECT_EQ(m_api->polls, 1);
        advance(0.5);
        EXPECT_EQ(m_api->polls, 2);

        access->cancelSignIn();
    }
}

} // namespace
