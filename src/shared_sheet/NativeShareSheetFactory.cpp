/*
 * Builds the share sheet's controller for a script window that has a current session. The
 * controller gets a new session adapter and three callbacks. They reach the window and document
 * through QPointer, which turns null when its object is destroyed, so each callback tests it
 * first.
 */
#include "shared_sheet/NativeShareSheetFactory.h"

#include "document/ScreenplayDocument.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/NativeSharedSheetSession.h"
#include "shared_window/NativeSharedWindow.h"

#include <QPointer>

namespace NativeShareSheetFactory {

std::shared_ptr<NativeShareSheetController> forWindow(ScreenplayDocument& document, NativeSafetyCodeCache* codes,
                                                      std::function<void()> showLibrary)
{
    NativeSharedWindow* window = NativeSharedWindow::of(document);
    // A shared window may have no current session yet; both cases give null, which the toolbar
    // button takes as no sheet.
    if (!window || !window->currentSession())
        return nullptr;
    // The actions hold the window and the document weakly: the sheet never keeps either alive.
    const QPointer<NativeSharedWindow> heldWindow(window);
    const QPointer<ScreenplayDocument> heldDocument(&document);
    NativeShareSheetController::Actions actions;
    actions.sendHeld = [heldWindow]() -> QCoro::Task<void> {
        if (!heldWindow)
            co_return;
        auto flushing = heldWindow->flushHeld();
        co_await flushing;
    };
    // Text edits and field edits are held separately, so either one counts. A window already gone
    // reports nothing unsent.
    actions.holdsUnsent = [heldWindow] {
        if (!heldWindow)
            return false;
        if (heldWindow->binding() && heldWindow->binding()->hasUnsent())
            return true;
        return heldWindow->fields() && heldWindow->fields()->unsent();
    };
    // The document closes before the library is shown; the library still comes forward when the
    // document is already gone.
    actions.onLeft = [heldDocument, showLibrary = std::move(showLibrary)] {
        if (heldDocument)
            heldDocument->close();
        if (showLibrary)
            showLibrary();
    };
    return NativeShareSheetController::make(std::make_shared<NativeSharedSheetSession>(window->currentSession()),
                                            std::move(actions), codes);
}

} // namespace NativeShareSheetFactory
