// Following a private script that became shared: its window becomes the shared script's window, or gives
// way to one that already shows it.
#include "cloud/sharing/NativeCloudSharing.h"

#include "cloud/sharing/NativeSharingSteps.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "service/NativeCollaborationAPI.h"

#include <algorithm>

namespace {

// Takes the pointer and the id by value, so both live in the coroutine's own frame and stay valid
// after the caller's reference has gone.
QCoro::Task<void> follow(QPointer<NativeCloudSharing> self, QString documentId)
{
    if (!self)
        co_return;
    auto following = self->followToShared(documentId, std::nullopt);
    co_await following;
}

} // namespace

void NativeCloudSharing::scriptMovedToShared(const QString& documentId)
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its Task
    // object, so the caller does not wait for the follow.
    follow(QPointer<NativeCloudSharing>(this), documentId);
}

// Returns the window that shows the shared script at the end, or null when nothing was followed.
// The work goes from saving the private copy through fetching the library row to one of two
// endings: an already open shared window takes over, or this window is turned into the shared one.
QCoro::Task<ScreenplayDocument*> NativeCloudSharing::followToShared(QString documentId,
                                                                    std::optional<NativeSharedLibraryRow> row)
{
    // Held weakly because the window can close during any of the waits below; it is tested again
    // before later use.
    const QPointer<ScreenplayDocument> document = m_host->openDocument(documentId);
    if (!document || document->sharedWindow())
        co_return nullptr;
    QSet<QString>& running = NativeSharedFollows::running();
    // One follow per script: a second call for the same id returns null at once and leaves the
    // running one alone.
    if (running.contains(documentId))
        co_return nullptr;
    running.insert(documentId);
    // Nothing may be typed into the private copy while it is followed.
    document->freezes().freezeForFollow(true);
    // Each exit after the insert above has to go through this. An exit that skipped it would leave
    // the window frozen and the id in the set, and later follows of that script would be turned
    // away.
    const auto end = [&running, documentId, document](ScreenplayDocument* shown) {
        if (document)
            document->freezes().freezeForFollow(false);
        running.remove(documentId);
        return shown;
    };

    auto sealing = NativeSharingSteps::sealAndFlush(document);
    co_await sealing;

    const NativeShareEnvironment env = m_host->services().environment;
    const std::optional<NativeShareEnvironment::Account> account = env.account ? env.account() : std::nullopt;
    if (!account || !document)
        co_return end(nullptr);

    // A caller that already has the row saves the fetch. A failed token, a missing api and a
    // failed fetch all leave the row empty and end in followFailed.
    if (!row) {
        auto fetchingToken = env.token();
        const std::expected<QString, NativeAnyError> token = co_await fetchingToken;
        if (token && env.api) {
            auto fetchingRow = env.api->sharedRow(documentId, *token);
            auto fetched = co_await fetchingRow;
            if (fetched)
                row = std::move(*fetched);
        }
        if (!document)
            co_return end(nullptr);
        if (!row) {
            followFailed(*document);
            co_return end(nullptr);
        }
    }

    const std::shared_ptr<CloudSharedSessions> engines = m_host->services().sessions;
    // A window may already show this script for this account; it counts only if it also has a
    // session, since the stranded saves go into that session.
    const QPointer<ScreenplayDocument> found = m_host->openSharedDocument(documentId, account->userId);
    const std::shared_ptr<CloudSharedSession> foundSession = found && engines ? engines->sessionOf(*found) : nullptr;
    if (found && foundSession) {
        auto flushing = NativeSharingSteps::sealAndFlush(document);
        co_await flushing;
        auto takingIn = takeInStranded(foundSession);
        const std::optional<QString> notice = co_await takingIn;
        if (notice && found)
            found->notices().setStorageNotice(notice);
        // Retired before closing, so the close meets a document with no storage and no pending
        // changes.
        if (document) {
            retire(*document);
            document->close();
        }
        if (found)
            m_host->bringSharedForward(*found);
        co_return end(found);
    }

    std::shared_ptr<CloudSharedSession> session;
    if (engines) {
        auto opening = engines->open(*row, account->userId);
        session = co_await opening;
    }
    if (!document)
        co_return end(nullptr);
    if (!session) {
        followFailed(*document);
        co_return end(nullptr);
    }
    // The session is open, so the script no longer needs a retry. Only the waiting notice is
    // cleared; a different storage notice stays.
    NativeSharedFollows::waiting().remove(documentId);
    if (document->notices().storageNotice() == std::optional<QString>(waitingNotice))
        document->notices().setStorageNotice(std::nullopt);

    // Flushed before the take-in, because takeInStranded starts from the count of queued saves.
    auto flushing = NativeSharingSteps::sealAndFlush(document);
    co_await flushing;
    auto takingIn = takeInStranded(session);
    const std::optional<QString> notice = co_await takingIn;
    NativeSharingSteps::sendOpened(m_host->analytics(), *session);
    std::optional<CloudSharedEngine::Opened> opened;
    if (const std::shared_ptr<CloudSharedEngine> engine = session->engine()) {
        auto asking = engine->opened();
        auto answer = co_await asking;
        if (answer)
            opened = std::move(*answer);
    }
    if (!document)
        co_return end(nullptr);

    // The window lets go of its private storage before it becomes the shared script's window.
    retire(*document);
    engines->becomeShared(*document, session, *row, std::move(opened));
    NativeSharingSteps::observeWindow(*document);
    if (notice)
        document->notices().setStorageNotice(notice);
    m_host->updateLive();
    co_return end(document);
}

// Leaves the window private and readable as offline, and puts its id in the waiting set that
// retryWaitingFollows goes through.
ScreenplayDocument* NativeCloudSharing::followFailed(ScreenplayDocument& document)
{
    NativeSharedFollows::waiting().insert(document.model().id);
    document.notices().setStorageNotice(waitingNotice);
    if (auto* sync = NativeSharingSteps::syncOf(document))
        sync->setStatus({NativeCloudScriptSyncStatus::Kind::Offline, {}});
    return nullptr;
}

QCoro::Task<void> NativeCloudSharing::retryWaitingFollows()
{
    // Works on a sorted copy, because followToShared removes ids from the waiting set while this
    // loop runs and a QSet has no fixed order. An id whose window is not open yields null there
    // and stays in the set.
    QStringList ids = NativeSharedFollows::waiting().values();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        auto following = followToShared(id, std::nullopt);
        co_await following;
    }
}
