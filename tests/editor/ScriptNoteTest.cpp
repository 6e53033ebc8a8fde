// Script notes in the text view: how they follow typing, where their markers stand and what they
// show, which clicks open them, the note commands and the note form, over a real document.
#include "editor/NativeScreenplayEditor.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/NativeScriptNoteEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayScriptNoteCommands.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScriptNotePopover.h"
#include "document/ScreenplayDocument.h"
#include "platform/UserName.h"
#include "support/TestPaths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a note whose place is an element id with an offset and length inside that element, not a
// location in the whole text. Writer and times are fixed, so two notes made with the same
// arguments have the same contents. The default colour is the one a newly inserted note gets.
ScreenplayScriptNote makeNote(const QString& id, qint64 element, qint64 offset, qint64 length,
                              const QString& color = u"#eb627b"_s)
{
    ScreenplayScriptNote note;
    note.setId(id);
    note.setElementId(element);
    note.setOffset(offset);
    note.setLength(length);
    note.setColor(color);
    note.setWriterName(u"Mara Quill"_s);
    note.setCreatedAt(u"2025-01-02T15:04:05Z"_s);
    note.setUpdatedAt(u"2025-01-02T15:04:05Z"_s);
    return note;
}

// Ids count up from 1 in list order, so a test can name its first text as element 1, and a note on
// element 99 has no element in the script.
QList<ScreenplayElement> actions(std::initializer_list<const char*> texts)
{
    QList<ScreenplayElement> result;
    qint64 id = 1;
    for (const char* text : texts)
        result.append(ScreenplayElement(id++, u"action"_s, QString::fromUtf8(text)));
    return result;
}

// An open script with its editor offscreen: a real document, the editor's adapter and a session.
struct NotesEditor {
    // Puts the model into the document before the adapter and the editor are built on it, so the
    // starting notes are there from the outset. Tests read the undo count after this and compare
    // against that number.
    explicit NotesEditor(const QList<ScreenplayElement>& elements, const QList<ScreenplayScriptNote>& notes = {})
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Notes"_s);
        model.elements = elements;
        model.notes = notes;
        document.setInitialModel(model);
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(document);
        // This scheduler drops what it is given, so work the session wants to do later does not
        // run in these tests.
        session.setScheduler([](int, std::function<void()>) {});
        // Runs the work and its completion handler on the spot, so both are finished when the call
        // returns and no test has to wait for them.
        auto now = [](std::function<void()> work, std::function<void()> done) {
            work();
            done();
        };
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true, nullptr, now);
        editor->resize(900, 700);
        editor->show();
        settle();
    }
    // The popover is reached through the editor, so it has to be closed while the editor still
    // exists. After the reset popover() gives null.
    ~NotesEditor()
    {
        if (popover())
            popover()->close();
        editor.reset();
    }

    ScreenplayTextView& view() const { return *editor->textView(); }
    ScreenplayScriptNoteLayer& layer() const { return view().scriptNoteLayer(); }
    ScreenplayScriptNoteCommands& commands() const { return view().scriptNoteCommands(); }
    ScriptNotePopover* popover() const { return editor ? commands().scriptNotePopover() : nullptr; }
    // A popover object may still be there after it was closed, so its visibility is asked as well.
    bool popoverShown() const { return popover() && popover()->isVisible(); }
    // Gives an empty id when no note is open. A comparison with the expected id then fails with a
    // message instead of following a null pointer.
    QString shownNoteID() const { return popoverShown() ? popover()->content()->note().id() : QString(); }
    const QList<ScreenplayScriptNote>& storedNotes() const { return document.model().notes; }

    // The second pass picks up events that handlers queued during the first.
    void settle() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Turns an offset inside an element into a location in the whole text. A failed ASSERT leaves
    // just this helper: the calling test goes on, with the selection it had before.
    void caretAt(qint64 id, qsizetype offset, qsizetype length = 0) const
    {
        const std::optional<ScreenplayTextRange> range = view().rangeForElement(id);
        ASSERT_TRUE(range);
        view().setSelectedRange({range->location + offset, length});
    }
    // Searches the notes the view holds, not those of the document. The first note with the id
    // counts, and an unknown id gives an empty rectangle, so a test that relies on a marker should
    // check that it is not empty.
    QRectF marker(const QString& id) const
    {
        for (const ScreenplayScriptNote& note : layer().scriptNotes()) {
            if (note.id() == id)
                return layer().scriptNoteMarkerRect(note, std::nullopt, false);
        }
        return {};
    }
    // A left click at a point of the view, in points.
    void click(QPointF point) const
    {
        // Markers and insertion points are measured in points, mouse events in pixels of the
        // viewport.
        const QPointF pixels = point * view().scale();
        QWidget* target = view().viewport();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt's last button argument is the state after the event: the left button is down
            // after the press and up after the release.
            QMouseEvent event(type, pixels, target->mapToGlobal(pixels), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers before it returns, so a test can check the result of the click
            // right away.
            QCoreApplication::sendEvent(target, &event);
        }
    }
    // Paints the whole text unscaled, one pixel to a point, so marker rectangles can be used on
    // the picture as they are.
    QImage render() const
    {
        const QSizeF size = view().logicalSize();
        QImage image(size.toSize(), QImage::Format_ARGB32);
        // A new QImage has undefined contents. The white ground also matters to the tests that
        // count white or coloured pixels.
        image.fill(Qt::white);
        QPainter painter(&image);
        view().paintContents(painter, QRectF(QPointF(0, 0), size));
        return image;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // editor goes before the adapter and the session, and the adapter before the document it was
    // built on.
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;
};

// The place of a note without its other fields, so that a test can compare three numbers at once.
struct Anchor {
    qint64 element;
    qint64 offset;
    qint64 length;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// GoogleTest finds this through the type's namespace and prints the three numbers when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Anchor& a)
{
    return out << "(" << a.element << ", " << a.offset << ", " << a.length << ")";
}

// A missing note gives -1 three times, which no expected anchor uses, so the comparison fails and
// shows plainly that the note was not found. Of several notes with one id the first is taken.
Anchor anchorOf(const QList<ScreenplayScriptNote>& notes, const QString& id)
{
    for (const ScreenplayScriptNote& note : notes) {
        if (note.id() == id)
            return {note.elementId(), note.offset(), note.length()};
    }
    return {-1, -1, -1};
}

QString artifactFolder()
{
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    return folder;
}

// How many pixels of a rectangle are close to a colour.
int pixelsNear(const QImage& image, const QRectF& rect, const QColor& color)
{
    int count = 0;
    // Rounded outward and cut to the picture, since pixelColor() must not be asked about points
    // outside it.
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels, which leaves room for softened edges.
            // The blue #3b82f6 and the green #22c55e are 25 + 67 + 152 = 244 apart, far over the
            // limit of 60, so one is not counted as the other.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < 60)
                ++count;
        }
    }
    return count;
}

} // namespace

// --- Following typing ---

TEST(ScriptNotes, NotesFollowTypingAndDeleting)
{
    // One edit and where three notes must stand after it. Offsets count from the start of the
    // note's own element, so "line" keeps (2, 7, 4) when element 1 grows or shrinks, although its
    // location in the whole text shifts.
    struct Case {
        const char* name;
        qint64 element;
        qsizetype offset;
        qsizetype selection;
        QString typed; // empty: Backspace
        Anchor quick;  // the note on "quick" (1, 4, 5)
        Anchor line;   // the note on "line" in the second element (2, 7, 4)
        Anchor gone;   // a note whose element is not in the script
    };
    // "Second line here." has 17 characters. With any of these edits the note without an element
    // is moved to the end of the last element and loses its length; if that element grew by a
    // character, the end is 18.
    const Anchor end{2, 17, 0};
    // "quick" covers offsets 4 to 9. A character at 4 pushes it along and one at 9 leaves it
    // alone; at 6, inside it, the note shrinks to length 0 behind the new character. Deleting 0 to
    // 2 moves it from 4 to 2, while deleting 2 to 6 cuts into its start and leaves it empty at 2.
    const QList<Case> cases = {
        {"a character typed inside the note empties it after the character",
         1,
         6,
         0,
         u"x"_s,
         {1, 7, 0},
         {2, 7, 4},
         end},
        {"a character typed at its start moves it along", 1, 4, 0, u"x"_s, {1, 5, 5}, {2, 7, 4}, end},
        {"a character typed right after it leaves it", 1, 9, 0, u"x"_s, {1, 4, 5}, {2, 7, 4}, end},
        {"deleting before it moves it back", 1, 0, 2, QString(), {1, 2, 5}, {2, 7, 4}, end},
        {"deleting across its start empties it after the change", 1, 2, 4, QString(), {1, 2, 0}, {2, 7, 4}, end},
        {"typing in a later element leaves it", 2, 0, 0, u"x"_s, {1, 4, 5}, {2, 8, 4}, {2, 18, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesEditor editor(
            actions({"The quick brown fox.", "Second line here."}),
            {makeNote(u"quick"_s, 1, 4, 5), makeNote(u"line"_s, 2, 7, 4), makeNote(u"gone"_s, 99, 0, 3)});
        editor.caretAt(c.element, c.offset, c.selection);

        // Both deleting rows select text first, so this single Backspace removes the selection of
        // 2 or 4 characters.
        if (c.typed.isEmpty())
            QTest::keyClick(&editor.view(), Qt::Key_Backspace);
        else
            QTest::keyClicks(&editor.view(), c.typed);
        editor.settle();

        EXPECT_EQ(anchorOf(editor.storedNotes(), u"quick"_s), c.quick);
        EXPECT_EQ(anchorOf(editor.storedNotes(), u"line"_s), c.line);
        EXPECT_EQ(anchorOf(editor.storedNotes(), u"gone"_s), c.gone);
        EXPECT_EQ(editor.layer().scriptNotes(), editor.storedNotes()) << "the view shows what the document holds";
        EXPECT_FALSE(editor.layer().pendingScriptNoteRanges()) << "the intake consumed the pending ranges";
    }
}

TEST(ScriptNotes, AChangeBeyondEveryNoteStoresNothing)
{
    NotesEditor editor(actions({"The quick brown fox.", "Second line here."}), {makeNote(u"quick"_s, 1, 4, 5)});
    // Read after the editor is set up, so steps from the set-up do not count.
    const int steps = editor.document.undoStack()->count();
    // 17 is the end of the last element, behind the note, so the note's anchor does not change.
    editor.caretAt(2, 17);

    QTest::keyClicks(&editor.view(), u"x"_s);
    editor.settle();

    EXPECT_EQ(anchorOf(editor.storedNotes(), u"quick"_s), (Anchor{1, 4, 5}));
    EXPECT_EQ(editor.document.undoStack()->count(), steps + 1) << "only the text's own edit";
}

TEST(ScriptNotes, OneUndoTakesBackTheTextAndTheNotesItMoved)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"quick"_s, 1, 4, 5)});
    const int steps = editor.document.undoStack()->count();
    editor.caretAt(1, 2);

    QTest::keyClicks(&editor.view(), u"x"_s);
    editor.settle();
    // The note must have moved first; otherwise finding it at offset 4 after the undo would prove
    // nothing.
    ASSERT_EQ(anchorOf(editor.storedNotes(), u"quick"_s), (Anchor{1, 5, 5}));
    EXPECT_EQ(editor.document.undoStack()->count(), steps + 1) << "the text and the notes are one step";
    // One undo has to restore both. If text and notes were separate steps, one of them would still
    // be changed afterwards.
    editor.view().undo();
    editor.settle();

    EXPECT_EQ(editor.document.model().elements[0].text(), u"The quick brown fox."_s);
    EXPECT_EQ(anchorOf(editor.storedNotes(), u"quick"_s), (Anchor{1, 4, 5}));
    EXPECT_EQ(editor.layer().scriptNotes(), editor.storedNotes());
}

// --- Markers ---

TEST(ScriptNotes, NotesAtOneAnchorShareAMarkerWithACount)
{
    // Notes "a" and "b" start at the same place but have lengths 5 and 2, so the start alone
    // decides who shares a marker. "c" stands by itself, and "gone" belongs to no element of the
    // script.
    NotesEditor editor(actions({"The quick brown fox jumps over the lazy dog.", "Second line here."}),
                       {makeNote(u"a"_s, 1, 4, 5, u"#3b82f6"_s), makeNote(u"b"_s, 1, 4, 2, u"#22c55e"_s),
                        makeNote(u"c"_s, 1, 20, 5, u"#22c55e"_s), makeNote(u"gone"_s, 99, 0, 0)});
    const QRectF shared = editor.marker(u"a"_s);
    const QRectF single = editor.marker(u"c"_s);

    const QImage image = editor.render();
    image.save(artifactFolder() + u"/script-note-markers.png"_s);

    ASSERT_FALSE(shared.isEmpty());
    EXPECT_EQ(shared, editor.marker(u"b"_s));
    EXPECT_EQ(shared.size(), QSizeF(15, 13));
    EXPECT_TRUE(editor.marker(u"gone"_s).isEmpty()) << "a note whose element is gone has no marker";
    // Brings the list of cursor areas up to date before it is counted.
    editor.layer().resetCursorRects();
    // Notes "a" and "b" have an area each although they share a marker, and "c" has the third.
    EXPECT_EQ(editor.layer().cursorRects().size(), 3) << "nor a cursor area";
    EXPECT_GT(pixelsNear(image, shared, QColor(0x3b, 0x82, 0xf6)), 60) << "the first note's colour";
    EXPECT_EQ(pixelsNear(image, shared, QColor(0x22, 0xc5, 0x5e)), 0);
    // The inset leaves 9 by 6 points of the 15 by 13 marker, the part where the count is drawn.
    // Without it the white page around the marker would be counted too.
    EXPECT_GT(pixelsNear(image, shared.adjusted(3, 2, -3, -5), Qt::white), 3) << "the count \"2\"";
    EXPECT_GT(pixelsNear(image, single, QColor(0x22, 0xc5, 0x5e)), 60);
    EXPECT_EQ(pixelsNear(image, single.adjusted(3, 2, -3, -5), Qt::white), 0) << "one note: no count";
}

TEST(ScriptNotes, MarkerGeometryAndColours)
{
    NotesEditor editor(actions({"The quick brown fox.", "Second line here."}),
                       {makeNote(u"first"_s, 1, 0, 0), makeNote(u"far"_s, 2, 500, 0)});
    // The left edge of the text. A marker stands 6 points to the right of the place its note is
    // anchored at.
    const QPointF origin = editor.view().textContainerOrigin();

    EXPECT_DOUBLE_EQ(editor.marker(u"first"_s).x(), origin.x() + 6) << "offset 0 of the first element";
    // Offset 500 is far beyond the 17 characters of element 2. As this is the last element, its
    // end is also the end of the whole text.
    const QRectF far = editor.marker(u"far"_s);
    const QRectF end = editor.layer().insertionRect(editor.view().textLength());
    EXPECT_DOUBLE_EQ(far.x(), end.x() + 6) << "an offset past the end stands at the end of the text";

    struct ColorCase {
        QString text;
        QColor expected;
    };
    // Six hex digits are taken in capitals and without the "#". The short form "#abc" is not
    // expanded: like text that is no colour, it gives the default #eb627b.
    for (const ColorCase& c :
         {ColorCase{u"#abc"_s, QColor(0xeb, 0x62, 0x7b)}, ColorCase{u"3B82F6"_s, QColor(0x3b, 0x82, 0xf6)},
          ColorCase{u"no colour"_s, QColor(0xeb, 0x62, 0x7b)}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ScreenplayScriptNoteLayer::color(c.text), c.expected);
    }
}

TEST(ScriptNotes, ChangedNotesRedrawTheirMarkersOrTheWholeView)
{
    // Offsets 0, 2, 4 and so on up to 18, so no two of the ten notes share a marker.
    QList<ScreenplayScriptNote> notes;
    for (int i = 0; i < 10; ++i)
        notes.append(makeNote(u"n%1"_s.arg(i), 1, i * 2, 1));
    NotesEditor editor(actions({"The quick brown fox jumps over the lazy dog."}), notes);
    ScreenplayScriptNoteLayer& layer = editor.layer();

    // The same list again: nothing.
    const int invalidations = layer.invalidationCount();
    const int cursorInvalidations = layer.cursorInvalidationCount();
    // An equal list must cost nothing: neither a redraw nor a new set of cursor areas.
    layer.setScriptNotes(notes);
    EXPECT_EQ(layer.invalidationCount(), invalidations);
    EXPECT_EQ(layer.cursorInvalidationCount(), cursorInvalidations);

    // One note fewer: its marker grown by 1.
    const QRectF removed = editor.marker(u"n3"_s);
    // Leaves out index 3 and keeps the order of the others.
    layer.setScriptNotes(notes.mid(0, 3) + notes.mid(4));
    ASSERT_FALSE(layer.lastInvalidation().wholeView);
    EXPECT_EQ(layer.lastInvalidation().rects, QList<QRectF>{removed.adjusted(-1, -1, 1, 1)});
    EXPECT_GT(layer.cursorInvalidationCount(), cursorInvalidations);

    // Eight changed notes one by one; nine redraw the whole view.
    for (const int changed : {8, 9}) {
        SCOPED_TRACE(changed);
        // Goes back to the known list first, so the redraw checked below comes from a single
        // difference.
        layer.setScriptNotes(notes);
        // Moving by 1 gives odd offsets while the unmoved notes stand at even ones, so a moved
        // note does not land on another note's marker.
        QList<ScreenplayScriptNote> moved = notes;
        for (int i = 0; i < changed; ++i)
            moved[i].setOffset(moved[i].offset() + 1);
        // Each moved note counts twice (old and new place), so 4 moves give 8 and a fifth title makes 9.
        QList<ScreenplayScriptNote> next = notes;
        for (int i = 0; i < changed / 2; ++i)
            next[i] = moved[i];
        if (changed % 2)
            next.append(makeNote(u"new"_s, 1, 30, 1));
        layer.setScriptNotes(next);
        EXPECT_EQ(layer.lastInvalidation().wholeView, changed >= 9);
        // A redraw of the whole view lists no rectangles, so the size is 0 for nine changes and 8
        // for eight.
        EXPECT_EQ(layer.lastInvalidation().rects.size(), changed >= 9 ? 0 : changed);
    }
}

TEST(ScriptNotes, OnlyWhatTheViewShowsReachesIt)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"a"_s, 1, 4, 5)});
    const int invalidations = editor.layer().invalidationCount();

    // Works on a copy of the stored list and hands it back whole, as replaceScriptNotes() expects
    // a complete list.
    QList<ScreenplayScriptNote> resolved = editor.storedNotes();
    resolved[0].setResolved(true);
    resolved[0].setUpdatedAt(u"2026-03-04T05:06:07Z"_s);
    editor.document.replaceScriptNotes(resolved);
    editor.settle();

    EXPECT_TRUE(editor.storedNotes()[0].resolved());
    // The document and the view now differ on purpose: the view keeps its older copy, and with it
    // saves a redraw.
    EXPECT_FALSE(editor.layer().scriptNotes()[0].resolved()) << "a resolved-only change is not handed over";
    EXPECT_EQ(editor.layer().invalidationCount(), invalidations);

    // Starts from the stored notes, so this list carries the resolved mark as well. The new title
    // is what brings the view up to date, and the held-back mark arrives with it.
    QList<ScreenplayScriptNote> retitled = editor.storedNotes();
    retitled[0].setTitle(u"Cut this"_s);
    editor.document.replaceScriptNotes(retitled);
    editor.settle();

    EXPECT_EQ(editor.layer().scriptNotes(), retitled);
}

// --- Opening ---

TEST(ScriptNotes, AClickBesideAMarkerOpensItsNote)
{
    NotesEditor editor(actions({"The quick brown fox jumps over the lazy dog.", "Second line here."}),
                       {makeNote(u"a"_s, 1, 10, 5)});
    const QRectF marker = editor.marker(u"a"_s);
    ASSERT_FALSE(marker.isEmpty());
    // The caret is put into another element, so a click that reached the text would visibly move
    // it.
    editor.caretAt(2, 3);
    const ScreenplayTextRange caret = editor.view().selectedRange();

    // The area that opens a note is wider than its marker: 7 points to the left still hits, 8
    // points do not.
    editor.click(QPointF(marker.left() - 7, marker.center().y()));

    EXPECT_TRUE(editor.popoverShown());
    EXPECT_EQ(editor.shownNoteID(), u"a"_s);
    EXPECT_EQ(editor.popover()->content()->size(), QSize(430, 360));
    EXPECT_EQ(editor.view().selectedRange(), caret) << "the click that opens a note leaves the caret";
    // Closed here so that the check after the next click speaks for that click alone.
    editor.popover()->close();

    editor.click(QPointF(marker.left() - 8, marker.center().y()));

    EXPECT_FALSE(editor.popoverShown());
    EXPECT_NE(editor.view().selectedRange(), caret) << "8 points away the click goes to the text";

    editor.session.setShowsScriptNotes(false);
    // The middle of the marker is the surest hit, so it is the hiding that keeps the note closed.
    editor.click(QPointF(marker.center()));
    EXPECT_FALSE(editor.popoverShown()) << "hidden markers open nothing";
    EXPECT_TRUE(editor.layer().lastInvalidation().wholeView);
}

TEST(ScriptNotes, HidingMarkersClosesTheOpenNote)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"a"_s, 1, 4, 5)});
    editor.commands().showScriptNote(u"a"_s);
    ASSERT_TRUE(editor.popoverShown());

    editor.session.setShowsScriptNotes(false);

    EXPECT_FALSE(editor.popoverShown());
    // The area for the hand must go with the marker, or the pointer would promise a note that
    // cannot be opened.
    EXPECT_FALSE(editor.layer().isInCursorRect(editor.marker(u"a"_s).center()));
}

TEST(ScriptNotes, TheHandShowsOverAMarker)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"a"_s, 1, 4, 5)});
    const QRectF marker = editor.marker(u"a"_s);
    // Sends a move without buttons to the viewport and returns the cursor shape it leads to, in
    // the same points as the marker's rectangle.
    const auto moveTo = [&](QPointF point) {
        const QPointF pixels = point * editor.view().scale();
        QMouseEvent move(QEvent::MouseMove, pixels, editor.view().viewport()->mapToGlobal(pixels), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.view().viewport(), &move);
        return editor.view().viewport()->cursor().shape();
    };

    // Seven points right and six below: the hand's area reaches past the marker sideways and
    // downwards.
    EXPECT_EQ(moveTo(QPointF(marker.right() + 7, marker.bottom() + 6)), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(QPointF(marker.right() + 30, marker.center().y())), Qt::IBeamCursor);
}

// Steps follow the place in the text first and the order of the list where places are equal. That
// gives C at 5, then A and B at 10, and from B back to C.
TEST(ScriptNotes, StepsGoInTextOrderAndWrap)
{
    // A and B share a marker at text location 10, C stands at 5; the list holds A, B, C.
    NotesEditor editor(actions({"0123456789abcdefghij"}),
                       {makeNote(u"A"_s, 1, 10, 1), makeNote(u"B"_s, 1, 10, 2), makeNote(u"C"_s, 1, 5, 1)});
    editor.commands().showScriptNote(u"C"_s);
    ASSERT_EQ(editor.shownNoteID(), u"C"_s);
    // Asks for the popover again on each step, because a step to another marker puts a new one in
    // its place.
    const auto step = [&](int direction) {
        QToolButton* button =
            direction > 0 ? editor.popover()->content()->nextButton() : editor.popover()->content()->previousButton();
        button->click();
        editor.settle();
    };

    step(1);
    EXPECT_EQ(editor.shownNoteID(), u"A"_s);
    // Kept to tell by its address whether the next step reuses the popover or opens another.
    ScriptNotePopover* atMarker = editor.popover();
    step(1);
    EXPECT_EQ(editor.shownNoteID(), u"B"_s);
    EXPECT_EQ(editor.popover(), atMarker) << "under the same marker the popover stays";
    step(1);
    EXPECT_EQ(editor.shownNoteID(), u"C"_s) << "from the last to the first";
    EXPECT_NE(editor.popover(), atMarker);
    step(-1);
    EXPECT_EQ(editor.shownNoteID(), u"B"_s) << "from the first back to the last";
}

// With one note both ends of the order meet, so the step comes back to it. The popover stays but
// its form is replaced, so a pointer to the form must not be used after a step.
TEST(ScriptNotes, ASingleNoteStepsToItselfInPlace)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"only"_s, 1, 4, 5)});
    editor.commands().showScriptNote(u"only"_s);
    ScriptNotePopover* popover = editor.popover();
    NativeScriptNoteEditor* form = popover->content();

    form->nextButton()->click();
    editor.settle();

    EXPECT_EQ(editor.popover(), popover);
    EXPECT_EQ(editor.shownNoteID(), u"only"_s);
    EXPECT_NE(editor.popover()->content(), form) << "a fresh form for the note";
}

// --- Commands ---

TEST(ScriptNotes, InsertingAnchorsANewNoteAtTheSelection)
{
    NotesEditor editor(actions({"The quick brown fox.", "Second line here."}));
    // Selects offsets 3 to 15 of the second element, which the note takes over as its offset and
    // length.
    editor.caretAt(2, 3, 12);

    editor.view().insertScreenplayScriptNote();

    ASSERT_EQ(editor.storedNotes().size(), 1);
    const ScreenplayScriptNote note = editor.storedNotes()[0];
    EXPECT_EQ(Anchor(note.elementId(), note.offset(), note.length()), (Anchor{2, 3, 12}));
    EXPECT_EQ(note.color(), u"#eb627b"_s);
    // A UUID written without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(note.id().size(), 36);
    EXPECT_EQ(note.id(), note.id().toLower());
    // Both times must be the same text, so a note that was not edited yet can be told by them.
    EXPECT_EQ(note.createdAt(), note.updatedAt());
    EXPECT_FALSE(note.createdAt().isEmpty());
    EXPECT_EQ(note.writerName(), UserName::full());
    EXPECT_TRUE(note.title().isEmpty() && note.body().isEmpty() && note.type().isEmpty());
    EXPECT_EQ(editor.layer().scriptNotes(), editor.storedNotes());
    EXPECT_EQ(editor.shownNoteID(), note.id()) << "its popover opens at once";
    // The coordinator must have recorded the new list as applied, so that its signature agrees
    // with what the document holds.
    EXPECT_EQ(editor.editor->coordinator()->appliedNotesSignature(),
              NativeScreenplayEditorCoordinator::notesSignature(editor.storedNotes()));
}

TEST(ScriptNotes, InsertingWhereNoteCannotGoAddsNothing)
{
    {
        SCOPED_TRACE("an empty script");
        // Without an element there is nothing a note could be anchored to.
        NotesEditor editor({});
        editor.view().insertScreenplayScriptNote();
        EXPECT_TRUE(editor.storedNotes().isEmpty());
        EXPECT_FALSE(editor.popoverShown());
    }
    {
        SCOPED_TRACE("notes not allowed");
        NotesEditor editor(actions({"The quick brown fox."}));
        // Same script as in other tests, so the switch alone is what stops the insertion.
        editor.view().setAllowsScriptNotes(false);
        editor.view().insertScreenplayScriptNote();
        EXPECT_TRUE(editor.storedNotes().isEmpty());
        EXPECT_TRUE(editor.layer().scriptNotes().isEmpty());
    }
}

// Preparing the menu moves the caret to the clicked place, and the insert item then works from
// that caret. The two calls belong in this order, or the note would land where the caret was
// before.
TEST(ScriptNotes, TheContextMenuMovesTheCaretAndOffersInsertOnce)
{
    NotesEditor editor(actions({"The quick brown fox.", "Second line here."}));
    const std::optional<ScreenplayTextRange> second = editor.view().rangeForElement(2);
    ASSERT_TRUE(second);
    const QRectF line = editor.layer().insertionRect(second->location + 5);

    editor.commands().prepareContextMenu(QPointF(line.x(), line.center().y()));
    QMenu empty;
    editor.commands().addToContextMenu(empty);
    QMenu withItems;
    withItems.addAction(u"Copy"_s);
    editor.commands().addToContextMenu(withItems);
    // Added a second time on purpose: the menu must still hold one insert item, three entries in
    // all.
    editor.commands().addToContextMenu(withItems);

    EXPECT_EQ(editor.view().selectedRange(), (ScreenplayTextRange{second->location + 5, 0}));
    ASSERT_EQ(empty.actions().size(), 1) << "no separator before the only item";
    EXPECT_EQ(empty.actions()[0]->text(), u"Insert ScriptNote"_s);
    ASSERT_EQ(withItems.actions().size(), 3) << "Copy, a separator and one insert item";
    EXPECT_TRUE(withItems.actions()[1]->isSeparator());

    withItems.actions()[2]->trigger();
    ASSERT_EQ(editor.storedNotes().size(), 1);
    // Length 0, because the click left a bare caret at offset 5 and no selection.
    EXPECT_EQ(anchorOf(editor.storedNotes(), editor.storedNotes()[0].id()), (Anchor{2, 5, 0}));
}

TEST(ScriptNotes, DeletingRemovesEveryNoteWithTheIdAndClosesThePopover)
{
    // Two notes share the id "a" at different places, which shows that deleting goes by id and not
    // by the marker that was opened.
    NotesEditor editor(actions({"The quick brown fox."}),
                       {makeNote(u"a"_s, 1, 4, 5), makeNote(u"b"_s, 1, 8, 1), makeNote(u"a"_s, 1, 12, 1)});
    editor.commands().showScriptNote(u"a"_s);

    editor.popover()->content()->deleteButton()->click();

    EXPECT_FALSE(editor.popoverShown());
    ASSERT_EQ(editor.storedNotes().size(), 1);
    EXPECT_EQ(editor.storedNotes()[0].id(), u"b"_s);
}

// --- The note form ---

TEST(ScriptNotes, EachChangeInTheFormIsOneEditOfTheDocument)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"a"_s, 1, 4, 5)});
    // A clock that stands still makes the time of change predictable.
    editor.commands().setClock([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC); });
    editor.commands().showScriptNote(u"a"_s);
    NativeScriptNoteEditor& form = *editor.popover()->content();
    QUndoStack& undo = *editor.document.undoStack();
    const int steps = undo.count();

    // One letter is one finished edit: the document, its undo stack and the view have it without
    // any confirmation.
    QTest::keyClicks(form.titleField(), u"X"_s);
    EXPECT_EQ(undo.count(), steps + 1);
    EXPECT_EQ(editor.storedNotes()[0].title(), u"X"_s);
    EXPECT_EQ(editor.storedNotes()[0].updatedAt(), u"2026-05-06T07:08:09Z"_s);
    EXPECT_EQ(editor.layer().scriptNotes(), editor.storedNotes());

    form.typeMenu()->setCurrentIndex(0); // "None", which the note already has
    EXPECT_EQ(undo.count(), steps + 1) << "choosing the selected type changes nothing";
    form.typeMenu()->setCurrentIndex(2);
    EXPECT_EQ(editor.storedNotes()[0].type(), u"Information"_s);

    form.chooseColor(u"#eb627b"_s);
    // The title and the type made the two steps. As the clock stands still, a commit that stamps
    // the note again gives the same time, the list stays equal and no third step appears.
    EXPECT_EQ(undo.count(), steps + 2) << "the note's own colour again: a commit, but an equal list";

    form.bodyEditor()->setPlainText(u"  "_s);
    EXPECT_EQ(editor.storedNotes()[0].body(), u"  "_s) << "nothing is trimmed";

    QWidget* popover = editor.popover();
    editor.settle();
    popover->grab().save(artifactFolder() + u"/script-note-popover.png"_s);
    // The form is 430 points wide, so a narrower picture would mean that it was cut off.
    EXPECT_GE(popover->grab().width(), 430);
}

TEST(ScriptNotes, TheColourMenuChecksOnlyAnExactChoice)
{
    // The choice is compared as text, capitals included: "#EB627B" is the same red, but no item is
    // checked for it.
    for (const auto& [color, checked] : {std::pair{u"#eb627b"_s, u"Red"_s}, std::pair{u"#EB627B"_s, QString()}}) {
        SCOPED_TRACE(color.toStdString());
        ScreenplayScriptNote note = makeNote(u"a"_s, 1, 0, 0, color);
        NativeScriptNoteEditor form(note, {}, {}, {});
        QMenu* menu = form.colorButton()->menu();
        // Sent by hand, so the menu gets ready as it does before opening, without popping up in
        // the test.
        Q_EMIT menu->aboutToShow();

        QStringList names;
        // Stays empty when no item is checked, which is what the second case expects.
        QString checkedName;
        for (const QAction* item : menu->actions()) {
            names.append(item->text());
            if (item->isChecked())
                checkedName = item->text();
        }
        EXPECT_EQ(names.size(), 12);
        EXPECT_EQ(names.first(), u"Pink"_s);
        EXPECT_EQ(checkedName, checked);
    }
    NativeScriptNoteEditor red(makeNote(u"a"_s, 1, 0, 0), {}, {}, {});
    EXPECT_EQ(red.colorButton()->text(), u"Red"_s);
}

// Uses the form alone, with callbacks that record what it reports. The note has no writer, a type
// that is not in the list and a colour of its own, to show how the form copes with such values.
TEST(ScriptNotes, TheFormShowsWhatItIsGiven)
{
    ScreenplayScriptNote unnamed = makeNote(u"a"_s, 1, 0, 0);
    unnamed.setWriterName({});
    unnamed.setType(u"Someday"_s);
    unnamed.setColor(u"#123456"_s);
    QList<ScreenplayScriptNote> changes;
    int deletes = 0;
    QList<int> steps;
    NativeScriptNoteEditor form(
        unnamed, [&](const ScreenplayScriptNote& note) { changes.append(note); }, [&] { ++deletes; },
        [&](int step) { steps.append(step); });

    EXPECT_EQ(form.authorText(), UserName::full());
    // In a QComboBox an index of -1 means that nothing is selected.
    EXPECT_EQ(form.typeMenu()->currentIndex(), -1) << "a type outside the four shows none selected";
    EXPECT_EQ(form.colorButton()->text(), ScreenplayScriptNote::colorName(u"#123456"_s));

    form.titleField()->setText(u"T"_s);
    form.chooseColor(u"#123456"_s);
    form.deleteButton()->click();
    form.previousButton()->click();
    form.nextButton()->click();

    // One change comes from the title and one from the colour. The size is asserted because the
    // next line reads the first entry.
    ASSERT_EQ(changes.size(), 2) << "the note's own colour chosen again still commits";
    EXPECT_TRUE(changes[0].writerName().isEmpty()) << "the author line is display only";
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(form.note().title(), u"T"_s) << "delete changes nothing in the form";
    EXPECT_EQ(steps, (QList<int>{-1, 1}));

    // Text that is not in the exact stored form comes back untouched: an empty date, one with
    // fractions of a second and one without the closing "Z".
    for (const QString& stored : {QString(), u"2025-01-02T15:04:05.123Z"_s, u"2025-01-02T15:04:05"_s}) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(NativeScriptNoteEditor::dateLabel(stored), stored);
    }
    const QString shown = NativeScriptNoteEditor::dateLabel(u"2025-01-02T15:04:05Z"_s);
    EXPECT_NE(shown, u"2025-01-02T15:04:05Z"_s);
    // Just the year is checked, so the label's layout stays free. 15:04 UTC on 2 January falls in
    // 2025 in every time zone.
    EXPECT_TRUE(shown.contains(u"2025"_s)) << shown.toStdString();
}

TEST(ScriptNotes, EscapeClosesThePopoverAndKeepsWhatWasTyped)
{
    NotesEditor editor(actions({"The quick brown fox."}), {makeNote(u"a"_s, 1, 4, 5)});
    editor.commands().showScriptNote(u"a"_s);
    ASSERT_TRUE(editor.popoverShown());
    NativeScriptNoteEditor& form = *editor.popover()->content();
    form.titleField()->setFocus();
    // Each letter goes into the document as it is typed, so closing the popover has nothing left
    // to save or to throw away.
    QTest::keyClicks(form.titleField(), u"Fix"_s);

    QTest::keyClick(form.titleField(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_FALSE(editor.popoverShown());
    ASSERT_EQ(editor.storedNotes().size(), 1);
    EXPECT_TRUE(editor.storedNotes()[0].title().endsWith(u"Fix"_s));
}
