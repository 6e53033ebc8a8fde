/*
 * Looks up the document's shared window and builds the requested kind of view on it, with the
 * caller's parent; a document without such a window gets null. The status and notice views take
 * the window itself. The key-change notice is fed a session instead, again after each
 * sessionChanged, while the avatars view gets the session and clock current when it is made.
 */
#include "shared/window/NativeSharedWindowViews.h"

#include "shared/adapters/keys/NativeKeyNoticeSession.h"
#include "shared/adapters/keys/NativeSharedKeyChangeNotice.h"
#include "shared/session/NativeSharedSession.h"
#include "shared/window/NativeSharedStatusViews.h"
#include "shared/window/NativeSharedWindow.h"
#include "shared/window/PresenceAvatarsView.h"

namespace {

// The key-change notice follows the window's session, also after a reopen.
QWidget* keyChangeNotice(NativeSharedWindow& window, QWidget* parent)
{
    auto* notice = new NativeSharedKeyChangeNotice(parent);
    // The cast yields null for a session that is not a NativeKeyNoticeSession, so the notice then
    // drops the previous one instead of keeping it.
    const auto follow = [notice, held = QPointer<NativeSharedWindow>(&window)] {
        if (held)
            notice->setSession(std::dynamic_pointer_cast<NativeKeyNoticeSession>(held->currentSession()));
    };
    QObject::connect(&window, &NativeSharedWindow::sessionChanged, notice, follow);
    // The signal reports later changes only; this call hands over the session already there.
    follow();
    return notice;
}

} // namespace

QWidget* NativeSharedWindowViews::make(ScreenplayWindowServices::SharedView kind, ScreenplayDocument& document,
                                       QWidget* parent)
{
    NativeSharedWindow* window = NativeSharedWindow::of(document);
    if (!window)
        return nullptr;
    using Kind = ScreenplayWindowServices::SharedView;
    switch (kind) {
    case Kind::StatusBanner: return new NativeSharedStatusBanner(*window, parent);
    case Kind::KeyChangeNotice: return keyChangeNotice(*window, parent);
    case Kind::EditorNotice: return new NativeSharedEditorNotice(*window, parent);
    case Kind::BoardNotice: return new NativeSharedBoardNotice(*window, parent);
    case Kind::StatusBlock: return new NativeSharedStatusBlock(*window, parent);
    case Kind::StatusLabel: return new NativeSharedStatusLabel(*window, parent);
    case Kind::PresenceAvatars:
        return new PresenceAvatarsView(window->currentSession(), window->currentSession()->clock(), parent);
    case Kind::ChangesPanel: return nullptr;
    }
    return nullptr;
}
