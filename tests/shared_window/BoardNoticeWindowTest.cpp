// The board notice in a real document window: a card change on a shared script that may not be edited now
// is refused, and the notice above the beat board says so once per window until the writer dismisses it.
#include "WindowTestSupport.h"

#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardView.h"
#include "document/DocumentSharedBoard.h"
#include "editor/ScreenplayEditorSession.h"
#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "shared_window/NativeSharedWindowViews.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowServices.h"
#include "support/TaskWait.h"

#include <QPushButton>

namespace {

class SharedBoardNotice : public SharedWindowTest {};

TEST_F(SharedBoardNotice, ARefusedCardChangeShowsTheNoticeAboveTheBoardOnce)
{
    ScreenplayWindowServices& services = *windowServices;
    const auto keptViews = services.sharedView;
    const auto keptBoard = services.beatBoard;
    services.sharedView = &NativeSharedWindowViews::make;
    services.beatBoard = [](ScreenplayDocument& document, ScreenplayEditorSession& session,
                            QWidget* parent) -> QWidget* {
        return new NativeBeatBoardView(document, &session, {}, parent);
    };

    const auto doc = document(true);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    // This copy must be updated before it edits: the script cannot be edited now.
    window->refresh(state(NativeSharedSyncStatus::needsUpdate));
    ASSERT_FALSE(window->editable());
    auto* shown = showWindow(*doc, 1000, 700);
    ASSERT_TRUE(shown);
    shown->editorSession()->setViewMode(NativeEditorViewMode::BeatBoard);
    drain();

    auto* board = shown->findChild<NativeBeatBoardView*>();
    // The notice classes share one meta-object, so the board's is told apart by its type.
    NativeSharedBoardNotice* notice = nullptr;
    for (NativeSharedNoticeView* view : shown->findChildren<NativeSharedNoticeView*>())
        if (auto* found = dynamic_cast<NativeSharedBoardNotice*>(view))
            notice = found;
    ASSERT_TRUE(board);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(board->isVisible());
    EXPECT_FALSE(notice->row()->isVisible());

    ASSERT_TRUE(doc->cards().sharedBoard()) << "the window has a board side";
    // Double-clicking the canvas would make a card: refused, and the notice comes.
    const qsizetype cards = doc->model().beats.size();
    QTest::mouseDClick(board->canvas(), Qt::LeftButton, {}, QPoint(400, 300));
    drain();
    EXPECT_EQ(doc->model().beats.size(), cards);
    EXPECT_TRUE(notice->row()->isVisible());
    EXPECT_EQ(notice->row()->text(), QStringLiteral("Cards can be changed once you can edit this script."));
    EXPECT_LT(notice->mapTo(shown, QPoint()).y(), board->mapTo(shown, QPoint()).y()) << "the notice is above the board";
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("board-read-only-notice.png"))));

    // "Dismiss" takes it away; the next refusal in this window is silent.
    ASSERT_EQ(notice->row()->button()->text(), QStringLiteral("Dismiss"));
    notice->row()->button()->click();
    drain();
    EXPECT_FALSE(notice->row()->isVisible());
    QTest::mouseDClick(board->canvas(), Qt::LeftButton, {}, QPoint(600, 300));
    drain();
    EXPECT_EQ(doc->model().beats.size(), cards);
    EXPECT_FALSE(notice->row()->isVisible());

    waitForTask(window->close());
    doc->close();
    services.sharedView = keptViews;
    services.beatBoard = keptBoard;
}

} // namespace
