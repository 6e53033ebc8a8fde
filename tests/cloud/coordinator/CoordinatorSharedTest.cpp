// Shared windows as the coordinator sees them: lookups, library and collaboration news, the quit's questions.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/coordinator/CloudSharedEngines.h"
#include "document/NativeSharedPolicyReading.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Only counts the calls it receives: neither libraryChanged() nor restartAfterCollaborationOff()
// touches stop or closed, so a session keeps the state the test gave it however often the
// coordinator calls.
class FakeSession final : public CloudSharedSessionControl {
public:
    FakeSession(QString documentId, QString userId)
        : m_documentId(std::move(documentId))
        , m_userId(std::move(userId))
    {}
    QString documentId() const override { return m_documentId; }
    QString userId() const override { return m_userId; }
    bool isClosed() const override { return closed; }
    std::optional<NativeSharedStop> stopped() const override { return stop; }
    void libraryChanged() override { ++libraryNews; }
    void restartAfterCollaborationOff() override { ++restarts; }

    bool closed = false;
    std::optional<NativeSharedStop> stop;
    int libraryNews = 0;
    int restarts = 0;

private:
    QString m_documentId;
    QString m_userId;
};

class FakeWindow final : public DocumentSharedWindow {
public:
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Live"_s; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override
    {
        // Counted before the answer is given, so a window with nothing to lose still shows that it
        // was asked.
        ++asked;
        co_return wouldLoseChanges;
    }
    QCoro::Task<void> close() override
    {
        ++closed;
        co_return;
    }

    NativeSharedPolicyReading reading;
    bool wouldLoseChanges = false;
    int asked = 0;
    int closed = 0;
};

// Knows each document's session.
class FakeEngines final : public CloudSharedEngines {
public:
    std::shared_ptr<CloudSharedSessionControl> session(const ScreenplayDocument& document) const override
    {
        // QHash::value gives a null pointer for a document that was never entered, so private
        // windows have no session.
        return sessions.value(&document);
    }
    QHash<const ScreenplayDocument*, std::shared_ptr<FakeSession>> sessions;
};

class SharedTest : public CoordinatorFixture {
protected:
    // Leaves collaboration unannounced; a test that needs it on calls collaborationHeard() itself.
    NativeCloudSyncCoordinator& makeShared()
    {
        auto deps = dependencies();
        deps.sharedEngines = engines;
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
        return *coordinator;
    }

    // A shared script's window for `userId`.
    std::pair<ScreenplayDocument*, std::shared_ptr<FakeWindow>> openShared(const QString& id, const QString& userId)
    {
        ScreenplayDocument* document = documents->makeDocument();
        document->setInitialModel(script(id));
        auto window = std::make_shared<FakeWindow>();
        // Both steps are needed: the window makes the document a shared one, and the entry in
        // engines tells the coordinator whose session it is.
        SharedScriptStorage::moveIn(*document, window);
        engines->sessions.insert(document, std::make_shared<FakeSession>(id, userId));
        return {document, window};
    }

    std::shared_ptr<FakeEngines> engines = std::make_shared<FakeEngines>();
};

TEST_F(SharedTest, TheOpenSharedScriptIsFoundByScriptAndUser)
{
    makeShared();
    const auto [mine, window] = openShared(u"s-1"_s, u"user-1"_s);
    // The same script for another user, plus a private copy of it below, so a lookup by id alone
    // could return the wrong window.
    openShared(u"s-1"_s, u"user-2"_s);
    ScreenplayDocument* cloud = openCloudScript(script(u"s-1"_s));

    EXPECT_EQ(coordinator->openSharedDocument(u"s-1"_s, u"user-1"_s), mine);
    // Ids are matched with case: "S-1" does not find "s-1".
    EXPECT_EQ(coordinator->openSharedDocument(u"S-1"_s, u"user-1"_s), nullptr);
    EXPECT_EQ(coordinator->openDocument(u"s-1"_s), cloud);
    // The two shared windows; the private cloud copy is not among them.
    EXPECT_EQ(coordinator->sharedWindows().size(), 2);

    // A closing session no longer counts.
    engines->sessions.value(mine)->closed = true;
    // The window is still there and user-2's session is still running, yet neither stands in for
    // the closed one.
    EXPECT_EQ(coordinator->openSharedDocument(u"s-1"_s, u"user-1"_s), nullptr);
}

TEST_F(SharedTest, LibraryNewsReachTheRunningSessionsAndTheCloudLibrary)
{
    int refreshed = 0;
    // Built by hand instead of through makeShared(), because the refresh callback has to be in the
    // dependencies before the coordinator is constructed.
    auto deps = dependencies();
    deps.sharedEngines = engines;
    deps.refreshCloudLibrary = [&] { ++refreshed; };
    coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
    const auto running = openShared(u"a"_s, u"user-1"_s).first;
    const auto stopped = openShared(u"b"_s, u"user-1"_s).first;
    // Stopped before the news arrives; it must then be passed over, while the library refresh and
    // the signal still happen once.
    engines->sessions.value(stopped)->stop = NativeSharedStop::signedOut;
    QSignalSpy shared(coordinator.get(), &NativeCloudSyncCoordinator::sharedLibraryChanged);

    coordinator->libraryChanged();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(shared.count(), 1);
    EXPECT_EQ(engines->sessions.value(running)->libraryNews, 1);
    EXPECT_EQ(engines->sessions.value(stopped)->libraryNews, 0);
}

TEST_F(SharedTest, CollaborationTurningOnRestartsOnlySessionsStoppedForIt)
{
    makeShared();
    const auto off = openShared(u"a"_s, u"user-1"_s).first;
    const auto signedOut = openShared(u"b"_s, u"user-1"_s).first;
    engines->sessions.value(off)->stop = NativeSharedStop::collaborationOff;
    engines->sessions.value(signedOut)->stop = NativeSharedStop::signedOut;
    QSignalSpy changed(coordinator.get(), &NativeCloudSyncCoordinator::collaborationChanged);

    // The same status twice counts as one change. The fake's stop still reads collaborationOff
    // after the first call, so a coordinator that acted on the repeat would restart the session a
    // second time.
    coordinator->collaborationHeard(NativeCollaborationStatus{true});
    coordinator->collaborationHeard(NativeCollaborationStatus{true});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(engines->sessions.value(off)->restarts, 1);
    EXPECT_EQ(engines->sessions.value(signedOut)->restarts, 0);

    coordinator->collaborationHeard(NativeCollaborationStatus{false});
    EXPECT_EQ(changed.count(), 2);
    // Turning collaboration off is announced as a change but restarts nothing, so the count stays
    // at 1.
    EXPECT_EQ(engines->sessions.value(off)->restarts, 1);
}

TEST_F(SharedTest, QuittingAsksEverySharedWindowAndClosesThemAll)
{
    makeShared();
    const auto first = openShared(u"a"_s, u"user-1"_s).second;
    const auto second = openShared(u"b"_s, u"user-1"_s).second;
    // The first window alone has something to lose. The second must be asked all the same, so the
    // coordinator may not stop at the first yes.
    first->wouldLoseChanges = true;

    EXPECT_TRUE(run(coordinator->mustFlushBeforeQuitting()));
    // One window's yes is enough for the whole answer; the other one answering no does not cancel
    // it.
    EXPECT_TRUE(run(coordinator->sharedWindowsAskBeforeQuitting()));
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(second->asked, 1);

    // With no token left, the flush must still close the shared windows, including the one that
    // said it would lose changes.
    credentials->setToken(std::nullopt);
    run(coordinator->flushBeforeQuitting(NativeCloudSyncCoordinator::quitUploadLimit));
    EXPECT_EQ(first->closed, 1);
    EXPECT_EQ(second->closed, 1);
}

TEST_F(SharedTest, WithNothingOpenTheQuitAsksNothing)
{
    makeShared();
    // No windows means no question and no flush, so both answers are false rather than an error.
    EXPECT_FALSE(run(coordinator->sharedWindowsAskBeforeQuitting()));
    EXPECT_FALSE(run(coordinator->mustFlushBeforeQuitting()));
}

} // namespace
