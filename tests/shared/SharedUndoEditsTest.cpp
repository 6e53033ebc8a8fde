/*
 * Tests how undo marks are made from text edits, how the texts they refer to are found, and what
 * undoing them does after further edits. A typical test edits through editElements, may merge a
 * second writer's copy, then passes the marks to undoLines and checks the text, the skipped count
 * and the redo lines. Marks hold cursors and not plain positions, so they follow their text when
 * other edits shift it. The redo lines of one undo are themselves valid input for the next.
 */
#include "SharedTestEngine.h"

#include "shared/model/NativeSharedUndoEdits.h"

namespace {

class SharedUndoEditsTest : public SharedModelFixture {
protected:
    // Where a cursor of an undo line stands in the text of line `id`, or -1 for a null cursor.
    static qint64 at(const AutomergeDocument& doc, qint64 id, const AutomergeCursor& cursor)
    {
        // A null cursor has no position to look up, so it is answered before the document is read.
        if (cursor.isNull())
            return -1;
        auto texts = take(NativeSharedUndoEdits::texts(doc, {id}));
        return take(doc.cursorPosition(texts.value(id).body, cursor));
    }

    static AutomergeObjectId elementList(const AutomergeDocument& doc)
    {
        // The first dereference unwraps the call's result and the second the value found under the
        // key; a test document is expected to have both.
        return std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"elements"_qs)).id;
    }
};

TEST_F(SharedUndoEditsTest, MarksHoldTheSpliceWithCursorsOnTheInsertedText)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // removed and inserted are the two sides of the splice. first and last are the positions of
    // the first and last inserted characters, both inclusive, and at is where the splice begins.
    struct Case {
        QString before, after;
        QString removed, inserted;
        qint64 first, last, at;
    };
    // For "abc" to "aXYZc" the shared "a" and "c" are left out, so "b" is removed and "XYZ"
    // inserted, with first 1 on X, last 3 on Z and at 1. When nothing is inserted, as in "Hello"
    // to "Hell", first and last are null and read as -1, and at 4 alone keeps the place.
    const QList<Case> cases{
        {u"Hello"_qs, u"Hello!"_qs, u""_qs, u"!"_qs, 5, 5, 5},
        {u"Hello"_qs, u"Hell"_qs, u"o"_qs, u""_qs, -1, -1, 4},
        {u"Hello"_qs, u"Jello"_qs, u"H"_qs, u"J"_qs, 0, 0, 0},
        // The document keeps a pair as one character: a cursor on its second unit stands on its first.
        {u"ab"_qs + pair + u"cd"_qs, u"ab"_qs + QString::fromUtf8("\xF0\x9F\x98\x8D") + u"cd"_qs, pair,
         QString::fromUtf8("\xF0\x9F\x98\x8D"), 2, 2, 2},
        {u"ab"_qs, u"ab"_qs + pair, u""_qs, pair, 2, 2, 2},
        {u"abc"_qs, u"aXYZc"_qs, u"b"_qs, u"XYZ"_qs, 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.toStdString());
        AutomergeDocument doc = shared({line(1, c.before), line(2, u"Untouched"_qs)});

        const ElementEdit edit = editElements(doc, {line(1, c.before), line(2, u"Untouched"_qs)},
                                              {line(1, c.after), line(2, u"Untouched"_qs)});

        ASSERT_EQ(edit.marks.size(), 1);
        const NativeSharedUndoLine& mark = edit.marks[0];
        EXPECT_EQ(mark.elementId, 1);
        EXPECT_EQ(mark.before, c.removed);
        EXPECT_EQ(mark.after, c.inserted);
        // The cursors are resolved in the edited document and before the undo, while the inserted
        // text they stand on is still there.
        EXPECT_EQ(at(doc, 1, mark.first), c.first);
        EXPECT_EQ(at(doc, 1, mark.last), c.last);
        EXPECT_EQ(at(doc, 1, mark.at), c.at);
        const NativeSharedUndoOutcome undone = undoLines(doc, edit.marks);
        EXPECT_EQ(undone.skipped, 0);
        EXPECT_EQ(shownTexts(doc), (QStringList{c.before, u"Untouched"_qs}));
    }
}

TEST_F(SharedUndoEditsTest, MarksComeInIdOrderAndOnlyForChangedTexts)
{
    const QList<ScreenplayElement> lines{line(9, u"Nine"_qs), line(3, u"Three"_qs), line(5, u"Five"_qs)};
    AutomergeDocument doc = shared(lines);
    QList<ScreenplayElement> after = lines;
    after[0].setText(u"Nine!"_qs);
    after[1].setText(u"Three!"_qs);
    after[2].setTypeName(u"scene"_qs);

    const ElementEdit edit = editElements(doc, lines, after);

    ASSERT_EQ(edit.marks.size(), 2);
    EXPECT_EQ(edit.marks[0].elementId, 3);
    EXPECT_EQ(edit.marks[1].elementId, 9);
    EXPECT_TRUE(editElements(doc, after, after).marks.isEmpty());
}

TEST_F(SharedUndoEditsTest, TextsReadTheFirstLineOfAnIdInAnyWholeNumberKind)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs)});
    // The list then holds, from index 0, the ids 1, 2.0, 2, "3", 4, 2.5 and 5.
    const AutomergeObjectId list = elementList(doc);
    // Lines other clients could write: an F64 id, a repeated id, a text id, a text held as a string.
    auto addLine = [&](const AutomergeScalar& id, const QString& text, bool asTextObject) {
        // Inserting at the current length appends the line, so the calls below set the list order.
        const AutomergeObjectId map = take(doc.insertObject(list, take(doc.length(list)), AutomergeObjectType::Map));
        ASSERT_TRUE(doc.put(map, u"id"_qs, id).has_value());
        if (asTextObject) {
            const AutomergeObjectId body = take(doc.putObject(map, u"text"_qs, AutomergeObjectType::Text));
            ASSERT_TRUE(doc.splice(body, 0, 0, text).has_value());
        } else {
            ASSERT_TRUE(doc.put(map, u"text"_qs, text).has_value());
        }
    };
    addLine(2.0, u"Two as F64"_qs, true);
    addLine(qint64(2), u"Two again"_qs, true);
    addLine(u"3"_qs, u"Three as text"_qs, true);
    addLine(quint64(4), u"Four plain"_qs, false);
    addLine(2.5, u"Not whole"_qs, true);
    addLine(quint64(5), u"Five unsigned"_qs, true);

    const auto found = take(NativeSharedUndoEdits::texts(doc, {1, 2, 3, 4, 5}));

    // Id 3 is missing because its line holds the id as text, and id 4 because its text is a plain
    // string and not a text object. Of the two lines with id 2 the earlier one wins, although its
    // id is stored as a floating-point number.
    EXPECT_EQ(found.keys(), (QList<qint64>{1, 2, 5}));
    EXPECT_EQ(found.value(2).text, u"Two as F64"_qs);
    EXPECT_EQ(found.value(5).text, u"Five unsigned"_qs);
    EXPECT_TRUE(take(NativeSharedUndoEdits::texts(doc, QSet<qint64>{})).isEmpty());

    // Looked for from a place in the shown list: the nearest line bearing the id, at or after it first.
    const auto near = take(NativeSharedUndoEdits::textsNear(doc, {{1, 6}, {2, 2}, {5, 0}, {7, 0}}));
    // Looking for id 2 from place 2 finds the second of its lines, where texts took the first. Id
    // 1 stands before its start of 6, so the search has to turn back to reach it. Id 7 is nowhere
    // and is left out without an error.
    EXPECT_EQ(near.keys(), (QList<qint64>{1, 2, 5}));
    EXPECT_EQ(near.value(1).text, u"One"_qs);
    EXPECT_EQ(near.value(2).text, u"Two again"_qs);
    EXPECT_EQ(near.value(5).text, u"Five unsigned"_qs);
}

TEST_F(SharedUndoEditsTest, UndoTakesBackOnlyOwnTextAfterOthersEdits)
{
    const QList<ScreenplayElement> lines{line(1, u"Hello"_qs)};
    AutomergeDocument a = shared(lines, 'a');
    // Loading the saved document gives the second writer the same history, which the later merge
    // builds on. The actors differ so that the two sets of changes stay apart.
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    const ElementEdit mine = editElements(a, lines, {line(1, u"Hello world"_qs)});
    editElements(b, lines, {line(1, u"Big Hello"_qs)});
    ASSERT_TRUE(a.merge(b).has_value());
    // The other writer's "Big " moves the typed " world" from position 5 to 9. An undo by stored
    // numbers would now cut the wrong text.
    ASSERT_EQ(shownTexts(a), QStringList{u"Big Hello world"_qs});

    const NativeSharedUndoOutcome undone = undoLines(a, mine.marks);

    EXPECT_EQ(shownTexts(a), QStringList{u"Big Hello"_qs});
    EXPECT_EQ(undone.skipped, 0);
    ASSERT_EQ(undone.redo.size(), 1);
    // A redo line describes the undo as an edit of its own: " world" was there before it and
    // nothing after it.
    EXPECT_EQ(undone.redo[0].before, u" world"_qs);
    EXPECT_EQ(undone.redo[0].after, u""_qs);
    const NativeSharedUndoOutcome redone = undoLines(a, undone.redo);
    EXPECT_EQ(shownTexts(a), QStringList{u"Big Hello world"_qs});
    ASSERT_EQ(redone.redo.size(), 1);
    EXPECT_EQ(redone.redo[0].after, u" world"_qs);
    ASSERT_TRUE(b.merge(a).has_value());
    EXPECT_EQ(shownTexts(b), QStringList{u"Big Hello world"_qs});
}

TEST_F(SharedUndoEditsTest, ALineRewrittenSinceIsSkippedWholeAndOthersAreUndone)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument a = shared(lines, 'a');
    const QList<ScreenplayElement> typed{line(1, u"One more"_qs), line(2, u"Two more"_qs)};
    ElementEdit first = editElements(a, lines, typed);
    // A second change of line 1 in the same step.
    const ElementEdit second = editElements(a, typed, {line(1, u"One more!"_qs), line(2, u"Two more"_qs)});
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    // The other writer loaded the text after both edits, so changing "more" to "mare" breaks into
    // text covered by the first mark.
    editElements(b, shownElements(b), {line(1, u"One mare!"_qs), line(2, u"Two more"_qs)});
    ASSERT_TRUE(a.merge(b).has_value());
    QList<NativeSharedUndoLine> step = first.marks;
    step.append(second.marks);

    const NativeSharedUndoOutcome undone = undoLines(a, step);

    EXPECT_EQ(undone.skipped, 1);
    EXPECT_EQ(shownTexts(a), (QStringList{u"One mare!"_qs, u"Two"_qs}));
    ASSERT_EQ(undone.redo.size(), 1);
    EXPECT_EQ(undone.redo[0].elementId, 2);
}

TEST_F(SharedUndoEditsTest, TwoLinesOfOneElementAreUndoneLastFirstAndRedoneInOrder)
{
    const QList<ScreenplayElement> lines{line(1, u"abc"_qs)};
    AutomergeDocument doc = shared(lines);
    const ElementEdit first = editElements(doc, lines, {line(1, u"aXc"_qs)});
    const ElementEdit second = editElements(doc, {line(1, u"aXc"_qs)}, {line(1, u"aXYZc"_qs)});
    // The first mark turns "b" into "X" and the second inserts "YZ" after it. Undoing runs from
    // the back: "aXYZc" becomes "aXc", then "abc".
    QList<NativeSharedUndoLine> step = first.marks + second.marks;

    const NativeSharedUndoOutcome undone = undoLines(doc, step);

    EXPECT_EQ(shownTexts(doc), QStringList{u"abc"_qs});
    ASSERT_EQ(undone.redo.size(), 2);
    // The redo lines are listed in the order they were undone, YZ and then X. Since undoLines
    // works from the back, it restores X first and then YZ next to it.
    EXPECT_EQ(undone.redo[0].before, u"YZ"_qs);
    EXPECT_EQ(undone.redo[1].before, u"X"_qs);
    undoLines(doc, undone.redo);
    EXPECT_EQ(shownTexts(doc), QStringList{u"aXYZc"_qs});
}

TEST_F(SharedUndoEditsTest, AGoneLineCountsOnceAndAMissingListItemIsNoError)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument doc = shared(lines);
    const ElementEdit first = editElements(doc, lines, {line(1, u"One!"_qs), line(2, u"Two!"_qs)});
    const ElementEdit second =
        editElements(doc, {line(1, u"One!"_qs), line(2, u"Two!"_qs)}, {line(1, u"One!?"_qs), line(2, u"Two!"_qs)});
    // Another client removed the first line's list item outright.
    ASSERT_TRUE(doc.remove(elementList(doc), qint64(0)).has_value());

    const NativeSharedUndoOutcome undone = undoLines(doc, first.marks + second.marks);

    EXPECT_EQ(undone.skipped, 1);
    EXPECT_EQ(shownTexts(doc), QStringList{u"Two"_qs});
}

TEST_F(SharedUndoEditsTest, NothingUndoableMakesAnEmptyChange)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs)};
    AutomergeDocument doc = shared(lines);
    const ElementEdit typed = editElements(doc, lines, {line(1, u"One two"_qs)});
    // The writer's own later deletion of the final "o" is enough to make the first mark no longer
    // match.
    editElements(doc, {line(1, u"One two"_qs)}, {line(1, u"One tw"_qs)});

    NativeSharedUndoOutcome outcome;
    // Calls changed directly because undoLines does not pass on the made change, whose bytes are
    // checked below.
    const NativeMadeChange made =
        changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            auto done = NativeSharedEditBodies::undo(working, typed.marks);
            if (!done)
                return std::unexpected(done.error());
            outcome = *done;
            return {};
        });

    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_TRUE(outcome.redo.isEmpty());
    // A skipped undo still succeeds, but leaves no bytes of a change to send.
    EXPECT_TRUE(made.bytes.isEmpty());
}

} // namespace
