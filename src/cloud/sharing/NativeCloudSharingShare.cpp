// The first share of a private script: checks, one run with at most one retry, and the window change.
#include "cloud/sharing/NativeCloudSharing.h"

#include "cloud/sharing/NativeShareSheetRequests.h"
#include "cloud/sharing/NativeSharingSteps.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "platform/NativeAnalytics.h"
#include "service/NativeCloudNotifications.h"

namespace Texts = NativeShareTexts;
using Outcome = NativeShareOutcome;

// Reports through the document's share progress instead of a return value. Once the progress says
// Sharing, it is replaced by the outcome unless the window has closed by then.
QCoro::Task<void> NativeCloudSharing::share(QPointer<ScreenplayDocument> document)
{
    // Everything up to `sharing` runs without suspension, so a second press finds the run.
    if (!document)
        co_return;
    // Only a run in progress blocks a new one; a message left by an earlier attempt does not.
    const auto& progress = document->freezes().shareProgress();
    if (progress && progress->kind == NativeShareProgress::Kind::Sharing)
        co_return;
    if (document->sharedWindow() || !m_host->collaborationEnabled())
        co_return;
    // A cloud script the service has not saved yet stops here with a message. A script stored on
    // this computer passes, because shareNow moves it to the cloud first.
    if (document->storage() == NativeScriptStorage::Cloud && !NativeSharingSteps::savedAtService(*document)) {
        document->freezes().setShareProgress(NativeShareProgress::withMessage(Texts::notSavedYet));
        co_return;
    }
    document->freezes().setShareProgress(NativeShareProgress::sharing());

    auto running = shareNow(document);
    const Outcome outcome = co_await running;
    if (!document)
        co_return;
    // Success clears the progress, a message is shown with its action, and Reload also asks the
    // library to refresh. Whatever else comes back is shown as a plain failure.
    if (std::holds_alternative<Outcome::Shared>(outcome.value)) {
        document->freezes().setShareProgress(std::nullopt);
    } else if (const auto* message = outcome.asMessage()) {
        document->freezes().setShareProgress(NativeShareProgress::withMessage(message->text, message->action));
    } else if (std::holds_alternative<Outcome::Reload>(outcome.value)) {
        postLibraryRefresh();
        document->freezes().setShareProgress(NativeShareProgress::withMessage(Texts::changedElsewhere));
    } else {
        document->freezes().setShareProgress(NativeShareProgress::withMessage(Texts::couldNotShare));
    }
}

// Gathers what a share needs, in order: account, account key, cloud storage, identity key. The
// first one missing ends the run with its own message, so attempt starts with all of them in hand.
QCoro::Task<NativeShareOutcome> NativeCloudSharing::shareNow(QPointer<ScreenplayDocument> document)
{
    const NativeShareEnvironment env = m_host->services().environment;
    const std::optional<NativeShareEnvironment::Account> account = env.account ? env.account() : std::nullopt;
    if (!account)
        co_return Outcome::message(Texts::unreachable);
    // A missing account key leads to a message that offers the encryption action, unlike the other
    // failures here.
    const NativeShareEnvironment::AccountKey key = env.accountKey ? env.accountKey(account->userId) : nullptr;
    if (!key)
        co_return Outcome::message(Texts::turnOnEncryption, NativeShareProgress::Action::encryption);

    // The storage is checked again after the move, not just the move's result, because the window
    // may have closed or changed its storage during the wait.
    if (document && document->storage() == NativeScriptStorage::ThisComputer) {
        auto moving = m_host->moveToCloud(*document);
        const std::expected<void, NativeAnyError> moved = co_await moving;
        if (!moved || !document || document->storage() != NativeScriptStorage::Cloud)
            co_return Outcome::message(Texts::couldNotShare);
    }

    auto asking = env.identity(account->userId, key);
    const auto identity = co_await asking;
    if (!identity)
        co_return NativeFirstShareOutcomes::identityFailureOutcome(identity.error());

    auto attempting = attempt(document, env, *account, key, *identity);
    const Outcome outcome = co_await attempting;
    co_return outcome;
}

// Each round reads the record, builds a request, shares, and either returns or prepares another
// round. The loop keeps no limit of its own: it hands `retried` to
// NativeFirstShareOutcomes::outcome and goes round again only when that answers Retry. The
// parameters are copies, so the identity can be replaced between rounds.
QCoro::Task<NativeShareOutcome> NativeCloudSharing::attempt(QPointer<ScreenplayDocument> document,
                                                            NativeShareEnvironment env,
                                                            NativeShareEnvironment::Account account,
                                                            NativeShareEnvironment::AccountKey key,
                                                            NativeShareEnvironment::IdentityKeyPair identity)
{
    bool retried = false;
    for (;;) {
        // Looked up anew in each round, since the window may have closed during the waits of the
        // round before.
        const QPointer<NativeCloudScriptSync> sync = document ? NativeSharingSteps::syncOf(*document) : nullptr;
        if (!sync)
            co_return Outcome::message(Texts::couldNotShare);
        const std::shared_ptr<NativeCloudSyncEngine> engine = sync->engine();

        auto reading = NativeSharingSteps::record(sync);
        std::optional<NativeCloudScriptRecord> record = co_await reading;
        if (!record || !record->revision) {
            // The private copy never reached the service: send what waits, then look again.
            auto flushing = NativeSharingSteps::sendPending(document, sync);
            co_await flushing;
            auto again = NativeSharingSteps::record(sync);
            record = co_await again;
            if (!record || !record->revision)
                co_return Outcome::message(Texts::unreachable);
            // Starts the round over with a record that now has a revision. This does not count as
            // the retry, so `retried` stays as it was.
            continue;
        }
        // Fixed for this round: it goes into the request and is also what flushForShare compares
        // against.
        const qint64 revision = *record->revision;

        auto fetching = env.token();
        const std::expected<QString, NativeAnyError> token = co_await fetching;
        if (!token)
            co_return Outcome::message(Texts::unreachable);
        if (!document)
            co_return Outcome::message(Texts::couldNotShare);
        // Copied after the token wait, so it holds the text as it stands now, and before the next
        // wait, so the request does not depend on the window staying open.
        const QuirewellDocumentModel model = document->model();
        // The record is read a second time because the script may have changed folders while the
        // token was fetched. Without a record the request names no folder; the revision stays the
        // one read first.
        auto readingFolder = NativeSharingSteps::record(sync);
        const std::optional<NativeCloudScriptRecord> latest = co_await readingFolder;

        CloudFirstShare::Request request;
        request.document = model;
        request.userId = account.userId;
        request.email = account.email;
        request.account = key;
        request.identity = identity;
        request.revision = revision;
        request.folderId = latest ? latest->folderId : std::nullopt;
        request.api = env.api;
        request.token = *token;
        const QPointer<NativeCloudSharing> self(this);
        // Runs later, from within the share, so it tests for this object before using it and
        // answers unavailable when it has gone.
        request.flush = [self, document, revision]() -> QCoro::Task<NativeFirstShareFlush> {
            if (!self)
                co_return NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::unavailable);
            auto flushing = self->flushForShare(document, revision);
            const NativeFirstShareFlush answer = co_await flushing;
            co_return answer;
        };
        // Captures its own copies of the environment, user id and key, so it does not lean on this
        // coroutine's variables.
        request.reidentify = [env, userId = account.userId, key](QString documentId) {
            return env.reidentify(documentId, userId, key);
        };
        request.createKey = env.createKey;

        const std::shared_ptr<CloudFirstShare> firstShare = m_host->services().firstShare;
        // Starts as unavailable, so a missing first-share service takes the same path below as a
        // share that could not be made.
        NativeFirstShareResult result{NativeFirstShareResult::Unavailable{}};
        if (firstShare) {
            auto sharing = firstShare->share(std::move(request));
            result = co_await sharing;
        }
        // The application may have gone meanwhile (quit while the service shared the script).
        if (!self)
            co_return Outcome::message(Texts::couldNotShare);
        // A new id is announced before the outcome is looked at, so listeners learn of it even
        // when the share then fails or is tried again.
        if (const std::optional<QString> renamed = result.documentId()) {
            if (NativeCloudNotifications* notices = m_host->services().notifications)
                notices->postCloudDocumentsReidentified();
            Q_EMIT documentReidentified(*renamed);
        }

        const Outcome outcome = NativeFirstShareOutcomes::outcome(result, retried);
        if (std::holds_alternative<Outcome::Shared>(outcome.value)) {
            const auto* shared = std::get_if<NativeFirstShareResult::Shared>(&result.value);
            if (!shared)
                co_return outcome;
            // Captured before the window changes, so a share that the service completed is counted
            // even if its window cannot be opened.
            if (NativeAnalytics* analytics = m_host->analytics())
                analytics->capture(QStringLiteral("share_first_completed"), {});
            // At this point the script is shared at the service. If becomeShared returns false,
            // only the window failed, and so the message says it could not be opened rather than
            // not shared.
            auto becoming = becomeShared(document, shared->row, account.userId);
            const bool shown = co_await becoming;
            co_return shown ? outcome : Outcome::message(Texts::couldNotOpen);
        }
        const auto* retry = std::get_if<Outcome::Retry>(&outcome.value);
        if (!retry)
            co_return outcome;
        // Retry comes in two kinds, told apart by whether it names a revision. Say the request was
        // built on revision 7 and the answer names 9: checkForChanges gets 9, the waits below let
        // the changes come in, and the next round reads the record again for the revision to send.
        if (!retry->revision) {
            // The service did not take the identity key: fetch it again, once.
            auto asking = env.identity(account.userId, key);
            const auto again = co_await asking;
            if (!again)
                co_return NativeFirstShareOutcomes::identityFailureOutcome(again.error());
            identity = *again;
        } else {
            // The service holds a newer revision: bring it in, then try once more.
            auto checking = engine->checkForChanges(retry->revision);
            co_await checking;
            // The sync is held weakly and may have gone during the wait. The engine is held by a
            // shared pointer, so it can still be used below.
            if (sync) {
                auto draining = sync->drained();
                co_await draining;
            }
            auto settling = engine->settle();
            co_await settling;
        }
        // Set for both kinds of retry, so a new identity key and a newer revision draw on the same
        // allowance.
        retried = true;
    }
}

// Sends what still waits, then tells the share where the script stands relative to `from`, the
// revision the request was built on. The answer is idle when nothing newer was saved, saved with
// the new revision and text when something was, or the reason why saves could not go out.
QCoro::Task<NativeFirstShareFlush> NativeCloudSharing::flushForShare(QPointer<ScreenplayDocument> document, qint64 from)
{
    using Kind = NativeFirstShareFlush::Kind;
    const QPointer<NativeCloudScriptSync> sync = document ? NativeSharingSteps::syncOf(*document) : nullptr;
    const std::optional<CloudSharingHost::Account> account = m_host->account();
    if (!sync || !account)
        co_return NativeFirstShareFlush::of(Kind::unavailable);
    // Kept before the first wait, because the window may be gone when the queue is counted.
    const QString id = document->model().id;

    auto flushing = NativeSharingSteps::sendPending(document, sync);
    co_await flushing;

    auto counting = NativeSharingSteps::queued(account->store, id);
    // Saves still queued after sendPending did not go out, so the sync's state is turned into the
    // reason.
    const qsizetype waiting = co_await counting;
    if (waiting > 0) {
        if (!sync)
            co_return NativeFirstShareFlush::of(Kind::unavailable);
        // Asked before the status, so a script that has moved is reported as moved whatever the
        // status says.
        if (sync->engine()->isMovedToShared())
            co_return NativeFirstShareFlush::of(Kind::moved);
        switch (sync->status().kind) {
        case NativeCloudScriptSyncStatus::Kind::SignedOut:
            co_return NativeFirstShareFlush::of(Kind::unauthorized);
        case NativeCloudScriptSyncStatus::Kind::Locked:
            co_return NativeFirstShareFlush::of(Kind::needsSetup);
        case NativeCloudScriptSyncStatus::Kind::Removed:
            co_return NativeFirstShareFlush::of(Kind::moved);
        case NativeCloudScriptSyncStatus::Kind::Saved:
        case NativeCloudScriptSyncStatus::Kind::Saving:
            // The service is reachable, yet saves still wait: the share waits for them, and saying it
            // can't be reached would be wrong.
            co_return NativeFirstShareFlush::of(Kind::held);
        default:
            co_return NativeFirstShareFlush::of(Kind::unavailable);
        }
    }
    auto reading = NativeSharingSteps::record(sync);
    const std::optional<NativeCloudScriptRecord> record = co_await reading;
    if (!record || !record->revision)
        co_return NativeFirstShareFlush::of(Kind::unavailable);
    // With `from` at 7, a record still at 7 answers idle, while a record at 8 answers saved with 8
    // and the text the window holds now.
    if (*record->revision == from)
        co_return NativeFirstShareFlush::of(Kind::idle);
    if (!document)
        co_return NativeFirstShareFlush::of(Kind::unavailable);
    co_return NativeFirstShareFlush::saved(*record->revision, document->model());
}

// Shows the new shared script and returns whether that worked. It either hands over to a window
// that already shows the script or turns this one into it, as followToShared does, but it also
// clears the private script's remains and asks for the share sheet.
QCoro::Task<bool> NativeCloudSharing::becomeShared(QPointer<ScreenplayDocument> document, NativeSharedLibraryRow row,
                                                   QString userId)
{
    if (!document)
        co_return false;
    // Every wait below may outlast this object (the application quit meanwhile): it is looked for after each.
    const QPointer<NativeCloudSharing> self(this);
    const std::shared_ptr<CloudSharedSessions> engines = m_host->services().sessions;
    if (!engines)
        co_return false;
    const QPointer<ScreenplayDocument> found = m_host->openSharedDocument(row.id, userId);
    const std::shared_ptr<CloudSharedSession> foundSession = found ? engines->sessionOf(*found) : nullptr;
    if (found && foundSession) {
        // A window already shows the shared script: it takes over and this one closes.
        const QString formerId = document->model().id;
        auto flushing = NativeSharingSteps::sealAndFlush(document);
        co_await flushing;
        if (!self)
            co_return false;
        auto takingIn = takeInStranded(foundSession);
        const std::optional<QString> notice = co_await takingIn;
        if (!self)
            co_return false;
        // The notice goes to the window that stays, since this one is about to close.
        if (notice && found)
            found->notices().setStorageNotice(notice);
        if (document)
            retire(*document);
        // Comes after the take-in, because it does nothing while private saves are still queued.
        // In that case the let-go calls it again once the shared script holds them.
        forgetSharedPrivateScript(formerId);
        if (NativeShareSheetRequests* sheets = m_host->services().shareSheets)
            sheets->request(row.id);
        if (document)
            document->close();
        if (found)
            m_host->bringSharedForward(*found);
        postLibraryRefresh();
        co_return true;
    }

    auto opening = engines->open(row, userId);
    const std::shared_ptr<CloudSharedSession> session = co_await opening;
    if (!session || !self)
        co_return false;
    NativeSharingSteps::sendOpened(m_host->analytics(), *session);
    const std::shared_ptr<CloudSharedEngine> engine = session->engine();
    std::optional<CloudSharedEngine::Opened> opened;
    if (engine) {
        auto asking = engine->opened();
        auto answer = co_await asking;
        // A failed answer leaves `opened` empty; the window still becomes shared, without that
        // content.
        if (answer)
            opened = std::move(*answer);
    }
    // The last point to give up. Until here the window still has its private storage, so returning
    // false leaves it a working private window.
    if (!document || !self)
        co_return false;

    // Read before the window changes over. The private remains are cleared under this id, while
    // the share sheet is asked for under the id of the row.
    const QString formerId = document->model().id;
    // The storage is detached before the script's record and copy are deleted, so the window no
    // longer rests on them when they go.
    retire(*document);
    forgetSharedPrivateScript(formerId);
    if (NativeShareSheetRequests* sheets = m_host->services().shareSheets)
        sheets->request(row.id);
    engines->becomeShared(*document, session, row, std::move(opened));
    NativeSharingSteps::observeWindow(*document);
    m_host->updateLive();
    postLibraryRefresh();
    co_return true;
}

// Cuts the window loose from its private storage and marks it as unchanged. Nothing is saved here,
// so text that must reach the private store has to be flushed before the call.
void NativeCloudSharing::retire(ScreenplayDocument& document)
{
    document.scriptStorage().detach();
    document.setStorage(nullptr);
    document.updateChangeCount(ScreenplayDocument::ChangeKind::Cleared);
}

// Tells both kinds of listener: the notification service, if there is one, and whoever is
// connected to the signal.
void NativeCloudSharing::postLibraryRefresh()
{
    if (NativeCloudNotifications* notices = m_host->services().notifications)
        notices->postCloudLibraryNeedsRefresh();
    Q_EMIT cloudLibraryNeedsRefresh();
}
