#include "shared_window/NativeSharedWindowViews.h"

#include "shared_adapters/keys/NativeKeyNoticeSession.h"
#include "shared_adapters/keys/NativeSharedKeyChangeNotice.h"
#include "editor/ScreenplayEditorSession.h"
#include "shared_authorship_views/NativeAnimationScope.h"
#include "shared_authorship_views/NativeChangesPanelHost.h"
#include "shared_authorship_views/NativeChangesToolbarButton.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "shared_window/NativeSharedWindow.h"
#include "shared_window/PresenceAvatarsView.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"

namespace {

// The key-change notice follows the window's session, also after a reopen.
QWidget* keyChangeNotice(NativeSharedWindow& window, QWidget* parent)
{
    auto* notice = new NativeSharedKeyChangeNotice(parent);
    const auto follow = [notice, held = QPointer<NativeSharedWindow>(&window)] {
        if (held)
            notice->setSession(std::dynamic_pointer_cast<NativeKeyNoticeSession>(held->currentSession()));
    };
    QObject::connect(&window, &NativeSharedWindow::sessionChanged, notice, follow);
    follow();
    return notice;
}

// The avatars follow the window's session, also after a reopen: the closed one hears nobody any more.
QWidget* presenceAvatars(NativeSharedWindow& window, QWidget* parent)
{
    const std::shared_ptr<NativeSharedSession>& session = window.currentSession();
    auto* avatars = new PresenceAvatarsView(session, session->clock(), parent);
    QObject::connect(&window, &NativeSharedWindow::sessionChanged, avatars,
                     [avatars, held = QPointer<NativeSharedWindow>(&window)] {
                         if (held && held->currentSession())
                             avatars->setSession(held->currentSession(), held->currentSession()->clock());
                     });
    return avatars;
}

// The Changes panel's host in the document window's main row, told of the caret's element and of the
// window's own side pane.
QWidget* changesHost(NativeSharedWindow& window, ScreenplayDocument& document, QWidget* parent)
{
    NativeAttributionModel* model = window.attributionModel();
    if (!model)
        return nullptr;
    auto* documentWindow = parent ? qobject_cast<ScreenplayDocumentWindow*>(parent->window()) : nullptr;
    ScreenplayDocumentView* view = documentWindow ? documentWindow->view() : nullptr;
    // The panel's scenes post to the command centre of the window it is in.
    auto* host = new NativeChangesPanelHost(*model, document, view ? view->services().commands : nullptr, parent);
    // A reopen's new session has a new model: the panel starts closed on it.
    const QPointer<NativeSharedWindow> shared(&window);
    QObject::connect(&window, &NativeSharedWindow::sessionChanged, host, [host, held = shared] {
        if (NativeAttributionModel* fresh = held ? held->attributionModel() : nullptr)
            host->setModel(*fresh);
    });
    if (!view)
        return host;
    const QPointer<ScreenplayDocumentView> held(view);
    const auto follow = [host, held] {
        if (!held)
            return;
        host->setSelectedElementID(held->editorSession().selectedElementID());
    };
    const auto pane = [host, held] {
        if (!held)
            return;
        // The window's own pane changes inside its panel spring: a Changes panel still wanted comes back in it.
        const NativeAnimationScope windowPanel(NativeSpring{0.32, 1.0});
        host->setOtherPanelOpen(held->inspectorPane().has_value() && held->showsSidePanel());
    };
    // The pane as it is now is the host's starting point, not a change.
    if (held->inspectorPane().has_value() && held->showsSidePanel())
        host->setOtherPanelOpen(true);
    QObject::connect(&view->editorSession(), &ScreenplayEditorSession::selectedElementChanged, host, follow);
    QObject::connect(view, &ScreenplayDocumentView::paneChanged, host, pane);
    follow();
    return host;
}

} // namespace

QWidget* NativeSharedWindowViews::changesButton(ScreenplayDocument& document, std::function<void()> onOpen,
                                                QWidget* parent)
{
    NativeSharedWindow* window = NativeSharedWindow::of(document);
    NativeAttributionModel* model = window ? window->attributionModel() : nullptr;
    if (!model)
        return nullptr;
    auto* button = new NativeChangesToolbarButton(*model, std::move(onOpen), parent);
    const QPointer<NativeSharedWindow> shared(window);
    QObject::connect(window, &NativeSharedWindow::sessionChanged, button, [button, held = shared] {
        if (NativeAttributionModel* fresh = held ? held->attributionModel() : nullptr)
            button->setModel(*fresh);
    });
    return button;
}

QWidget* NativeSharedWindowViews::make(ScreenplayWindowServices::SharedView kind, ScreenplayDocument& document,
                                       QWidget* parent)
{
    NativeSharedWindow* window = NativeSharedWindow::of(document);
    if (!window)
        return nullptr;
    using Kind = ScreenplayWindowServices::SharedView;
    switch (kind) {
    case Kind::StatusBanner:
        return new NativeSharedStatusBanner(*window, parent);
    case Kind::KeyChangeNotice:
        return keyChangeNotice(*window, parent);
    case Kind::EditorNotice:
        return new NativeSharedEditorNotice(*window, parent);
    case Kind::BoardNotice:
        return new NativeSharedBoardNotice(*window, parent);
    case Kind::StatusBlock:
        return new NativeSharedStatusBlock(*window, parent);
    case Kind::StatusLabel:
        return new NativeSharedStatusLabel(*window, parent);
    case Kind::PresenceAvatars:
        return presenceAvatars(*window, parent);
    case Kind::ChangesPanel:
        return changesHost(*window, document, parent);
    }
    return nullptr;
}
