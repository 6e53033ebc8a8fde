// A restored mark goes from the board as soon as the shared window stops reporting the card restored,
// though the card itself did not change; and comes when the window reports one.
#include "BoardTestSupport.h"

#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the paint events a widget gets.
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

TEST(BoardRestoredMarks, FollowTheWindowWithoutACardChange)
{
    BoardDocument doc{{object({{u"id"_s, u"b"_s}, {u"title"_s, u"Wall"_s}, {u"x"_s, 300}, {u"y"_s, 200}})}};
    doc.share();
    doc.board.restored = {u"string:b"_s};
    NativeBeatBoardView view(doc.document, nullptr);
    view.resize(900, 500);
    view.show();
    QApplication::processEvents();
    NativeBeatBoardCanvas& canvas = *view.canvas();
    // Inside the mark's circle, left of its symbol: the corner lies at (474, 192), the circle 16 points across.
    const QPoint onMark(476, 200);
    const QColor accent = canvas.palette().color(QPalette::Highlight);
    EXPECT_EQ(canvas.grab().toImage().pixelColor(onMark), accent);

    PaintCounter counter;
    canvas.installEventFilter(&counter);
    QSignalSpy changed(&view.controller(), &NativeBeatBoardController::changed);
    const JSONArray cards = doc.document.model().beats;
    // Acknowledged (here or by a collaborator): the window's set loses the key, the cards stay as they were.
    doc.board.restored.clear();
    doc.board.changed();
    QApplication::processEvents();
    EXPECT_EQ(doc.document.model().beats, cards);
    EXPECT_GE(changed.count(), 1);
    EXPECT_GE(counter.paints, 1) << "the board repaints without the mark";
    EXPECT_NE(canvas.grab().toImage().pixelColor(onMark), accent);

    counter.paints = 0;
    doc.board.restored = {u"string:b"_s};
    doc.board.changed();
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "the board repaints with the mark";
    canvas.removeEventFilter(&counter);
}
