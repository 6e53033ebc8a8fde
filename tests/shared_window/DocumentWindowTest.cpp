#include "WindowTestSupport.h"

#include "shared/window/NativeSharedNoticeRow.h"
#include "shared/window/NativeSharedStatusViews.h"
#include "shared/window/NativeSharedWindowViews.h"
#include "window/ScreenplayWindowServices.h"

namespace {

class SharedDocumentWindow : public SharedWindowTest {};

// The shared views in a real document window: the banner above the page, the card over the content.
TEST_F(SharedDocumentWindow, TheDocumentWindowShowsTheSharedViews)
{
    ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
    const auto kept = services.sharedView;
    services.sharedView = &NativeSharedWindowViews::make;

    const auto doc = document(true);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, opened());
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    doc->makeWindowControllers();
    ASSERT_FALSE(doc->windows().isEmpty());
    auto* shown = qobject_cast<QWidget*>(doc->windows().first());
    shown->resize(1000, 700);
    shown->show();
    drain();

    ASSERT_TRUE(shown->findChild<NativeSharedStatusBanner*>());
    ASSERT_TRUE(shown->findChild<NativeSharedStatusBlock*>());
    ASSERT_TRUE(shown->findChild<NativeSharedStatusLabel*>());
    ASSERT_TRUE(shown->findChild<NativeSharedEditorNotice*>());

    window->refresh(state(NativeSharedSyncStatus::offline));
    window->setEditorNotice(QStringLiteral("That's too much text to add to a shared script at once."));
    drain();
    EXPECT_TRUE(shown->findChild<NativeSharedStatusBanner*>()->row()->isVisible());
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("document-window-offline.png"))));

    window->refresh(state(NativeSharedSyncStatus::needsUpdate));
    drain();
    NativeSharedStatusBlock* block = shown->findChild<NativeSharedStatusBlock*>();
    EXPECT_TRUE(block->card()->isVisible());
    EXPECT_GT(block->width(), 500);
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("document-window-blocked.png"))));

    QCoro::waitFor(window->close());
    doc->close();
    services.sharedView = kept;
}

} // namespace
