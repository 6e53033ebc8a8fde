// The first share of a private cloud script, with fakes for the shared-script services.
#include "SharingFixture.h"

#include "cloud/sharing/NativeShareSheetRequests.h"
#include "cloud/sync/CloudScriptStorage.h"

using namespace Qt::StringLiterals;

namespace {

using Progress = NativeShareProgress;

// Runs the first share against prepared service answers and reads the result from the document's
// share progress. It is also created as a plain object, once per row of the failure table.
class ShareTest : public SharingFixture {
public:
    // Gtest leaves the body pure virtual. The empty one makes the class concrete, which `ShareTest
    // t` in the failure table needs.
    void TestBody() override {}

    // Runs one share to its end and returns the progress left on the document. Null means that
    // there is nothing to tell the writer, which is the case after a success and also when the
    // share never started.
    std::optional<Progress> shareOnce(ScreenplayDocument* document)
    {
        run(sharing.share(document));
        return document->freezes().shareProgress();
    }

    // Wraps the text in the optional type that shareOnce() returns, so the two can be compared
    // directly.
    static std::optional<Progress> message(const QString& text, std::optional<Progress::Action> action = {})
    {
        return Progress::withMessage(text, action);
    }
};

TEST_F(ShareTest, ASharedScriptTakesOverTheSameWindowAndForgetsThePrivateCopy)
{
    ScreenplayDocument* document = openCloudScript(3);
    // The prepared answers are used in order, one for each attempt, so a single entry allows a
    // single request.
    firstShare->results = {shared(u"shared-1"_s)};
    // Makes the fake call the flush it was handed and write the answer to `flushes`. No save is
    // waiting here, so that answer is idle.
    firstShare->callFlush = true;

    const std::optional<Progress> progress = shareOnce(document);

    EXPECT_EQ(progress, std::nullopt);
    // Stops the test if no request was made, because first() below must not be called on an empty
    // list.
    ASSERT_EQ(firstShare->requests.size(), 1);
    const CloudFirstShare::Request& request = firstShare->requests.first();
    // The share starts from the revision the script was opened with, here 3.
    EXPECT_EQ(request.revision, 3);
    EXPECT_EQ(request.userId, u"user-1"_s);
    EXPECT_EQ(request.email, u"writer@example.com"_s);
    EXPECT_EQ(request.token, u"test-token"_s);
    EXPECT_EQ(request.document.id, documentId);
    EXPECT_EQ(firstShare->flushes, QList{NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::idle)});
    ASSERT_NE(document->sharedWindow(), nullptr);
    EXPECT_EQ(sessions->sessionOf(*document)->documentId(), u"shared-1"_s);
    // The window no longer counts as a cloud script: the private binding is gone and the shared
    // session takes its place.
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_FALSE(document->isEdited());
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen());
    EXPECT_FALSE(store->record(documentId)) << "the private copy on this computer is forgotten";
    EXPECT_EQ(host->forgotten, QStringList{documentId});
    // The wish to show the share sheet is filed under the id the service answered with, where the
    // shared window can pick it up.
    EXPECT_TRUE(host->sheetRequests.take(u"shared-1"_s));
    // Only the event names are compared, and only for being present, so further events do not
    // break the test.
    QStringList events;
    for (const auto& event : coordinator.analytics.events)
        events.append(event.first);
    EXPECT_TRUE(events.contains(u"share_first_completed"_s));
    EXPECT_TRUE(events.contains(u"shared_script_opened"_s));
}

TEST_F(ShareTest, AWindowAlreadyShowingTheSharedScriptTakesOverAndThePrivateOneCloses)
{
    ScreenplayDocument* document = openCloudScript(3);
    ScreenplayDocument* sharedWindow = openSharedWindow(u"shared-1"_s);
    firstShare->results = {shared(u"shared-1"_s)};

    EXPECT_EQ(shareOnce(document), std::nullopt);

    EXPECT_TRUE(document->isClosed());
    EXPECT_EQ(host->broughtForward, QList<ScreenplayDocument*>{sharedWindow});
    EXPECT_TRUE(sessions->opens.isEmpty()) << "no second session";
    EXPECT_TRUE(host->sheetRequests.take(u"shared-1"_s));
}

TEST_F(ShareTest, EachFailureEndsInItsMessageAndTheScriptStaysPrivate)
{
    // One way for a share to fail: what to change once the script is open, and the progress
    // expected at the end.
    struct Case {
        const char* name;
        std::function<void(ShareTest&)> arrange;
        std::optional<Progress> expected;
    };
    const QString unreachable = u"Quirewell can't be reached right now. Nothing changed."_s;
    const QString couldNot = u"This script couldn't be shared. Nothing changed."_s;
    const QList<Case> cases = {
        {"signed out", [](ShareTest& t) { t.signedIn = false; }, message(unreachable)},
        {"locked", [](ShareTest& t) { t.unlocked = false; },
         message(u"Turn on encryption to share scripts."_s, Progress::Action::encryption)},
        {"no token", [](ShareTest& t) { t.tokenWorks = false; }, message(unreachable)},
        {"identity offline", [](ShareTest& t) { t.identityFailure = NativeIdentityFailure::offline; },
         message(unreachable)},
        {"identity other", [](ShareTest& t) { t.identityFailure = NativeIdentityFailure::other; }, message(couldNot)},
        {"unsent saves",
         [](ShareTest& t) {
             t.firstShare->results = {{NativeFirstShareResult::Refused{{NativeFirstShareLocalCode::unsentSaves}, {}}}};
         },
         message(u"Your latest changes haven't reached Quirewell Cloud yet. Sharing waits until they do."_s)},
        {"stale twice",
         [](ShareTest& t) {
             // Two stale answers are needed to reach the message, because the first one leads to
             // another attempt.
             t.firstShare->results = {{NativeFirstShareResult::Stale{3, {}}}, {NativeFirstShareResult::Stale{3, {}}}};
         },
         message(u"This script changed on another device. Try sharing again."_s)},
        {"reload", [](ShareTest& t) { t.firstShare->results = {{NativeFirstShareResult::Stale{}}}; },
         message(u"This script changed on another device. Try sharing again."_s)},
        {"no session",
         [](ShareTest& t) {
             // The service does share the script here, but no session opens for it, so the window
             // has to stay on its private copy.
             t.firstShare->results = {shared()};
             t.sessions->failOpen = true;
         },
         message(u"This script couldn't be opened here. Try opening it again."_s)},
    };
    for (const Case& c : cases) {
        // Each row gets its own fixture, so that a window, store record or freeze from one row
        // cannot affect the next.
        ShareTest t;
        ScreenplayDocument* document = t.openCloudScript(3);
        // Applied after the script is open, so that being signed out or locked hits the share and
        // not the opening.
        c.arrange(t);

        EXPECT_EQ(t.shareOnce(document), c.expected) << c.name;
        // Whatever went wrong, the window is left as before: cloud storage, its binding, the local
        // record and no freeze.
        EXPECT_EQ(document->storage(), NativeScriptStorage::Cloud) << c.name;
        EXPECT_NE(CloudScriptStorage::bindingOf(*document), nullptr) << c.name;
        EXPECT_TRUE(t.store->record(documentId)) << c.name;
        EXPECT_FALSE(document->freezes().shareFreeze().isFrozen()) << c.name;
    }
}

TEST_F(ShareTest, AStaleAnswerBringsTheNewerRevisionInAndTriesOnce)
{
    ScreenplayDocument* document = openCloudScript(3);
    // The first request gets the stale answer and the second the shared one, so the run ends
    // without a message after two requests.
    firstShare->results = {{NativeFirstShareResult::Stale{3, {}}}, shared()};

    EXPECT_EQ(shareOnce(document), std::nullopt);
    EXPECT_EQ(firstShare->requests.size(), 2);
}

TEST_F(ShareTest, AMismatchedIdentityKeyIsFetchedAgainOnce)
{
    ScreenplayDocument* document = openCloudScript(3);
    const NativeFirstShareResult mismatch{
        NativeFirstShareResult::Refused{{NativeCollaborationCode(NativeCollaborationCode::identityKeyMismatch)}, {}}};
    // The second mismatch ends the run. A third request would find no prepared answer.
    firstShare->results = {mismatch, mismatch};

    EXPECT_EQ(shareOnce(document), message(u"This script couldn't be shared. Nothing changed."_s));
    EXPECT_EQ(firstShare->requests.size(), 2);
    // One ask per attempt: the retry fetches the identity again instead of reusing the one that
    // was just refused.
    EXPECT_EQ(identityAsks, 2);
}

TEST_F(ShareTest, AScriptNeverSavedAtTheServiceStartsNoRun)
{
    // Without a revision the script has never reached the service, so the share has no revision to
    // start from and stops before making a request.
    ScreenplayDocument* document = openCloudScript(std::nullopt);

    EXPECT_EQ(shareOnce(document), message(u"Sharing is ready once this script is saved to Quirewell Cloud."_s));
    EXPECT_TRUE(firstShare->requests.isEmpty());
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen());
}

TEST_F(ShareTest, NothingHappensWhileCollaborationIsOffOrTheWindowIsShared)
{
    ScreenplayDocument* document = openCloudScript(3);
    host->collaboration = false;
    EXPECT_EQ(shareOnce(document), std::nullopt);

    host->collaboration = true;
    ScreenplayDocument* sharedDocument = openSharedWindow(u"shared-1"_s);
    EXPECT_EQ(shareOnce(sharedDocument), std::nullopt);
    // Checked for both presses, since null progress alone does not tell a share that never started
    // from one that succeeded.
    EXPECT_TRUE(firstShare->requests.isEmpty());
}

TEST_F(ShareTest, AMoveIntoTheCloudThatFailsEndsTheRun)
{
    ScreenplayDocument* document = openCloudScript(3);
    // With its storage taken away the script is not in the cloud, so the share first asks the host
    // to move it there.
    document->setStorage(nullptr);
    host->moveWorks = false;

    EXPECT_EQ(shareOnce(document), message(u"This script couldn't be shared. Nothing changed."_s));
    // The move is tried once, and its failure ends the run before the first share is asked for
    // anything.
    EXPECT_EQ(host->moves, 1);
    EXPECT_TRUE(firstShare->requests.isEmpty());
}

TEST_F(ShareTest, TheFreezeHoldsTypingWhileTheRunWaitsAndASecondPressDoesNothing)
{
    ScreenplayDocument* document = openCloudScript(3);
    firstShare->gate.close();
    firstShare->results = {{NativeFirstShareResult::Unavailable{NativeFirstShareUnavailable::offline, false, {}}}};
    // Reads the model anew on each call, so it shows the colour at that moment. A scene without a
    // colour gives an empty string.
    const auto sceneColor = [document] { return document->model().sceneColors().value(1); };

    auto running = sharing.share(document);
    // Waits until the run is parked at the service, the point at which the freeze has to be in
    // force.
    while (firstShare->gate.arrived == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Taken while the run is parked, to be compared with the policy after it ends.
    const NativeDocumentAccessPolicy whileSharing = document->accessPolicy();
    // Goes through the document's settings and not the editor, which shows that the document
    // itself refuses the edit.
    document->settings().updateSceneColor(1, u"red"_s);
    const auto colorWhileSharing = sceneColor();
    // Finishes although the gate is closed, because it finds the first run and leaves. Starting a
    // run of its own would leave it waiting at the gate.
    run(sharing.share(document));
    firstShare->gate.open();
    run(std::move(running));

    EXPECT_FALSE(whileSharing.canEdit) << "the editor takes no typing";
    EXPECT_FALSE(whileSharing.canEditTitlePage);
    EXPECT_EQ(colorWhileSharing, QString()) << "the document refuses edits while frozen";
    EXPECT_EQ(firstShare->requests.size(), 1) << "the second press found the run";
    EXPECT_EQ(document->freezes().shareProgress(),
              message(u"Quirewell can't be reached right now. Nothing changed."_s));
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen());
    EXPECT_TRUE(document->accessPolicy().canEdit);
    // The same edit as before now succeeds, so the earlier refusal came from the freeze and not
    // from the edit.
    document->settings().updateSceneColor(1, u"red"_s);
    EXPECT_EQ(sceneColor(), u"red"_s) << "editing works again";
}

TEST_F(ShareTest, TheFlushAnswersFromTheRecordAndTheWaitingSaves)
{
    ScreenplayDocument* document = openCloudScript(3);
    using Kind = NativeFirstShareFlush::Kind;

    // The record is at revision 3, the one asked about, and no save is waiting, so there is
    // nothing to flush.
    EXPECT_EQ(run(sharing.flushForShare(document, 3)), NativeFirstShareFlush::of(Kind::idle));
    // Asked about revision 2 while the record holds 3, the flush reports the newer revision
    // together with the document's current content.
    EXPECT_EQ(run(sharing.flushForShare(document, 2)), NativeFirstShareFlush::saved(3, document->model()));
    // A save still waiting while the sync reports nothing wrong (its send was cancelled) holds the share back.
    strandSave(u"Not sent yet."_s);
    // Adds a cancelled answer for every send, so a save attempt fails without the sync reporting
    // an error and the save stays queued.
    api->onSave = [this] { api->saveAnswers.append(std::unexpected(NativeAnyError(NativeCancellationError{}))); };
    EXPECT_EQ(run(sharing.flushForShare(document, 3)), NativeFirstShareFlush::of(Kind::held));
    EXPECT_EQ(waitingSaves(), 1);
    api->onSave = nullptr;
    // The save is still waiting, but without an account the answer changes from held to
    // unavailable.
    host->signedOut = true;
    EXPECT_EQ(run(sharing.flushForShare(document, 3)), NativeFirstShareFlush::of(Kind::unavailable));
}

} // namespace
