// The window's life after binding: the active-window watch, the status actions, the reopen after a
// sign-in, the bounded close and whether closing must ask first.
#include "shared_window/NativeSharedWindow.h"

#include "document/ScreenplayDocument.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared/store/NativeSharedMetaUploader.h"
#include "shared_window/NativeSharedMoment.h"
#include "shared_window/NativeSharedResumeOnce.h"

#include <QEvent>
#include <QUndoStack>

namespace {

// Tells the window's session, each time the watched window becomes active, to catch up.
class KeyWatch final : public QObject {
public:
    KeyWatch(QObject* window, std::function<void()> becameKey)
        : QObject(window)
        , m_becameKey(std::move(becameKey))
    {
        // Parented to the watched window, so the watch ends with it; Qt drops a destroyed object
        // from the event filters by itself.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::WindowActivate)
            m_becameKey();
        // False lets the event go on to the window, since the watch only listens.
        return false;
    }

private:
    std::function<void()> m_becameKey;
};

} // namespace

void NativeSharedWindow::observe(QObject* window)
{
    // Removes the earlier watch, so that one activation makes one call. The pointer is null if the
    // watched window already took its watch along, and deleting null does nothing.
    delete m_keyObserver.data();
    if (!window)
        return;
    // The session is looked up at each activation, so after a reopen the new session is the one
    // told.
    const QPointer<NativeSharedWindow> self(this);
    m_keyObserver = new KeyWatch(window, [self] {
        if (self)
            self->m_session->cameBack(true);
    });
}

void NativeSharedWindow::perform(NativeSharedStatusView::Action action)
{
    // Held here: a hook may end the window.
    const std::shared_ptr<const NativeSharedWindowHooks> hooks = m_hooks;
    const NativeSharedWindowHooks& installed = *hooks;
    switch (action) {
    case NativeSharedStatusView::Action::checkForUpdates:
        // The installed check does nothing (and sends no event) while no check can start.
        if (installed.checkForUpdates)
            installed.checkForUpdates();
        break;
    case NativeSharedStatusView::Action::signIn:
        // The library window first: it takes the ask for its sign-in only while it is on screen.
        if (installed.showLibrary)
            installed.showLibrary();
        if (installed.askToSignIn)
            installed.askToSignIn();
        break;
    case NativeSharedStatusView::Action::library:
        if (installed.showLibrary)
            installed.showLibrary();
        break;
    }
}

// ---- reopen

void NativeSharedWindow::reopen()
{
    if (m_reopening || m_closing)
        return;
    // Set before the task starts, because a QCoro task runs at once up to its first suspension and
    // at its end compares m_reopening with the moment it was given.
    m_reopening = std::make_shared<NativeSharedMoment>();
    reopenTask(weak_from_this(), m_reopening);
    refresh();
}

QCoro::Task<void> NativeSharedWindow::reopened()
{
    // The local copy keeps the moment alive through the wait, as the task resets m_reopening
    // before it reaches the moment.
    if (const std::shared_ptr<NativeSharedMoment> running = m_reopening)
        co_await running->wait();
}

QCoro::Task<void> NativeSharedWindow::reopenTask(std::weak_ptr<NativeSharedWindow> weak,
                                                 std::shared_ptr<NativeSharedMoment> done)
{
    if (const std::shared_ptr<NativeSharedWindow> window = weak.lock()) {
        auto reopening = window->reopenNow();
        co_await reopening;
    }
    if (const std::shared_ptr<NativeSharedWindow> window = weak.lock()) {
        if (window->m_reopening == done)
            window->m_reopening.reset();
        window->refresh();
    }
    // Reached even when the window is gone, so no waiter hangs, and after m_reopening is cleared,
    // so whoever resumes no longer sees this reopen as running.
    done->reach();
}

// Replaces the session in a fixed order: stop the adapters, note what is still unsent, close the
// old session, open a new one for the same row and user, then bind the document again. Values read
// before a co_await may be stale after it, which is why the document is looked up again.
QCoro::Task<void> NativeSharedWindow::reopenNow()
{
    const std::shared_ptr<NativeSharedWindow> self = shared_from_this();
    const std::shared_ptr<NativeSharedSession> old = m_session;
    if (const std::shared_ptr<NativeSharedEditorBinding> binding = m_binding) {
        auto disposing = binding->dispose();
        co_await disposing;
    }
    {
        auto stopping = stopFields();
        co_await stopping;
    }
    // Read only after the binding is disposed and the fields are flushed, so just the work that
    // did not get through is carried over. stopFields() leaves m_fields in place, which keeps its
    // base readable here.
    std::optional<NativeSharedEditorBinding::Carried> carried;
    std::optional<NativeDocumentFields> fieldsBase;
    if (m_binding && m_binding->hasUnsent())
        carried = m_binding->carried();
    if (m_fields && m_fields->unsent())
        fieldsBase = m_fields->base();
    m_binding.reset();
    stopWaiting();
    disconnect(m_watch);

    const std::shared_ptr<NativeSharedEngines> engines = m_engines;
    if (engines) {
        auto closing = engines->close(old);
        co_await closing;
    }
    // Starts as a cancellation error, so a window without a registry takes the failure path below.
    std::expected<NativeSharedSessionRef, NativeAnyError> opened =
        std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (engines) {
        auto opening = engines->openSession(m_row, old->userId());
        opened = co_await opening;
    }
    if (!opened || !opened->session) {
        // Back on the old session, which waits for its document again.
        start();
        co_return;
    }
    const std::shared_ptr<NativeSharedSession> fresh = opened->session;
    ScreenplayDocument* document = m_document;
    // The document may have gone during the waits. The fresh session then has no window to use it
    // and is closed again here.
    if (!document) {
        auto closing = engines->close(fresh);
        co_await closing;
        co_return;
    }
    auto reading = fresh->engine()->opened();
    const SharedResult<std::optional<Opened>> read = co_await reading;
    // A failed read and an engine with no document both become none.
    const std::optional<Opened> openedDocument = read && *read ? std::optional(**read) : std::nullopt;

    m_session = fresh;
    Q_EMIT sessionChanged();
    // Looked up once more, since the read suspended and the handlers of sessionChanged have run.
    document = m_document;
    if (document) {
        // Unsent edits come first: the editor's text stays as it is and is bound at the heads it
        // was last rendered from, not at the newly opened ones.
        if (carried) {
            // Copied out first, because makeBinding takes the heads by reference and the next line
            // moves `carried` away.
            const AutomergeHeads heads = carried->renderedHeads;
            makeBinding(heads, std::move(carried), std::move(fieldsBase));
        } else if (openedDocument && !fieldsBase) {
            // The whole model is replaced here, so undo steps recorded against the previous text
            // no longer apply.
            document->undoStack()->clear();
            document->storageHost().showSharedModel(openedDocument->model);
            document->setDisplayName(openedDocument->model.meta.title);
            makeBinding(openedDocument->heads, std::nullopt, std::nullopt);
        } else if (openedDocument) {
            // Only the fields are unsent: the elements come from the engine while the rest of the
            // document's model stays, so a title typed before the reopen is not overwritten. The
            // fields' old base goes along for the new binding.
            QuirewellDocumentModel kept = document->model();
            kept.elements = openedDocument->model.elements;
            document->storageHost().showSharedModel(std::move(kept));
            makeBinding(openedDocument->heads, std::nullopt, std::move(fieldsBase));
        }
    }
    start();
}

// ---- close

QCoro::Task<void> NativeSharedWindow::close()
{
    const std::shared_ptr<NativeSharedWindow> self = shared_from_this();
    if (!m_closing) {
        // Set before the task runs, which blocks any new reopen and makes a second close() wait on
        // the same moment instead of starting another task.
        m_closing = std::make_shared<NativeSharedMoment>();
        closeTask(self, m_closing);
        refresh();
    }
    const std::shared_ptr<NativeSharedMoment> closing = m_closing;
    // Bounds the wait, not the work: a close that needs 5 s lets the caller go on after 3 s, while
    // the task keeps the window alive through its own pointer and finishes.
    auto waiting = waitAtMost(closeWait, m_session->clock(), closing);
    co_await waiting;
}

QCoro::Task<void> NativeSharedWindow::closeTask(std::shared_ptr<NativeSharedWindow> self,
                                                std::shared_ptr<NativeSharedMoment> done)
{
    // A running reopen may still swap m_session, so it has to end first; otherwise the old session
    // would be closed and the fresh one left open.
    if (const std::shared_ptr<NativeSharedMoment> reopening = self->m_reopening)
        co_await reopening->wait();
    if (const std::shared_ptr<NativeSharedEditorBinding> binding = self->m_binding) {
        auto disposing = binding->dispose();
        co_await disposing;
    }
    {
        auto stopping = self->stopFields();
        co_await stopping;
    }
    self->stopWaiting();
    disconnect(self->m_watch);
    delete self->m_keyObserver.data();
    // The text of a removed script, kept for the writer to copy, goes with the window.
    if (self->m_keepsUnsent) {
        if (ScreenplayDocument* document = self->m_document)
            document->clearSharedScript();
    }
    if (const std::shared_ptr<NativeSharedEngines> engines = self->m_engines) {
        auto closing = engines->close(self->m_session);
        co_await closing;
    }
    done->reach();
}

// Shared by the reopen and the close. Each adapter is emptied before it is stopped, and the
// objects stay in place, so unsent() and base() can still be asked afterwards.
QCoro::Task<void> NativeSharedWindow::stopFields()
{
    const std::shared_ptr<NativeSharedWindow> self = shared_from_this();
    if (ScreenplayDocument* document = m_document) {
        // An open card draft is committed before the board drains, so that the drain covers it
        // too.
        if (const std::function<void()>& commit = document->cards().commitBoardDraft())
            commit();
    }
    if (NativeSharedBoardSync* board = m_board.get()) {
        // The board may be destroyed while the drain is awaited; the QPointer is then null and the
        // stop is skipped.
        const QPointer<NativeSharedBoardSync> held(board);
        auto draining = board->drained();
        co_await draining;
        if (held)
            held->stop();
    }
    if (const std::shared_ptr<NativeSharedFieldSync> fields = m_fields) {
        auto flushing = fields->flush();
        co_await flushing;
        fields->stop();
    }
    if (const std::shared_ptr<NativeSharedMetaUploader> meta = m_meta) {
        auto flushing = meta->flush();
        co_await flushing;
        meta->stop();
    }
    disconnect(m_metaWatch);
    disconnect(m_metaContentWatch);
}

QCoro::Task<void> NativeSharedWindow::waitAtMost(double seconds, std::shared_ptr<NativeSharedClock> clock,
                                                 std::shared_ptr<NativeSharedMoment> done)
{
    // A moment already reached needs neither timer nor helper task.
    if (done->reached())
        co_return;
    auto once = std::make_shared<NativeSharedResumeOnce>();
    // The timer fires on the clock's own thread; the waiter goes on on the main thread.
    const std::shared_ptr<NativeScheduled> timer =
        clock ? clock->after(seconds, [once] { MainThread::post([once] { once->resume(); }); }) : nullptr;
    // The lambda captures nothing and takes its values as parameters: a coroutine copies those
    // into its frame, whereas captures would die with the temporary lambda at the first
    // suspension. It runs on after a timeout until `done` is reached.
    [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<NativeSharedResumeOnce> once,
       std::shared_ptr<NativeScheduled> timer) -> QCoro::Task<void> {
        co_await done->wait();
        if (timer)
            timer->cancel();
        once->resume();
    }(done, once, timer);
    co_await once->wait();
}

// ---- asking before closing

QCoro::Task<bool> NativeSharedWindow::asksBeforeClosing()
{
    const std::shared_ptr<NativeSharedWindow> self = shared_from_this();
    {
        // Flushed first, so edits that merely had not reached the engine yet do not cause a
        // question. The state is read afterwards for the same reason.
        auto flushing = flushHeld();
        co_await flushing;
    }
    const NativeSharedSessionState& state = m_session->state();
    if (!state.durable)
        co_return true;
    if (state.status == NativeSharedSyncStatus::waitingForKey && state.holdsUnsent)
        co_return true;
    if (m_binding && m_binding->hasUnsent())
        co_return true;
    // Once a removal cleared the script, its fields differ from the script's by the clearing alone.
    if (m_fields && !m_cleared && m_fields->unsent())
        co_return true;
    // Text kept from a removed script is lost when the window closes.
    co_return m_keepsUnsent;
}
