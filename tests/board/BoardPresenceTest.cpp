// Collaborators' marks on the board and the model that keeps their entries.
#include "BoardTestSupport.h"

#include "board/NativeBoardPresenceMarks.h"
#include "board/NativeBoardPresenceModel.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

using Dragging = NativePresence::Board::Dragging;

// The defaults give an entry with a pointer and nothing else. The pointer lies at (x, y) in board
// coordinates, and the dragged card has a position of its own inside Dragging.
NativePresenceEntry onBoard(double x, double y, std::optional<Dragging> dragging = {},
                            std::optional<QString> selected = {})
{
    NativePresenceEntry entry;
    entry.userId = u"u1"_s;
    entry.name = u"Ada"_s;
    entry.color = Qt::red;
    entry.view = NativePresence::View::beatBoard;
    entry.board = NativePresence::Board{x, y, std::move(dragging), std::move(selected)};
    return entry;
}

// Card a covers (100, 100) to (284, 178), which is where the edge cases below take their numbers
// from. Card b has no title.
const NativeBoardPlaces places{{u"string:a"_s, {100, 100, u"Chase"_s}}, {u"string:b"_s, {400, 100, QString()}}};

} // namespace

// A pointer loses its name where the name would stand twice: when a ghost is drawn for the entry,
// or when the pointer lies on the card the entry has selected, edges included. An unknown card
// yields neither ghost nor outline, so the pointer keeps the name. When the dragged card is also
// the selected one, the ghost replaces the outline; another selected card keeps its own.
TEST(NativeBoardPresenceMarks, Table)
{
    struct Case {
        const char* name;
        NativePresenceEntry entry;
        bool named;
        qsizetype ghosts;
        qsizetype selections;
    };
    const Case cases[] = {
        {"pointer only", onBoard(10, 10), true, 0, 0},
        {"selected, pointing elsewhere", onBoard(10, 10, {}, u"string:a"_s), true, 0, 1},
        {"on the selected card", onBoard(150, 120, {}, u"string:a"_s), false, 0, 1},
        {"exactly on the right and bottom edges", onBoard(284, 178, {}, u"string:a"_s), false, 0, 1},
        {"just past the right edge", onBoard(284.01, 178, {}, u"string:a"_s), true, 0, 1},
        {"dragging a known card", onBoard(10, 10, Dragging{u"string:a"_s, 300, 300}), false, 1, 0},
        {"dragging the selected card", onBoard(10, 10, Dragging{u"string:a"_s, 300, 300}, u"string:a"_s), false, 1, 0},
        {"dragging one, another selected", onBoard(10, 10, Dragging{u"string:a"_s, 300, 300}, u"string:b"_s), false, 1,
         1},
        {"dragging an unknown card", onBoard(10, 10, Dragging{u"string:zz"_s, 300, 300}), true, 0, 0},
        {"an unknown selection", onBoard(10, 10, {}, u"string:zz"_s), true, 0, 0},
    };
    for (const Case& c : cases) {
        const NativeBoardPresenceMarks::Marks marks = NativeBoardPresenceMarks::marks({c.entry}, places);
        ASSERT_EQ(marks.pointers.size(), 1) << c.name;
        EXPECT_EQ(marks.pointers[0].named, c.named) << c.name;
        EXPECT_EQ(marks.ghosts.size(), c.ghosts) << c.name;
        EXPECT_EQ(marks.selections.size(), c.selections) << c.name;
    }
    // The ghost takes its position from the drag, (300, 310), and its title from the places, since
    // the entry carries no more than the card's key.
    const auto ghost =
        NativeBoardPresenceMarks::marks({onBoard(0, 0, Dragging{u"string:a"_s, 300, 310})}, places).ghosts;
    EXPECT_EQ(ghost[0],
              (NativeBoardPresenceMarks::Ghost{u"u1"_s, u"Ada"_s, Qt::red, u"string:a"_s, 300, 310, u"Chase"_s}));

    // Both conditions have to hold for an entry to be drawn: its view is the board, and it has
    // board data. Each of these two entries fails one of them.
    NativePresenceEntry inScript = onBoard(10, 10);
    inScript.view = NativePresence::View::script;
    NativePresenceEntry noBoard = onBoard(10, 10);
    noBoard.board.reset();
    EXPECT_EQ(NativeBoardPresenceMarks::marks({inScript, noBoard}, places), NativeBoardPresenceMarks::Marks{});
    // Without places only pointers are drawn, all named.
    const auto bare =
        NativeBoardPresenceMarks::marks({onBoard(150, 120, Dragging{u"string:a"_s, 1, 1}, u"string:b"_s)}, {});
    EXPECT_TRUE(bare.pointers[0].named);
    EXPECT_TRUE(bare.ghosts.isEmpty());
    EXPECT_TRUE(bare.selections.isEmpty());
}

TEST(NativeBoardPresenceMarks, PointerShape)
{
    const QPolygonF shape = NativeBoardPresenceMarks::pointerShape(QRectF(10, 20, 13, 15));
    ASSERT_EQ(shape.size(), 5);
    EXPECT_EQ(shape[0], QPointF(10, 20)); // the tip is the pointer position
    EXPECT_EQ(shape[1], QPointF(23, 20 + 0.55 * 15));
    EXPECT_EQ(shape[3], QPointF(10 + 0.25 * 13, 35));
}

namespace {

NativeSharedMember joined(const QString& userId, const QString& name)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = name;
    return NativeSharedMember{member};
}

} // namespace

// The model holds a plain pointer to the session, so the session is declared first and outlives
// it. Time comes from the manual clock alone, which lets the test make a peer go silent without
// waiting.
TEST(NativeBoardPresenceModel, KeepsBoardEntriesAndRedrawsOnlyOnBoardChanges)
{
    auto clock = std::make_shared<ManualClock>();
    FakePresenceSession session;
    session.memberList = {joined(u"me"_s, u"Me"_s), joined(u"u1"_s, u"Ada"_s), joined(u"u2"_s, u"Bo"_s)};
    NativePresence onBoardPresence;
    onBoardPresence.view = NativePresence::View::beatBoard;
    onBoardPresence.board = NativePresence::Board{5, 6, std::nullopt, std::nullopt};
    NativePresence inScript;
    // Bo's presence has no board view, so Ada's entry is the one that remains.
    session.peerList = {NativeRosterPeer{u"c1"_s, u"u1"_s, onBoardPresence, clock->now()},
                        NativeRosterPeer{u"c2"_s, u"u2"_s, inScript, clock->now()}};
    NativeBoardPresenceModel model(&session, clock);
    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries()[0].userId, u"u1"_s);

    QSignalSpy changed(&model, &NativeBoardPresenceModel::changed);
    // A new time alone changes nothing the board draws.
    session.peerList[0].at = clock->now().addSecs(1);
    Q_EMIT session.stateChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    // Changing the fake's list tells the model nothing by itself; stateChanged does that.
    session.peerList[0].presence->board->x = 50;
    Q_EMIT session.stateChanged();
    EXPECT_EQ(changed.count(), 0); // read on the next main-thread turn, never inline
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.entries()[0].board->x, 50);

    // Silent for more than 30 s: gone at the next 5-second refresh.
    clock->advance(35);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.entries().isEmpty());

    // The appearance recolours at once.
    session.peerList[0].at = clock->now();
    model.show();
    // The colour is copied, because setDark changes the entry it came from.
    const QColor light = model.entries().at(0).color;
    model.setDark(true);
    EXPECT_NE(model.entries().at(0).color, light);
}
