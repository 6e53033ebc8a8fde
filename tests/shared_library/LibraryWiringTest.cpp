/*
 * Checks where the shared library meets the code around it: the session token, the signals that
 * make it list again, the sentence for a failed opening and the rule that openings don't overlap.
 * The token and sentence tests push tables of cases through static functions. The other two run a
 * library over a LibraryWorld and wait until its asynchronous work is done before they compare
 * counters or recorded calls.
 */
#include "LibraryTestSupport.h"
#include "RecordingOpener.h"

#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeLiveSignalSource.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "service/NativeSharedSyncError.h"
#include "shared_library/NativeSharedLibraryActions.h"
#include "shared_library/NativeSharedOpener.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

struct SilentSource final : NativeLiveSignalSource {
    std::unique_ptr<NativeLiveStream> connect(const QString&) override { return nullptr; }
};

// Q_OBJECT in a .cpp needs the .moc include at the end of the file: the signal's body is generated
// there, and the test doesn't link without it.
class ChangedSource final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void sharedLibraryChanged();
};

} // namespace

TEST(LibraryWiring, TheTokenNeedsOneUserFromBeforeTheReadUntilAfterIt)
{
    struct Case {
        const char* name;
        // Who is signed in, one answer per call. In "changed during the read" only the third
        // answer differs, so that case is refused only if the user is asked again after two
        // answers that agree.
        QList<std::optional<QString>> readings;
        std::optional<QString> stored;
        bool handed;
    };
    const std::optional<QString> ada = QStringLiteral("ada");
    const std::vector<Case> cases{
        {"one user throughout", {ada, ada, ada}, QStringLiteral("tok"), true},
        {"nobody signed in", {std::nullopt, std::nullopt, std::nullopt}, QStringLiteral("tok"), false},
        {"changed before the read", {ada, QStringLiteral("ben"), QStringLiteral("ben")}, QStringLiteral("tok"), false},
        {"changed during the read", {ada, ada, QStringLiteral("ben")}, QStringLiteral("tok"), false},
        {"no token stored", {ada, ada, ada}, std::nullopt, false},
        {"an empty token", {ada, ada, ada}, QString(), false},
    };
    for (const Case& c : cases) {
        int reading = 0;
        // The index is clamped: three readings give 0, 1, 2 and then 2 again, so an extra question
        // repeats the last user.
        const NativeLibraryToken token = NativeSharedLibrary::sessionToken(
            [&] { return c.readings.value(std::min<qsizetype>(reading++, c.readings.size() - 1)); },
            [&] { return c.stored; });

        const auto answer = waitForTask(token());

        EXPECT_EQ(answer.has_value(), c.handed) << c.name;
        if (!answer) {
            const auto* error = answer.error().as<NativeSharedSyncError>();
            ASSERT_NE(error, nullptr) << c.name;
            EXPECT_EQ(error->kind(), NativeSharedSyncError::Kind::signedOut) << c.name;
        }
    }
}

TEST(LibraryWiring, TheLiveConnectionComingBackCountsAsComingBack)
{
    LibraryWorld world;
    SilentSource source;
    NativeCloudLiveUpdates live(source, *world.clock, [] { return std::optional<QString>(); }, {}, {}, {});
    ChangedSource changed;
    NativeSharedLibrary::Dependencies deps = world.dependencies();
    deps.environment = NativeSharedLibraryEnvironment::observing(&changed, &live);
    NativeSharedLibrary library(deps);
    using State = NativeCloudLiveUpdates::State;
    const auto settle = [&] { ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); })); };

    Q_EMIT live.stateChanged(State::connecting);
    Q_EMIT live.stateChanged(State::live); // the first live: nothing
    settle();
    EXPECT_EQ(world.api->listings, 0);
    // Leaving live for polling and then returning takes the listings from 0 to 1, though reaching
    // live the first time left them at 0.
    Q_EMIT live.stateChanged(State::polling);
    Q_EMIT live.stateChanged(State::live);
    settle();
    EXPECT_EQ(world.api->listings, 1);
    Q_EMIT live.stateChanged(State::live); // repeated: dropped
    // Moving the clock gives a listing that was put off for up to that long the chance to run
    // before the count is compared.
    world.clock->advance(10);
    settle();
    EXPECT_EQ(world.api->listings, 1);

    Q_EMIT changed.sharedLibraryChanged();
    settle();
    EXPECT_EQ(world.api->listings, 2);
}

TEST(LibraryWiring, OpenFailureSentences)
{
    const QString offline = QStringLiteral("Quirewell can't be reached right now. Try again when you're back online.");
    const QString other = QStringLiteral("This script couldn't be opened here. Try opening it again.");
    // The error's type matters as well as its name: collaborationOff has its own sentence as a
    // NativeSharedSyncError but gets the general one as a NativeIdentitySessionError, while
    // offline reads alike from both. The bare 42 shows that an error of neither type still yields
    // a sentence.
    const std::vector<std::pair<NativeAnyError, QString>> cases{
        {NativeAnyError(NativeSharedSyncError::offline()), offline},
        {NativeAnyError(NativeIdentitySessionError::offline), offline},
        {NativeAnyError(NativeIdentitySessionError::encryptionOff),
         QStringLiteral("Unlock encryption on this computer to open this script.")},
        {NativeAnyError(NativeSharedSyncError::collaborationOff()),
         QStringLiteral("Shared scripts are turned off right now. Your changes are saved on this device.")},
        {NativeAnyError(NativeSharedSyncError::signedOut()),
         QStringLiteral("You signed out on this computer. Sign in again to keep working on this script.")},
        {NativeAnyError(NativeIdentitySessionError::collaborationOff), other},
        {NativeAnyError(NativeSharedSyncError::refused(NativeCollaborationCode::notAMember, {})), other},
        {NativeAnyError(NativeSharedSyncError::invalidResponse()), other},
        {NativeAnyError(42), other},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(NativeSharedLibrary::openFailure(error), text);
}

TEST(LibraryWiring, OneOpeningAtATimeAndAFailureLeavesOneSentence)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = NativeSharedLibraryListing{{libraryRow("a"), libraryRow("b")}, {true}, {}};
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();
    TestGate gate;
    opener->gate = gate.future();
    opener->failure = NativeAnyError(NativeSharedSyncError::offline());

    NativeSharedLibraryActions::open(library.entries()[0], library, opener);
    // The gate is still shut, so the opening of "a" is under way and this call is dropped, not
    // queued: the opener ends up with "a" alone.
    NativeSharedLibraryActions::open(library.entries()[1], library, opener);
    EXPECT_EQ(library.openingId(), QStringLiteral("a"));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.openingId(); }));

    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("a")});
    EXPECT_EQ(library.openMessage(),
              QStringLiteral("Quirewell can't be reached right now. Try again when you're back online."));

    // With neither gate nor failure set the opener succeeds, and after that the sentence from the
    // failed try must be gone.
    opener->gate.reset();
    opener->failure.reset();
    NativeSharedLibraryActions::open(library.entries()[1], library, opener);
    ASSERT_TRUE(waitUntil([&] { return !library.openingId(); }));
    EXPECT_FALSE(library.openMessage());

    // An entry whose id the library doesn't list starts no opening: the opener still holds two
    // calls, one for "a" and one for "b".
    NativeSharedLibraryEntry unlisted = library.entries()[0];
    unlisted.id = QStringLiteral("gone");
    NativeSharedLibraryActions::open(unlisted, library, opener);
    EXPECT_FALSE(library.openingId());
    EXPECT_EQ(opener->opened.size(), 2);
}

#include "LibraryWiringTest.moc"
