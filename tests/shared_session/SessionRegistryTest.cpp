/*
 * Tests a session registry that shares one open session among callers asking for the same user and
 * script. Most tests give the registry a fake opener that counts its calls and waits at a gate, so
 * a test can start overlapping opens, look at the state in between, then let them finish. The
 * registry's entries are looked up by the pair of user id and script id, which is why failures,
 * closes and second users are checked through that pair. The last three tests leave the fake
 * opener aside and check how store folders are named, when a session token is handed out, and when
 * the application's own opener refuses.
 */
#include "SessionTestSupport.h"

#include "support/AccessFakes.h"
#include "support/TaskWait.h"

#include "crypto/E2EEAccountKey.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "service/NativeSharedSyncError.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace {

// A point the test opener waits at until the test opens it.
struct Gate {
    bool open = false;
    // Handles of the coroutines suspended at the gate, in order of arrival. The queue does not own
    // them; each coroutine's frame belongs to its task, which has to live until release() resumes
    // it.
    std::deque<std::coroutine_handle<>> waiting;

    struct Wait {
        Gate& gate;
        // Once the gate is open a coroutine goes straight on and never enters the queue, so one
        // release() also covers later waits.
        bool await_ready() const noexcept { return gate.open; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }
    void release()
    {
        // Set before anyone is resumed: a resumed coroutine that waits here again must pass, since
        // it would otherwise queue up for a release that has already happened.
        open = true;
        // The queue is emptied before the first resume, so code run by a resumed coroutine can
        // touch the gate without disturbing this loop, and a second release() finds no handle to
        // resume twice.
        for (const std::coroutine_handle<> handle : std::exchange(waiting, {}))
            handle.resume();
    }
};

// Empty error type known only to this test file; finding it in a result shows that the opener's
// own error came through the registry.
struct Unreachable {};

// A registry over its own opener: sessions of real parts, made after the gate opens; an opening fails
// while `failing` is set.
struct CountingOpener {
    SessionParts parts;
    Gate gate;
    bool failing = false;
    int calls = 0;

    NativeSharedEngines::Opener opener()
    {
        // The closure holds a bare pointer to this object, so the object must outlive the
        // registry; the tests declare it first for that reason. The row and user id are taken by
        // value because the coroutine still needs them after suspending at the gate.
        return [this](NativeSharedLibraryRow row, QString userId) -> QCoro::Task<NativeSharedEngines::Result> {
            // Counted before the wait, so a call shows up whether it is still held at the gate,
            // fails or succeeds.
            ++calls;
            co_await gate.wait();
            // Read only after the gate opens, so the value at the moment of release decides the
            // outcome.
            if (failing)
                co_return std::unexpected(NativeAnyError(Unreachable{}));
            co_return NativeSharedSessionRef{parts.make(row, userId)};
        };
    }
};

const QString Script = QStringLiteral("5e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");

TEST(SessionRegistry, ConcurrentOpensShareOneSessionAndAHeldOneIsReturnedAsItIs)
{
    CountingOpener counting;
    auto registry = NativeSharedEngines::make(counting.opener());
    auto first = registry->openSession(sharedRow(Script), QStringLiteral("ada"));
    // The gate is still shut, so this second open arrives while the first is suspended inside the
    // opener and has to join it.
    auto second = registry->openSession(sharedRow(Script), QStringLiteral("ada"));
    EXPECT_TRUE(registry->isOpening({QStringLiteral("ada"), Script}));
    // Has to come before either wait below, as neither task can finish while the gate is shut.
    counting.gate.release();
    const auto one = waitForTask(first);
    const auto two = waitForTask(second);

    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->session, two->session);
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(registry->heldSessions().size(), 1);
    EXPECT_FALSE(registry->isOpening({QStringLiteral("ada"), Script}));

    // A newer row for a held script changes nothing of the session.
    NativeSharedLibraryRow newer = sharedRow(Script, NativeSharedAccess::Read);
    // The row now differs from the first in both access and role, so the checks below would notice
    // either one being taken over.
    newer.role = NativeSharedRole::owner;
    const auto third = waitForTask(registry->openSession(newer, QStringLiteral("ada")));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->session, one->session);
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(third->session->state().role, NativeSharedRole::editor);
    EXPECT_EQ(third->session->state().access, NativeSharedAccess::Edit);

    // The coordinator's road reaches the same session.
    const auto viaCoordinator = waitForTask(registry->open(sharedRow(Script), QStringLiteral("ada")));
    ASSERT_TRUE(viaCoordinator);
    EXPECT_EQ(viaCoordinator->session.get(), static_cast<CloudSharedSessionControl*>(one->session.get()));
}

TEST(SessionRegistry, AFailedOpeningFailsEveryWaiterAndTheNextOpenTriesAgain)
{
    CountingOpener counting;
    counting.failing = true;
    auto registry = NativeSharedEngines::make(counting.opener());
    auto first = registry->openSession(sharedRow(Script), QStringLiteral("ada"));
    auto second = registry->openSession(sharedRow(Script), QStringLiteral("ada"));
    counting.gate.release();
    const auto one = waitForTask(first);
    const auto two = waitForTask(second);

    ASSERT_FALSE(one);
    ASSERT_FALSE(two);
    EXPECT_NE(one.error().as<Unreachable>(), nullptr);
    EXPECT_NE(two.error().as<Unreachable>(), nullptr);
    // One call for two failed results: the second open waited on the first attempt and did not
    // start its own.
    EXPECT_EQ(counting.calls, 1);
    EXPECT_TRUE(registry->heldSessions().isEmpty());
    EXPECT_FALSE(registry->isOpening({QStringLiteral("ada"), Script}));

    counting.failing = false;
    // The gate stays open after its one release, so the retry runs through without another, and
    // the call count goes from 1 to 2.
    const auto again = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ada")));
    ASSERT_TRUE(again);
    EXPECT_EQ(counting.calls, 2);
    EXPECT_TRUE(registry->holds({QStringLiteral("ada"), Script}));
}

TEST(SessionRegistry, ClosingAnOlderSessionKeepsTheNewerOneHeld)
{
    CountingOpener counting;
    counting.gate.release();
    auto registry = NativeSharedEngines::make(counting.opener());
    const auto older = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ada")));
    ASSERT_TRUE(older);
    waitForTask(registry->close(older->session));
    EXPECT_TRUE(older->session->isClosed());
    EXPECT_FALSE(registry->holds({QStringLiteral("ada"), Script}));

    const auto newer = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ada")));
    ASSERT_TRUE(newer);
    // The result in `older` still keeps the closed session alive, so its address cannot have been
    // reused and the comparison is between two distinct live objects.
    EXPECT_NE(newer->session, older->session);
    // A second close of the older session while the newer one sits under the same user and script.
    // The registry has to go by the session itself; going by the pair alone would drop the newer
    // one.
    waitForTask(registry->close(older->session));

    EXPECT_EQ(registry->heldSessions(), QList<std::shared_ptr<NativeSharedSession>>{newer->session});
    EXPECT_FALSE(newer->session->isClosed());
    EXPECT_FALSE(registry->isClosing({QStringLiteral("ada"), Script}));
}

TEST(SessionRegistry, TwoUsersOfOneScriptHaveTwoSessionsAndTwoStores)
{
    CountingOpener counting;
    counting.gate.release();
    auto registry = NativeSharedEngines::make(counting.opener());
    const auto ada = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ada")));
    const auto ben = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ben")));

    ASSERT_TRUE(ada && ben);
    EXPECT_NE(ada->session, ben->session);
    EXPECT_EQ(counting.calls, 2);
    EXPECT_EQ(registry->heldSessions().size(), 2);
    // The folder depends on the user id and not on the script, so two users of one script on one
    // computer keep separate stores.
    EXPECT_NE(NativeSharedEngines::storeDirectory(QStringLiteral("ada")),
              NativeSharedEngines::storeDirectory(QStringLiteral("ben")));
}

TEST(SessionRegistry, EveryUserIdGetsAFolderNameInsideTheSharedFolder)
{
    // The expected fallback name: SHA-256 over the UTF-8 bytes of the id, 32 bytes written as 64
    // hex digits.
    const auto hex = [](const QString& id) {
        return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    // The two sides of the length limit: 96 characters are kept as they are, 97 are replaced by
    // the 64-digit hash.
    const QString longest(96, QLatin1Char('a'));
    const QString tooLong(97, QLatin1Char('a'));
    const struct {
        const char* name;
        QString userId;
        QString folder;
    } cases[] = {
        {"plain", QStringLiteral("user_1-AB9"), QStringLiteral("user_1-AB9")},
        {"96 characters", longest, longest},
        {"97 characters", tooLong, hex(tooLong)},
        {"slash", QStringLiteral("../ada"), hex(QStringLiteral("../ada"))},
        {"non-ASCII", QStringLiteral("ad\u00e9"), hex(QStringLiteral("ad\u00e9"))},
        {"dot", QStringLiteral("ada.b"), hex(QStringLiteral("ada.b"))},
        {"empty", QString(), hex(QString())},
    };
    QTemporaryDir root;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString directory = NativeSharedEngines::storeDirectory(c.userId, root.path());
        EXPECT_EQ(directory, QDir(root.path()).filePath(QStringLiteral("Shared/") + c.folder));
        // A name that differs from the id must be a hash. For "../ada" this removes the slash and
        // dots that would otherwise lead out of the shared folder.
        if (c.folder != c.userId)
            EXPECT_EQ(c.folder.size(), 64);
    }
    // The application's own folder ends the same way.
    EXPECT_TRUE(NativeSharedEngines::storeDirectory(QStringLiteral("../ada"))
                    .endsWith(QStringLiteral("/Shared/") + hex(QStringLiteral("../ada"))));
}

TEST(SessionRegistry, TheTokenSourceAnswersOnlyWhileTheSameAccountIsSignedIn)
{
    const struct {
        const char* name;
        // The signed-in user before and after the read.
        std::optional<QString> before;
        std::optional<QString> after;
        std::optional<QString> stored;
        bool refuseReads;
        std::optional<QString> token; // none: signedOut
    } cases[] = {
        {"signed in", QStringLiteral("ada"), QStringLiteral("ada"), QStringLiteral("t-1"), false,
         QStringLiteral("t-1")},
        {"signed out", std::nullopt, std::nullopt, QStringLiteral("t-1"), false, std::nullopt},
        {"another account", QStringLiteral("ben"), QStringLiteral("ben"), QStringLiteral("t-1"), false, std::nullopt},
        {"signed out during the read", QStringLiteral("ada"), std::nullopt, QStringLiteral("t-1"), false, std::nullopt},
        {"another account during the read", QStringLiteral("ada"), QStringLiteral("ben"), QStringLiteral("t-1"), false,
         std::nullopt},
        {"no token", QStringLiteral("ada"), QStringLiteral("ada"), std::nullopt, false, std::nullopt},
        {"empty token", QStringLiteral("ada"), QStringLiteral("ada"), QString(), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto credentials = std::make_shared<InMemoryCredentials>();
        // Whether storing succeeds matters only for a non-empty token; for an empty one either
        // answer is accepted.
        if (c.stored)
            ASSERT_TRUE(credentials->storeSessionToken(*c.stored) || c.stored->isEmpty());
        int asked = 0;
        // The first call answers `before`, later ones `after`. With "ada" then "ben", the account
        // changes while the token is being read, and the stored "t-1" must not be handed out.
        const auto signedIn = [&]() -> std::optional<QString> { return asked++ == 0 ? c.before : c.after; };
        const auto source = NativeSharedEngines::tokenSource(QStringLiteral("ada"), signedIn, credentials);
        const auto answer = waitForTask(source());
        if (c.token) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(*answer, *c.token);
            // Two questions show that the user is checked again after the read. The count is left
            // open for refusals, which may already stop at the first.
            EXPECT_EQ(asked, 2);
        } else {
            ASSERT_FALSE(answer);
            const auto* error = answer.error().as<NativeSharedSyncError>();
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->kind(), NativeSharedSyncError::Kind::signedOut);
        }
    }

    // A keyring that refuses the read passes its error on.
    auto refusing = std::make_shared<InMemoryCredentials>();
    refusing->refuseReads();
    // The source is a temporary called on the spot; it lives to the end of the full expression, so
    // it outlasts the wait for its task.
    const auto refused = waitForTask(NativeSharedEngines::tokenSource(
        QStringLiteral("ada"), [] { return std::optional<QString>(QStringLiteral("ada")); }, refusing)());
    ASSERT_FALSE(refused);
    // A failed read stays distinct from signedOut, so a keyring problem is not mistaken for a
    // missing sign-in.
    EXPECT_NE(refused.error().as<NativeCloudError>(), nullptr);
}

TEST(SessionRegistry, TheApplicationsOpenerRefusesALockedOrAnotherUsersAccountKeyAndMakesNothing)
{
    const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x07')));
    // The signed-in user is "ada" throughout and each row spoils one condition: the first lacks
    // the key although the identity matches, the other two have the key but not her identity.
    const struct {
        const char* name;
        std::shared_ptr<const E2EEAccountKey> key;
        std::optional<QString> inUse;
    } cases[] = {
        {"locked", nullptr, QStringLiteral("ada")},
        {"no identity in use", key, std::nullopt},
        {"another user's", key, QStringLiteral("ben")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so the emptiness check at the end speaks for that case
        // alone.
        QTemporaryDir root;
        NativeSharedEngines::App app;
        app.signedInUser = [] { return std::optional<QString>(QStringLiteral("ada")); };
        app.accountKey = [&c] { return c.key; };
        app.identityInUse = [&c] { return c.inUse; };
        app.storeRoot = root.path();
        auto registry = NativeSharedEngines::inApp(app);
        const auto opened = waitForTask(registry->openSession(sharedRow(Script), QStringLiteral("ada")));

        ASSERT_FALSE(opened);
        const auto* error = opened.error().as<NativeIdentitySessionError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(*error, NativeIdentitySessionError::encryptionOff);
        EXPECT_TRUE(registry->heldSessions().isEmpty());
        // The refusal has to come before any store folder is created; "." and ".." are left out
        // because they would keep the list from ever being empty.
        EXPECT_TRUE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

} // namespace
