// The board's widgets offscreen: what the writer sees at each zoom, while selecting and editing, the
// menus, restored marks, collaborators and the notice; "New Beat" on a scrolled board.
#include "BoardTestSupport.h"

#include "board/BeatCardFace.h"
#include "board/BeatCardView.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardMetrics.h"
#include "board/NativeBeatBoardView.h"
#include "board/NativeBoardPresenceModel.h"
#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The pictures are for people to look at; the tests check that they were written, not what they
// show.
QString artifact(const QString& name)
{
    return QwTest::artifactDir() + u"/"_s + name;
}

JSONObject beat(const QString& id, const QString& title, const QString& note, const QString& color, double x, double y)
{
    return object(
        {{u"id"_s, id}, {u"title"_s, title}, {u"note"_s, note}, {u"color"_s, color}, {u"x"_s, x}, {u"y"_s, y}});
}

// The cards lie in rows of three, 220 apart across and 120 down; i / 3 is an integer division and
// picks the row. That puts white at (40, 40), yellow at (260, 40), green at (480, 40), blue at
// (40, 160) and purple at (260, 160). The click positions in the tests below rest on these
// numbers, and each id is its colour word.
JSONArray fiveColours()
{
    JSONArray beats;
    const QStringList colours{u"white"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s};
    for (qsizetype i = 0; i < colours.size(); ++i)
        beats.append(beat(colours[i], u"Setpiece: "_s + colours[i],
                          u"A note that runs on long enough to wrap onto a second line and a third and more."_s,
                          colours[i], 40 + double(i % 3) * 220, 40 + double(i / 3) * 120));
    return beats;
}

// Shows a view of 900 × 420 on the document and lets the pending events run, so that layout and
// scroll ranges are settled before a test reads them. The document has to outlive it.
struct Board {
    explicit Board(ScreenplayDocument& document, double zoom = 100)
        : view(document, nullptr, clock)
    {
        view.controller().setZoom(zoom);
        view.resize(900, 420);
        view.show();
        QApplication::processEvents();
    }
    NativeBeatBoardController& controller() { return view.controller(); }
    NativeBeatBoardCanvas& canvas() { return *view.canvas(); }
    bool save(const QString& name) { return view.grab().save(artifact(name)); }

    // Declared before the view, because members are built in the order of their declaration and
    // the view's constructor is given the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    NativeBeatBoardView view;
};

} // namespace

TEST(BoardView, EmptyBoardShowsItsHint)
{
    BoardDocument doc;
    // At zoom 100 and unscrolled, (450, 210) is the middle of the 900 × 420 view.
    Board board(doc.document);
    EXPECT_GE(board.canvas().width(), 2400);
    EXPECT_EQ(board.canvas().cardAt({450, 210}), std::nullopt);
    EXPECT_TRUE(board.save(u"board-empty.png"_s));
    // The hint takes no clicks: a double click on it creates a card there.
    QTest::mouseDClick(&board.canvas(), Qt::LeftButton, {}, QPoint(450, 210));
    EXPECT_EQ(doc.document.model().beats.size(), 1);
}

TEST(BoardView, FiveColoursAtThreeZooms)
{
    BoardDocument doc{fiveColours()};
    for (const double zoom : {50.0, 100.0, 200.0}) {
        Board board(doc.document, zoom);
        const double s = zoom / 100;
        // The canvas is never smaller than the view, hence the floors of 900 and 420. None of the
        // three zooms reaches them: zoom 50 gives 1200 × 720.
        EXPECT_EQ(board.canvas().size(),
                  QSize(int(2400 * s) < 900 ? 900 : int(2400 * s), int(1440 * s) < 420 ? 420 : int(1440 * s)));
        // cardAt takes canvas pixels, so the board point (45, 45) inside the white card has to be
        // scaled first; at zoom 50 it is (22.5, 22.5).
        EXPECT_EQ(board.canvas().cardAt({(40 + 5) * s, (40 + 5) * s}), u"string:white"_s);
        EXPECT_TRUE(board.save(u"board-colours-zoom-%1.png"_s.arg(zoom)));
    }
}

// Follows one card through an edit: a click selects, a double click edits, Return goes on to the
// note and Escape in the note ends the edit and stores it.
TEST(BoardView, SelectedAndEditingCards)
{
    BoardDocument doc{fiveColours()};
    Board board(doc.document);
    // The selection is waited for after a single click, so a short double-click interval keeps
    // that wait short. The interval belongs to the whole application, which is why the end of the
    // test sets it back to 400.
    QApplication::setDoubleClickInterval(10);
    QTest::mouseClick(&board.canvas(), Qt::LeftButton, {}, QPoint(60, 60));
    (void)QTest::qWaitFor([&] { return board.controller().selectedBeatID() == u"string:white"_s; });
    ASSERT_EQ(board.controller().selectedBeatID(), u"string:white"_s);

    // (290, 60) lies on the yellow card, which starts at x 260. The edit begins within the double
    // click itself, so there is nothing to wait for.
    QTest::mouseDClick(&board.canvas(), Qt::LeftButton, {}, QPoint(290, 60));
    ASSERT_EQ(board.controller().editingBeatID(), u"string:yellow"_s);
    QApplication::processEvents();
    QLineEdit* title = board.canvas().titleField();
    ASSERT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), u"Setpiece: yellow"_s);
    // An offscreen window may not be given the keyboard focus, so the field the controller means
    // to focus counts as well.
    EXPECT_TRUE(title->hasFocus()
                || board.controller().focusedField()->part == NativeBeatBoardController::EditField::Part::title);
    // Return moves to the note; typing writes nothing until the edit ends.
    title->setFocus();
    QTest::keyClicks(title, u" again"_s);
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(board.controller().focusedField()->part, NativeBeatBoardController::EditField::Part::note);
    // The accessible name is still made from the stored title, not from the typed draft. "Beat" is
    // the word for the card's type, which these cards leave out; "Setpiece: yellow" is all title.
    EXPECT_EQ(board.canvas().titleField()->accessibleName(), u"Editing Beat: Setpiece: yellow"_s);
    EXPECT_TRUE(board.save(u"board-selected-and-editing.png"_s));
    EXPECT_EQ(doc.card(u"yellow"_s)->value(u"title"_s), JSONValue(u"Setpiece: yellow"_s));

    // Escape keeps what was typed: the draft goes into the document when the edit closes.
    QTest::keyClick(board.canvas().noteField(), Qt::Key_Escape);
    EXPECT_FALSE(board.canvas().titleField()->isVisible());
    EXPECT_EQ(doc.card(u"yellow"_s)->value(u"title"_s), JSONValue(u"Setpiece: yellow again"_s));
    QApplication::setDoubleClickInterval(400);
}

// The pointer travels from (60, 60) to (160, 110), so the card moves by (100, 50) from (40, 40) to
// (140, 90). Both numbers are even and snapping leaves them alone. The drop also selects the card.
TEST(BoardView, DraggingACardByMouse)
{
    BoardDocument doc{fiveColours()};
    Board board(doc.document);
    QWidget* canvas = &board.canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(60, 60));
    // The moves are built by hand so that they carry the left button as held. A move event is
    // caused by no button, hence NoButton in front of it. This first one goes 1.4 points, less
    // than the 2 that start a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(61, 61), canvas->mapToGlobal(QPointF(61, 61)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QMouseEvent far(QEvent::MouseMove, QPointF(160, 110), canvas->mapToGlobal(QPointF(160, 110)), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &far);
    EXPECT_EQ(doc.card(u"white"_s)->value(u"x"_s), JSONValue(40)); // nothing written while dragging
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(160, 110));
    EXPECT_EQ(doc.card(u"white"_s)->value(u"x"_s), JSONValue(140));
    EXPECT_EQ(doc.card(u"white"_s)->value(u"y"_s), JSONValue(90));
    EXPECT_EQ(board.controller().selectedBeatID(), u"string:white"_s);
}

TEST(BoardView, MenusSayWhatTheyDo)
{
    BoardDocument doc{fiveColours()};
    Board board(doc.document);
    // The caller owns the menu, which can be read and triggered without being shown.
    std::unique_ptr<QMenu> canvasMenu = board.canvas().canvasMenu();
    QStringList canvasItems;
    for (QAction* action : canvasMenu->actions())
        canvasItems.append(action->text());
    EXPECT_EQ(canvasItems, (QStringList{u"New Beat"_s, u"Sync Script Scenes"_s}));
    canvasMenu->popup(board.view.mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    EXPECT_TRUE(canvasMenu->grab().save(artifact(u"board-canvas-menu.png"_s)));
    canvasMenu->hide();

    std::unique_ptr<QMenu> cardMenu = board.canvas().cardMenu(u"string:green"_s);
    ASSERT_EQ(cardMenu->actions().size(), 3);
    EXPECT_TRUE(cardMenu->actions()[1]->isSeparator());
    EXPECT_EQ(cardMenu->actions()[2]->text(), u"Delete Beat"_s);
    QMenu* colours = cardMenu->actions()[0]->menu();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(cardMenu->actions()[0]->text(), u"Card Color"_s);
    QStringList titles;
    int checked = 0;
    for (QAction* action : colours->actions()) {
        titles.append(action->text());
        // The current colour is told by the action's "current" property, not by the action being
        // checked.
        checked += action->property("current").toBool();
    }
    EXPECT_EQ(titles, (QStringList{u"White"_s, u"Yellow"_s, u"Green"_s, u"Blue"_s, u"Purple"_s}));
    EXPECT_EQ(checked, 1);
    // The order of the titles is the order of the actions, so index 2 is Green, the colour of the
    // card the menu was made for.
    EXPECT_TRUE(colours->actions()[2]->property("current").toBool());
    colours->popup(board.view.mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    EXPECT_TRUE(colours->grab().save(artifact(u"board-colour-menu.png"_s)));
    colours->hide();

    // Triggering an action runs it as a click would, without the menu on screen. Index 4 is
    // Purple, and the document has the new colour as soon as trigger returns.
    colours->actions()[4]->trigger();
    EXPECT_EQ(doc.card(u"green"_s)->value(u"color"_s), JSONValue(u"purple"_s));
    // Deleting comes last, since the card this menu belongs to is gone afterwards.
    cardMenu->actions()[2]->trigger();
    EXPECT_EQ(doc.card(u"green"_s), nullptr);
    EXPECT_FALSE(cardMenu->isVisible());

    // A colour outside the five: no check mark at all.
    BoardDocument odd{{beat(u"r"_s, u"Red"_s, QString(), u"red"_s, 40, 40)}};
    Board other(odd.document);
    std::unique_ptr<QMenu> oddMenu = other.canvas().cardMenu(u"string:r"_s);
    for (QAction* action : oddMenu->actions()[0]->menu()->actions())
        EXPECT_FALSE(action->property("current").toBool());
}

// As a writer uses it: the card menu shown, "Delete Beat" clicked, the menu gone and the card with it.
TEST(BoardView, AClickedMenuItemClosesItsMenuAndDoesWhatItSays)
{
    BoardDocument doc{fiveColours()};
    Board board(doc.document);
    board.view.show();
    std::unique_ptr<QMenu> cardMenu = board.canvas().cardMenu(u"string:green"_s);
    // popup() returns at once, unlike exec(), so the test itself can go on to click in the menu.
    cardMenu->popup(board.view.mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    ASSERT_TRUE(cardMenu->isVisible());
    QAction* remove = cardMenu->actions()[2];
    ASSERT_EQ(remove->text(), u"Delete Beat"_s);
    // The click goes to the menu widget at the middle of the item's rectangle, and so takes Qt's
    // own path from mouse to action, which trigger() would skip.
    QTest::mouseClick(cardMenu.get(), Qt::LeftButton, {}, cardMenu->actionGeometry(remove).center());
    QApplication::processEvents();
    EXPECT_FALSE(cardMenu->isVisible());
    EXPECT_EQ(doc.card(u"green"_s), nullptr);
}

// What the menu a context-menu event opens shows: its items (a submenu by its title, no separators),
// where it lies on screen, and the view with the menu drawn over it. The menu runs a loop of its own:
// it is read from within that loop once it is the active popup, then closed.
struct ShownMenu {
    QStringList items;
    QRect geometry;
    QImage picture;
};

// Sending the event blocks for as long as the menu runs its loop, so the reader is queued
// beforehand and runs inside that loop. If the event opens no menu, the result comes back empty.
ShownMenu menuOpenedBy(QContextMenuEvent& event, QWidget& target, QWidget& view)
{
    ShownMenu shown;
    // Shared with the queued reader, because one may still be waiting after this function has
    // returned. Its references to the locals would be dangling by then, so it looks at this flag
    // first and leaves.
    const auto open = std::make_shared<bool>(true);
    std::function<void()> read;
    read = [&, open] {
        if (!*open)
            return;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            // The menu is not up yet: try again on a later turn of the loop.
            QMetaObject::invokeMethod(qApp, read, Qt::QueuedConnection);
            return;
        }
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                shown.items.append(action->text());
        shown.geometry = menu->geometry();
        shown.picture = view.grab().toImage();
        QPainter painter(&shown.picture);
        // The menu is a window of its own and does not appear in the view's picture. It is painted
        // in at its screen position less that of the view's corner.
        painter.drawPixmap(menu->geometry().topLeft() - view.mapToGlobal(QPoint(0, 0)), menu->grab());
        painter.end();
        // Closing the menu ends its loop, which lets the sendEvent below return.
        menu->close();
    };
    QMetaObject::invokeMethod(qApp, read, Qt::QueuedConnection);
    QApplication::sendEvent(&target, &event);
    *open = false;
    return shown;
}

// The Menu key on the board: the selected card's menu at the card, scrolled into view when it lay beyond
// it; with no card selected the board's menu inside the view. Qt gives the key's event the middle of
// the whole canvas, far below and right of what a 900 × 420 view shows.
TEST(BoardView, TheMenuKeyOpensTheSelectedCardsMenuAtTheCard)
{
    JSONArray beats = fiveColours();
    // At y 1000 this card starts well below the 420 points the view shows, so its menu can't open
    // at the card without scrolling.
    beats.append(beat(u"low"_s, u"Low card"_s, QString(), u"green"_s, 40, 1000));
    BoardDocument doc{beats};
    Board board(doc.document);
    NativeBeatBoardCanvas& canvas = board.canvas();
    const QStringList cardItems{u"Card Color"_s, u"Delete Beat"_s};
    const QStringList boardItems{u"New Beat"_s, u"Sync Script Scenes"_s};
    const struct {
        const char* name;
        std::optional<QString> card; // clicked before the key; none: Escape clears the selection
    } cases[] = {
        {"purple", u"string:purple"_s},
        {"beyond-the-view", u"string:low"_s},
        {"nothing-selected", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the unscrolled board, whatever the one before it left behind.
        board.view.verticalScrollBar()->setValue(0);
        board.view.horizontalScrollBar()->setValue(0);
        canvas.setFocus();
        QRect card;
        if (c.card) {
            const NativeBeatCard* found = board.controller().card(*c.card);
            ASSERT_NE(found, nullptr);
            card = QRectF(found->x, found->y, NativeBeatBoardMetrics::cardWidth, NativeBeatBoardMetrics::cardHeight)
                       .toRect();
            // The card is brought into view so that it can be clicked as a writer would click it.
            board.view.ensureVisible(card.center().x(), card.center().y());
            QTest::mouseClick(&canvas, Qt::LeftButton, {}, card.center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return board.controller().selectedBeatID() == c.card; }));
            // Back to the top, so that the low card is selected but out of sight when the key is
            // pressed.
            board.view.verticalScrollBar()->setValue(0);
        } else {
            QTest::keyClick(&canvas, Qt::Key_Escape);
            ASSERT_EQ(board.controller().selectedBeatID(), std::nullopt);
        }
        QApplication::processEvents();

        // The canvas is 2400 × 1440 here, so its middle is about (1199, 719), outside the view. A
        // menu opened at the event's own position would miss both the card and the view.
        const QPoint middle = canvas.rect().center();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, middle, canvas.mapToGlobal(middle));
        const ShownMenu shown = menuOpenedBy(key, canvas, board.view);
        EXPECT_TRUE(shown.picture.save(artifact(u"board-menu-key-%1.png"_s.arg(QLatin1String(c.name)))));
        const QRect viewport(board.view.viewport()->mapToGlobal(QPoint(0, 0)), board.view.viewport()->size());
        if (c.card) {
            EXPECT_EQ(shown.items, cardItems);
            // Mapped after the menu was open, because scrolling the card into view moves the
            // canvas on screen.
            const QRect onScreen(canvas.mapToGlobal(card.topLeft()), card.size());
            EXPECT_TRUE(viewport.contains(onScreen)) << "the card is scrolled into view";
            EXPECT_TRUE(onScreen.contains(shown.geometry.topLeft()));
        } else {
            EXPECT_EQ(shown.items, boardItems);
            EXPECT_TRUE(viewport.contains(shown.geometry.topLeft()));
        }
        // The menu has to be gone, or the next case would read this one as the active popup.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The arrow keys on the focused board: the selection moves along the board order (the order the cards
// are announced in, not where they lie), the selected card scrolled into view; Return opens it for
// editing as a double click does, and the keys the edit fields leave unused reach the board without
// moving the selection or opening the edit again.
TEST(BoardView, ArrowKeysSelectCardsInBoardOrderAndReturnEditsTheSelectedOne)
{
    JSONArray beats = fiveColours();
    // Second in order beside yellow, far below the view: the board order reads white, yellow, low,
    // green, blue, purple.
    JSONObject low = beat(u"low"_s, u"Low card"_s, QString(), u"green"_s, 40, 1000);
    // The card is last in the array, but its order of 1 places it right behind yellow. Array
    // order, board order and position thus all differ, and the arrows have to follow the board
    // order.
    low.insert(u"order"_s, 1);
    beats.append(low);
    BoardDocument doc{beats};
    Board board(doc.document);
    NativeBeatBoardCanvas& canvas = board.canvas();
    canvas.setFocus();
    enum class Target {
        canvas,
        title,
        note
    };
    // The steps build on each other: each starts from the selection and edit the one before it
    // left, so they can't be reordered or run alone. Empty braces in the last two columns mean
    // that no card is selected or being edited.
    const struct {
        const char* name;
        Target target;
        Qt::Key key;
        QString typed; // typed into the target before the key
        std::optional<QString> selected;
        std::optional<QString> editing;
    } steps[] = {
        {"first-arrow-selects-the-first-card", Target::canvas, Qt::Key_Right, {}, u"string:white"_s, {}},
        {"right-is-next", Target::canvas, Qt::Key_Right, {}, u"string:yellow"_s, {}},
        {"down-is-next-beyond-the-view", Target::canvas, Qt::Key_Down, {}, u"string:low"_s, {}},
        {"right-back-into-the-view", Target::canvas, Qt::Key_Right, {}, u"string:green"_s, {}},
        {"left-is-previous", Target::canvas, Qt::Key_Left, {}, u"string:low"_s, {}},
        {"up-is-previous", Target::canvas, Qt::Key_Up, {}, u"string:yellow"_s, {}},
        {"left-to-the-first", Target::canvas, Qt::Key_Left, {}, u"string:white"_s, {}},
        {"left-stops-at-the-first", Target::canvas, Qt::Key_Left, {}, u"string:white"_s, {}},
        {"return-edits", Target::canvas, Qt::Key_Return, {}, u"string:white"_s, u"string:white"_s},
        {"down-in-the-title-stays", Target::title, Qt::Key_Down, {}, u"string:white"_s, u"string:white"_s},
        {"return-in-the-title-keeps-the-draft", Target::title, Qt::Key_Return, u" draft"_s, u"string:white"_s,
         u"string:white"_s},
        {"escape-in-the-note-ends-the-edit", Target::note, Qt::Key_Escape, {}, {}, {}},
        {"any-arrow-selects-the-first-card", Target::canvas, Qt::Key_Left, {}, u"string:white"_s, {}},
        {"escape-clears", Target::canvas, Qt::Key_Escape, {}, {}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The edit fields are asked for again at each step, not kept from before the edit began.
        QWidget* target = step.target == Target::title ? static_cast<QWidget*>(canvas.titleField())
            : step.target == Target::note              ? static_cast<QWidget*>(canvas.noteField())
                                                       : &canvas;
        if (!step.typed.isEmpty())
            QTest::keyClicks(target, step.typed);
        QTest::keyClick(target, step.key);
        QApplication::processEvents();
        EXPECT_TRUE(board.save(u"board-card-keys-%1.png"_s.arg(QLatin1String(step.name))));
        EXPECT_EQ(board.controller().selectedBeatID(), step.selected);
        EXPECT_EQ(board.controller().editingBeatID(), step.editing);
        // At zoom 100 board units and canvas pixels are the same, so the card's rectangle can be
        // compared with the visible area unscaled. The steps on the edit fields are left out, as
        // they do not move the selection to another card.
        if (step.selected && step.target == Target::canvas) {
            const NativeBeatCard* card = board.controller().card(*step.selected);
            ASSERT_NE(card, nullptr);
            const QRectF drawn(card->x, card->y, NativeBeatBoardMetrics::cardWidth, NativeBeatBoardMetrics::cardHeight);
            EXPECT_TRUE(canvas.visibleArea().contains(drawn)) << "the selected card is within the view";
        }
        if (step.editing) {
            EXPECT_TRUE(canvas.titleField()->isVisible());
            // This expects the stored title plus what this very step typed. It holds because the
            // last step with an open edit is the first to type; a step added after it would have
            // to count the earlier text too.
            EXPECT_EQ(canvas.titleField()->text(), u"Setpiece: white"_s + step.typed);
            EXPECT_EQ(board.controller().draftTitle(), u"Setpiece: white"_s + step.typed);
        }
    }
    // Escape in the note stored the draft, and the two steps after it left the title alone.
    EXPECT_EQ(doc.card(u"white"_s)->value(u"title"_s), JSONValue(u"Setpiece: white draft"_s));
}

TEST(BoardView, NewBeatOnAScrolledBoardIgnoresTheScrollOffset)
{
    // The far card stretches the canvas to 3424 × 2118, which leaves plenty to scroll in both
    // directions.
    BoardDocument doc{{beat(u"far"_s, u"Far"_s, QString(), u"white"_s, 3000, 1800)}};
    Board board(doc.document);
    board.view.horizontalScrollBar()->setValue(1500);
    board.view.verticalScrollBar()->setValue(900);
    QApplication::processEvents();
    const QRectF visible = board.canvas().visibleArea();
    // A scroll bar silently limits a value to its range, so this makes sure the board really lies
    // where the test assumes.
    ASSERT_EQ(visible.topLeft(), QPointF(1500, 900));

    std::unique_ptr<QMenu> menu = board.canvas().canvasMenu();
    ASSERT_EQ(menu->actions()[0]->text(), u"New Beat"_s);
    menu->actions()[0]->trigger();
    ASSERT_EQ(doc.document.model().beats.size(), 2);
    // A new card is appended, so it is the last of the two.
    const JSONObject& added = *doc.document.model().beats.back().as<JSONObject>();
    // Half the viewport, snapped to the even lattice at 100 %: the scroll offset plays no part.
    const auto snapped = [](double c) { return std::max(2 * std::round(c * 0.5), 12.0); };
    EXPECT_EQ(added.value(u"x"_s), JSONValue(snapped(visible.width() * 0.5)));
    EXPECT_EQ(added.value(u"y"_s), JSONValue(snapped(visible.height() * 0.5)));
    QApplication::processEvents();
    // The new card is both selected and open for editing, although it lies outside the scrolled
    // view.
    EXPECT_EQ(board.controller().editingBeatID(), board.controller().selectedBeatID());
    EXPECT_TRUE(board.controller().editingBeatID().has_value());

    // Scrolled back to the origin, the new card is being edited in the middle of the view.
    board.view.horizontalScrollBar()->setValue(0);
    board.view.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    const QRectF home = board.canvas().visibleArea();
    ASSERT_EQ(home.topLeft(), QPointF(0, 0));
    EXPECT_TRUE(board.canvas().titleField()->isVisible());
    // The field's geometry is relative to the canvas, as the visible area is, so the two compare
    // directly.
    EXPECT_TRUE(home.contains(board.canvas().titleField()->geometry()));
    EXPECT_TRUE(board.save(u"board-new-beat-scrolled.png"_s));
}

TEST(BoardView, RestoredMarksAndTheirAcknowledgement)
{
    BoardDocument doc{fiveColours()};
    doc.share();
    // "string:gone" names no card on the board, so it has no mark to click.
    doc.board.restored = {u"string:blue"_s, u"string:gone"_s};
    Board board(doc.document);
    EXPECT_TRUE(board.save(u"board-restored-marks.png"_s));
    // Blue lies at (40, 160): its mark's corner at (214, 152).
    QTest::mouseClick(&board.canvas(), Qt::LeftButton, {}, QPoint(222, 160));
    EXPECT_EQ(doc.board.acknowledged, QStringList{u"string:blue"_s});
    EXPECT_FALSE(board.controller().selectedBeatID().has_value()); // the click did not reach the card
}

// Ada drags the white card she has selected, so she gets a ghost at (120, 250) and no outline; Bo
// points elsewhere with green selected and gets an outline and a named pointer. How they look is
// left to the picture; the checks cover the entries behind it.
TEST(BoardView, CollaboratorsPointersGhostAndOutline)
{
    BoardDocument doc{fiveColours()};
    doc.share();
    auto member = [](const QString& id, const QString& name) {
        NativeJoinedMember joined;
        joined.userId = id;
        joined.name = name;
        return NativeSharedMember{joined};
    };
    doc.session.memberList = {member(u"me"_s, u"Me"_s), member(u"u1"_s, u"Ada"_s), member(u"u2"_s, u"Bo"_s)};
    NativePresence ada;
    ada.view = NativePresence::View::beatBoard;
    ada.board =
        NativePresence::Board{300, 60, NativePresence::Board::Dragging{u"string:white"_s, 120, 250}, u"string:white"_s};
    NativePresence bo;
    bo.view = NativePresence::View::beatBoard;
    bo.board = NativePresence::Board{560, 300, std::nullopt, u"string:green"_s};
    // The board comes before the peers because their times are taken from its clock, which is the
    // one the view is given.
    Board board(doc.document);
    doc.session.peerList = {NativeRosterPeer{u"c1"_s, u"u1"_s, ada, board.clock->now()},
                            NativeRosterPeer{u"c2"_s, u"u2"_s, bo, board.clock->now()}};
    // The view is already open, so the peers reach it through this signal, and the event turn
    // after it lets the model read them.
    Q_EMIT doc.session.stateChanged();
    QApplication::processEvents();
    ASSERT_NE(board.canvas().presenceModel(), nullptr);
    EXPECT_EQ(board.canvas().presenceModel()->entries().size(), 2);
    EXPECT_TRUE(board.save(u"board-collaborators.png"_s));
}

// The inner block closes the board while its document lives on, so what the destructor leaves
// behind can be read.
TEST(BoardView, ClosingTheBoardCommitsAndLeavesTheBoard)
{
    BoardDocument doc{fiveColours()};
    doc.share();
    {
        Board board(doc.document);
        // True while a board is open, even with no edit begun; after the board has closed the same
        // call returns false.
        EXPECT_TRUE(doc.document.cards().commitBoardDraft());
        board.controller().beginEditing(u"string:white"_s);
        board.controller().setDraftTitle(u"Kept"_s);
    }
    EXPECT_FALSE(doc.document.cards().commitBoardDraft());
    // The draft was never ended by hand, so this single step comes from closing the board.
    ASSERT_EQ(doc.board.steps.size(), 1);
    EXPECT_EQ(doc.board.steps[0].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"Kept"_s));
    ASSERT_FALSE(doc.session.sent.isEmpty());
    // The last presence sent is an empty one, which takes this user's pointer and selection off
    // the collaborators' boards.
    EXPECT_EQ(doc.session.sent.back(), NativePresence{});
}

TEST(BeatCardFace, LayoutPlaceholdersAndCache)
{
    NativeBeatCard card;
    card.id = u"string:f"_s;
    card.color = BeatCardColor::White;
    auto layout = BeatCardFace::layout(card);
    // Placeholders stand in for a title and a note that are empty. A title of one space is not
    // empty and is kept as it is.
    EXPECT_EQ(layout->title, u"Beat Title"_s);
    EXPECT_EQ(layout->note, QStringList{u"Body"_s});
    card.title = u" "_s;
    card.note = u"one\ntwo\nthree\nfour\nfive"_s;
    layout = BeatCardFace::layout(card);
    EXPECT_EQ(layout->title, u" "_s); // a blank title line, not the placeholder
    // A card face has room for three lines of note, so the last two of the five are dropped.
    ASSERT_EQ(layout->note.size(), 3);
    EXPECT_EQ(layout->note[0], u"one"_s);
    // White and yellow differ in text colour, so the layout has to carry the colour along with the
    // lines. The lambda changes a copy and leaves the card white for the checks that follow.
    EXPECT_NE(layout->textColor,
              BeatCardFace::layout([&] {
                  NativeBeatCard c = card;
                  c.color = BeatCardColor::Yellow;
                  return c;
              }())
                  ->textColor);
    card.title = QString(300, u'W');
    // The title is cut to fit the card. Where it is cut depends on the font, so the check asks for
    // no exact length.
    EXPECT_LT(BeatCardFace::layout(card)->title.size(), 300);

    // An unchanged card is not laid out again.
    const qint64 made = BeatCardFace::layoutsMade();
    BeatCardFace::layout(card);
    EXPECT_EQ(BeatCardFace::layoutsMade(), made);
    card.status = BeatCardStatus::Drafted; // any field counts
    BeatCardFace::layout(card);
    EXPECT_EQ(BeatCardFace::layoutsMade(), made + 1);
}

TEST(BeatCardView, AccessibleLabels)
{
    NativeBeatCard card;
    card.type = BeatCardType::Setpiece;
    card.title = u"Chase"_s;
    EXPECT_EQ(BeatCardView::accessibleLabel(card, false), u"Setpiece: Chase"_s);
    EXPECT_EQ(BeatCardView::accessibleLabel(card, true), u"Editing Setpiece: Chase"_s);
    // A type word that is not known is announced as "Beat" and the word itself is not read out.
    card.type = BeatCardTypeWord::fromText(u"heist"_s);
    EXPECT_EQ(BeatCardView::accessibleLabel(card, false), u"Beat: Chase"_s);
}

// Reads the board as a screen reader would, through Qt's accessibility tree: the canvas is the
// parent and the card its first child.
TEST(BoardView, CardsAreAnnouncedWithTheirLabelsHintAndSelection)
{
    BoardDocument doc{{object(
        {{u"id"_s, u"c"_s}, {u"type"_s, u"setpiece"_s}, {u"title"_s, u"Chase"_s}, {u"x"_s, 40}, {u"y"_s, 40}})}};
    Board board(doc.document);
    ASSERT_EQ(board.controller().cards().size(), 1);
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&board.canvas());
    ASSERT_EQ(canvas->role(), QAccessible::Canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_GE(canvas->childCount(), 1);
    QAccessibleInterface* card = canvas->child(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(QAccessible::Name), u"Setpiece: Chase"_s);
    EXPECT_EQ(card->text(QAccessible::Help), u"Double-click to edit. Drag to move."_s);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_FALSE(card->state().selected);
    // The same interface is asked again after each change, without an event turn in between, so
    // its state and name have to be read from the controller at the time of asking, not stored
    // when the interface was made.
    board.controller().clickCard(u"string:c"_s);
    EXPECT_TRUE(card->state().selected);
    board.controller().beginEditing(u"string:c"_s);
    EXPECT_EQ(card->text(QAccessible::Name), u"Editing Setpiece: Chase"_s);
    // Beginning the edit must not push the card from its place among the children, although the
    // edit fields are now showing.
    EXPECT_EQ(canvas->indexOfChild(card), 0);
}
