/*
 * Connects the registry of open sessions to the document windows through two callbacks: one binds
 * a new document to a session, the other answers which session a document shows. Binding goes
 * through becomeShared, which turns the raw head bytes into typed hashes and leaves the building
 * to NativeSharedWindow::becomeShared. Nothing is stored here; the callbacks carry the hooks and a
 * weak reference to the registry.
 */
#include "shared_window/NativeSharedWindowBinder.h"

#include "shared_session/NativeSharedEngines.h"
#include "shared_window/NativeSharedWindow.h"

namespace {

// The coordinator's opened document, with its heads as change hashes; none when a head is no hash.
std::optional<NativeSharedWindow::Opened> openedOf(const std::optional<NativeSharedOpened>& given)
{
    if (!given)
        return std::nullopt;
    QList<AutomergeChangeHash> hashes;
    for (const QByteArray& head : given->heads) {
        const std::optional<AutomergeChangeHash> hash = AutomergeChangeHash::fromBytes(head);
        // One bad head drops the whole result: with three heads of which the second fails, the
        // answer is none, not a document with two heads, which would name a different point in the
        // history.
        if (!hash)
            return std::nullopt;
        hashes.append(*hash);
    }
    return NativeSharedWindow::Opened{given->model, AutomergeHeads(std::move(hashes))};
}

} // namespace

void NativeSharedWindowBinder::install(const std::shared_ptr<NativeSharedEngines>& engines,
                                       std::shared_ptr<const NativeSharedWindowHooks> hooks)
{
    // The registry is handed these callbacks, so a strong pointer captured in them could make it
    // keep itself alive.
    const std::weak_ptr<NativeSharedEngines> weak = engines;
    engines->setWindows(
        [weak, hooks = std::move(hooks)](ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                                         const NativeSharedLibraryRow& row,
                                         const std::optional<NativeSharedOpened>& opened) {
            const std::shared_ptr<NativeSharedEngines> registry = weak.lock();
            // False says that no window took the session.
            if (!registry)
                return false;
            becomeShared(document, std::move(session), row, registry, hooks, opened);
            return true;
        },
        [](const ScreenplayDocument& document) -> std::shared_ptr<NativeSharedSession> {
            const NativeSharedWindow* window = NativeSharedWindow::of(document);
            // A window that closes is no longer the script's window.
            if (!window || window->isClosing())
                return nullptr;
            return window->currentSession();
        });
}

void NativeSharedWindowBinder::becomeShared(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                                            const NativeSharedLibraryRow& row,
                                            std::shared_ptr<NativeSharedEngines> engines,
                                            std::shared_ptr<const NativeSharedWindowHooks> hooks,
                                            const std::optional<NativeSharedOpened>& opened)
{
    NativeSharedWindow::becomeShared(document, std::move(session), row, std::move(engines), std::move(hooks),
                                     openedOf(opened));
}
