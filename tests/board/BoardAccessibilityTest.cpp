// What a screen reader finds on the board: the cards, then the marks of restored cards as buttons named by
// the mark text, found where they are drawn and pressed as a click presses them.
#include "BoardTestSupport.h"

#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardView.h"
#include "board/NativeBoardRestoredMarks.h"

#include <QAccessible>
#include <QApplication>

namespace {

JSONArray twoCards()
{
    return {object({{u"id"_s, u"a"_s}, {u"title"_s, u"Chase"_s}, {u"x"_s, 40}, {u"y"_s, 40}}),
            object({{u"id"_s, u"b"_s}, {u"title"_s, u"Wall"_s}, {u"x"_s, 300}, {u"y"_s, 200}})};
}

QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface* child = parent->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

} // namespace

TEST(BoardAccessibility, RestoredMarksAreButtonsNamedByTheirText)
{
    BoardDocument doc{twoCards()};
    doc.share();
    doc.board.restored = {u"string:b"_s, u"string:gone"_s};
    NativeBeatBoardView view(doc.document, nullptr);
    view.controller().setZoom(200);
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    NativeBeatBoardCanvas& canvas = *view.canvas();

    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(board, nullptr);
    const QString text = QString::fromLatin1(NativeBoardRestoredMarks::text);
    EXPECT_EQ(text, u"Restored, because someone edited it while it was deleted."_s);
    // Two cards, one mark (the key without a card has none), then the edit fields.
    ASSERT_GE(board->childCount(), 3);
    EXPECT_EQ(board->child(0)->text(QAccessible::Name), u"Beat: Chase"_s);
    EXPECT_EQ(board->child(1)->text(QAccessible::Name), u"Beat: Wall"_s);
    QAccessibleInterface* mark = board->child(2);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark, childNamed(board, text));
    EXPECT_EQ(mark->role(), QAccessible::Button);
    EXPECT_EQ(mark->text(QAccessible::Name), text);
    EXPECT_EQ(board->indexOfChild(mark), 2);
    EXPECT_EQ(mark->parent(), board);

    // Where it is drawn: card b at (300, 200) at scale 2 puts the mark's corner at (948, 384), 16 points wide.
    const QRect drawn(canvas.mapToGlobal(QPoint(948, 384)), QSize(16, 16));
    EXPECT_EQ(mark->rect(), drawn);
    EXPECT_EQ(board->childAt(drawn.center().x(), drawn.center().y()), mark);
    const QPoint onCard = canvas.mapToGlobal(QPoint(700, 500));
    EXPECT_EQ(board->childAt(onCard.x(), onCard.y()), board->child(1));

    // Pressing it acknowledges the restoration, as a click does; the card is not selected.
    QAccessibleActionInterface* actions = mark->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(doc.board.acknowledged, QStringList{u"string:b"_s});
    EXPECT_FALSE(view.controller().selectedBeatID().has_value());

    // Once the document no longer reports the card restored, the mark is gone from the tree too.
    doc.board.restored.clear();
    EXPECT_FALSE(mark->isValid());
    EXPECT_EQ(childNamed(board, text), nullptr);
    EXPECT_NE(board->child(2) ? board->child(2)->text(QAccessible::Name) : QString(), text);
}
