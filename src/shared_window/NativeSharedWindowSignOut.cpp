// The window's part in the shared sign-out: what it still holds goes into the engine, then its session
// ends for sign-out.
#include "shared_window/NativeSharedWindow.h"

#include "document/ScreenplayDocument.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedSignOut.h"

QString NativeSharedWindow::signOutUserId() const
{
    return m_session->userId();
}

QCoro::Task<void> NativeSharedWindow::settle(std::shared_ptr<NativeSharedEditorBinding> binding)
{
    // A loop, because another push may have begun by the time this wait resumes.
    while (binding->inFlight()) {
        auto settling = binding->settled();
        co_await settling;
    }
}

// Stops nothing, unlike stopFields(), so the window stays usable if the user decides not to close
// or sign out.
QCoro::Task<void> NativeSharedWindow::flushHeld()
{
    const std::shared_ptr<NativeSharedWindow> self = shared_from_this();
    // The local copy keeps the binding alive through the waits, during which a reopen can reset
    // m_binding.
    if (const std::shared_ptr<NativeSharedEditorBinding> binding = m_binding) {
        co_await settle(binding);
        if (!binding->isDisposed() && binding->hasUnsent()) {
            binding->pump(NativeSharedEditorBinding::Trigger::flush);
            // Waits for the push just started, so its edits are not still under way when the
            // fields follow.
            co_await settle(binding);
        }
    }
    if (const std::shared_ptr<NativeSharedFieldSync> fields = m_fields) {
        auto flushing = fields->flush();
        co_await flushing;
    }
    if (ScreenplayDocument* document = m_document) {
        // The draft has to be committed before the drain, or it would miss it.
        if (const std::function<void()>& commit = document->cards().commitBoardDraft())
            commit();
    }
    if (NativeSharedBoardSync* board = m_board.get()) {
        auto draining = board->drained();
        co_await draining;
    }
}

// Flushes nothing itself, so held work has to go through flushHeld() beforehand.
QCoro::Task<void> NativeSharedWindow::signOut()
{
    auto ending = NativeSharedSignOut::endSession(m_session);
    co_await ending;
}
