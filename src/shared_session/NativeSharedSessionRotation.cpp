// Key rotation when the script's row asks for one, and the uploader of the script's sealed meta.

#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeKeyRotation.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"
#include "shared/store/NativeSharedMetaUploader.h"

#include <algorithm>

namespace {

// The longest wait between two rotations that could not happen now.
constexpr double LongestRotationWait = 900;
// Once the wait is back at this value, rotations that keep answering retryLater wait 30, 60, 120,
// 240, 480 and then 900 at each further try.
constexpr double FirstRotationWait = 30;

} // namespace

// May be called at any moment on an open or ended session: the checks run in turn, and a call that
// passes them starts a rotation or leaves a note for the running one. The retry timer and the end
// of a rotation both come back through here, so they meet the same checks as a first request.
void NativeSharedSession::rotateSoon()
{
    if (m_closed || m_state.stopped)
        return;
    // Read access never rotates; nor does a row that does not ask for it.
    if (m_state.access != NativeSharedAccess::Edit || !m_rowAsksRotation)
        return;
    // The service refused a rotation for this very row: wait for the row to change.
    if (m_refusedFor && *m_refusedFor == m_rowSignature)
        return;
    if (!m_identity)
        return;
    // Requests made during a run collapse into one flag; rotation() calls back here once at its
    // end, however many there were.
    if (m_rotating) {
        m_rotateAgain = true;
        return;
    }
    // This attempt takes the place of a waiting retry. The length of the next wait is left alone,
    // so repeated failures still back off.
    cancelRotationRetry();

    // Set before the call, because the coroutine starts running at once and may clear the flag
    // before it returns. Set afterwards, it could stay true with nothing running.
    m_rotating = true;
    // The task is not awaited. The coroutine's by-value parameters keep what it uses, including
    // the row signature as it was at the start.
    rotation(weak_from_this(), m_engine, m_documentId, m_userId, m_identity, m_directory, m_members, m_store,
             m_rowSignature);
}

// Holds the session weakly while the keys are rotated, so a session may go away meanwhile and the
// outcome is then dropped. From the lock on, it is held strongly to the end, across the row fetch
// as well.
QCoro::Task<void> NativeSharedSession::rotation(std::weak_ptr<NativeSharedSession> weak,
                                                std::shared_ptr<NativeSharedDocumentEngine> engine, QString documentId,
                                                QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                                std::shared_ptr<NativeKeyDirectory> directory,
                                                std::shared_ptr<SessionMemberList> members,
                                                std::shared_ptr<NativeSharedLocalStore> store, QString signature)
{
    NativeKeyRotation::MembersFetch fetch =
        [members]() -> QCoro::Task<NativeKeyRotation::Result<QList<NativeSharedMember>>> {
        auto refreshing = members->refresh();
        co_return co_await refreshing;
    };
    auto rotating = NativeKeyRotation::rotate(engine, documentId, userId, identity, directory, std::move(fetch), store,
                                              &ScreenplayMeasure::oneOffStats);
    const NativeRotationResult outcome = co_await rotating;

    std::shared_ptr<NativeSharedSession> session = weak.lock();
    if (!session)
        co_return;
    // Cleared before the closed check, so that those waiting in rotationEnded() are released even
    // when the session ended during the run.
    session->m_rotating = false;
    // The list is emptied before the handles run, since a resumed waiter may add to it. Waiters
    // run inside resume() and may close the session, hence the check after the loop.
    for (const std::coroutine_handle<> waiting : std::exchange(session->m_rotationWaiters, {}))
        waiting.resume();
    const auto running = [&session] { return !session->m_closed && !session->m_state.stopped; };
    if (!running())
        co_return;

    switch (outcome) {
    case NativeRotationResult::retryLater: {
        const double wait = session->m_rotationRetryWait;
        // The present wait is used below and the next one stored: at 480, this retry waits 480 and
        // the one after it 900, not 960.
        session->m_rotationRetryWait = std::min(2 * wait, LongestRotationWait);
        if (session->m_clock) {
            session->m_rotationRetry = session->m_clock->after(wait, [weak] {
                MainThread::post([weak] {
                    if (const std::shared_ptr<NativeSharedSession> later = weak.lock()) {
                        // This retry has fired, so its handle is let go before rotateSoon() would
                        // cancel it.
                        later->m_rotationRetry.reset();
                        later->rotateSoon();
                    }
                });
            });
        }
        break;
    }
    case NativeRotationResult::refused: {
        session->m_rotationRetryWait = FirstRotationWait;
        // The signature from the start of the run, not the present one: a row that changed during
        // the run is not held back by a refusal of the older row.
        session->m_refusedFor = signature;
        auto fetching = session->fetchRow();
        co_await fetching;
        break;
    }
    case NativeRotationResult::rotated:
    case NativeRotationResult::alreadyRotated: {
        session->m_rotationRetryWait = FirstRotationWait;
        // Without this, a request noted during the run would rotate again for a demand already
        // met. rotateSoon() below goes on only if the flag has been set again since.
        session->m_rowAsksRotation = false;
        if (session->m_scheduler)
            session->m_scheduler->trigger();
        auto fetching = session->fetchRow();
        co_await fetching;
        break;
    }
    }

    // Asked again because the session may have ended while the row was fetched. After retryLater,
    // this call cancels the retry just scheduled and tries at once.
    if (session->m_rotateAgain && running()) {
        session->m_rotateAgain = false;
        session->rotateSoon();
    }
}

void NativeSharedSession::cancelRotationRetry()
{
    if (const std::shared_ptr<NativeScheduled> retry = std::exchange(m_rotationRetry, nullptr))
        retry->cancel();
}

// Returns at once when no rotation runs, else when the current one has finished. A follow-up
// started through m_rotateAgain is not waited for.
QCoro::Task<void> NativeSharedSession::rotationEnded()
{
    struct Ended {
        NativeSharedSession& session;
        bool await_ready() const noexcept { return !session.m_rotating; }
        void await_suspend(std::coroutine_handle<> handle) { session.m_rotationWaiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // Keeps the session alive while suspended: the awaiter refers to it, and rotation() must still
    // be able to lock it to resume the handle.
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    co_await Ended{*this};
}

std::shared_ptr<NativeSharedMetaUploader> NativeSharedSession::metaUploader()
{
    NativeSharedMetaUploader::Parts parts;
    parts.documentId = m_documentId;
    parts.userId = m_userId;
    parts.keyring = m_keyring;
    // A token is asked for at every put, and its error is returned without calling the service.
    // The captures are read after that wait, so the function object has to outlive the call.
    parts.put = [api = m_api, token = m_token, documentId = m_documentId](
                    qint64 generation, QString metaCt) -> QCoro::Task<std::expected<void, NativeAnyError>> {
        auto asking = token();
        const auto answer = co_await asking;
        if (!answer)
            co_return std::unexpected(answer.error());
        auto putting = api->putMeta(documentId, generation, std::move(metaCt), *answer);
        co_return co_await putting;
    };
    parts.clock = m_clock;
    // Reads the access when asked, so a change to read access after the uploader was made counts.
    parts.canSend = [shared = m_shared] { return shared->currentAccess() == NativeSharedAccess::Edit; };
    parts.delay = 10.0;
    return NativeSharedMetaUploader::make(std::move(parts));
}
