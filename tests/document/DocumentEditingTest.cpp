// Edits of an open script: no-op detection, undo and redo, shared scripts, restores, notes and geometry.
#include "support/DocumentTestSupport.h"

#include "model/ScreenplayElementLines.h"
#include "support/SharedStorageSupport.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <functional>
#include <utility>

namespace {

class DocumentEditingTest : public DocumentTest {
protected:
    // Writes the same Edit.qwg on each call, so a test that calls it repeatedly closes the earlier
    // document first.
    ScreenplayDocument* opened(const QStringList& texts) { return open(writeScript(u"Edit.qwg"_s, script(texts))); }
};

TEST_F(DocumentEditingTest, IdenticalListChangesNothing)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s});
    // Both signals are watched from before the call, because an identical list must stay silent as
    // well as leave the model alone.
    QSignalSpy told(document, &ScreenplayDocument::contentChanged);
    QSignalSpy changed(document, &ScreenplayDocument::changed);
    const QString updatedAt = document->model().updatedAt;

    document->replaceElements(elements({u"INT. HALL - DAY"_s, u"Quiet."_s}));

    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_FALSE(document->isEdited());
    EXPECT_TRUE(m_writingStats->entries.isEmpty());
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(document->model().updatedAt, updatedAt);
}

// Both spellings look the same on screen, but one is a single code point and the other an "e" with
// a combining accent. Lists are compared by their stored characters, so the change is kept and can
// be undone.
TEST_F(DocumentEditingTest, DecomposedLetterIsAnEdit)
{
    ScreenplayDocument* document = opened({u"Caf\u00e9"_s});

    document->replaceElements(elements({u"Cafe\u0301"_s}));

    EXPECT_EQ(document->model().elements.first().text(), u"Cafe\u0301"_s);
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->undoStack()->count(), 1);
}

TEST_F(DocumentEditingTest, EditStampsTheModelAndRecordsWritingStats)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s});
    // Moves the clock off the opening time, so that the new timestamp can be told from an old one.
    m_clock->advance(60);
    const int measured = document->counts().changes();

    document->replaceElements(elements({u"INT. HALL - DAY"_s, u"Four words walk in."_s}));

    const QuirewellDocumentModel& model = document->model();
    EXPECT_EQ(model.app, u"quirewell"_s);
    EXPECT_EQ(model.updatedAt, scriptTimestamp(m_clock->now()));
    EXPECT_EQ(model.stats, ScreenplayMeasure::oneOffStats(model.elements));
    // One edit costs one measurement, even though the model and the writing stats both use the
    // result.
    EXPECT_EQ(document->counts().changes(), measured + 1);
    ASSERT_EQ(m_writingStats->entries.size(), 1);
    EXPECT_EQ(m_writingStats->entries[0].documentID, model.id);
    EXPECT_EQ(m_writingStats->entries[0].words, model.stats.words);
    EXPECT_EQ(m_writingStats->entries[0].pages, model.stats.pages);
    EXPECT_EQ(m_recovery->calls, QStringList{u"changed"_s});
}

TEST_F(DocumentEditingTest, UndoAndRedoWalkThroughEditsAndBackToTheSavedScript)
{
    ScreenplayDocument* document = opened({u"One."_s});
    QSignalSpy edited(document, &ScreenplayDocument::editedChanged);

    document->replaceElements(elements({u"Two."_s}));
    document->replaceElements(elements({u"Three."_s}));
    // Lands on "Two.", which differs from the saved script too, so the edited flag stays set and
    // its signal is not sent.
    document->undoStack()->undo();

    EXPECT_EQ(document->model().elements, elements({u"Two."_s}));
    EXPECT_TRUE(document->isEdited());

    document->undoStack()->undo();

    EXPECT_EQ(document->model().elements, elements({u"One."_s}));
    EXPECT_FALSE(document->isEdited());
    // Back at the saved content there is nothing left to recover, so the recovery copy is thrown
    // away.
    EXPECT_EQ(m_recovery->calls.last(), u"discard"_s);

    document->undoStack()->redo();
    document->undoStack()->redo();

    EXPECT_EQ(document->model().elements, elements({u"Three."_s}));
    EXPECT_TRUE(document->isEdited());
    // QUndoStack counts undone steps as well, so walking back and forth neither adds nor drops
    // one.
    EXPECT_EQ(document->undoStack()->count(), 2);
    EXPECT_EQ(edited.count(), 3); // edited, unedited, edited again
}

TEST_F(DocumentEditingTest, UndoStepsKeepOnlyWhatAnEditChanged)
{
    QStringList texts;
    for (int i = 0; i < 50; ++i)
        texts.append(u"Line %1."_s.arg(i));
    ScreenplayDocument* document = opened(texts);
    // Copies of each state's elements of their own, so that the test shares no list with the document.
    QList<QList<ScreenplayElement>> states;
    // Building from iterators allocates a new array. A plain QList copy would share the document's
    // array, and the check on held further down would then fail because of the test itself.
    const auto record = [&] {
        const QList<ScreenplayElement>& now = document->model().elements;
        states.append(QList<ScreenplayElement>(now.cbegin(), now.cend()));
    };
    record();
    QList<ScreenplayElement> current = document->model().elements;

    // Typing in the middle, a paragraph inserted, one deleted, and an edit at each end.
    current[20].setText(u"Line 20, typed."_s);
    document->replaceElements(current);
    record();
    current.insert(30, ScreenplayElement(100, u"action"_s, u"New."_s));
    document->replaceElements(current);
    record();
    current.removeAt(5);
    document->replaceElements(current);
    record();
    // One edit touches the first line's text and the last line's type, so no unchanged lines
    // remain at either end of the list.
    current.first().setText(u"First."_s);
    current.last().setTypeName(u"transition"_s);
    document->replaceElements(current);
    record();

    current[10].setText(u"Once more."_s);
    document->replaceElements(current);
    record();

    // An undo step of a keystroke holds no copy of the whole list: the list the document let go of is freed.
    const QList<ScreenplayElement> held = document->model().elements;
    // Writing through current detaches it first. After that only held and the document share the
    // old array, so once the document takes the new list, held is its sole owner unless an undo
    // step kept the whole list.
    current[11].setText(u"And again."_s);
    document->replaceElements(current);
    EXPECT_TRUE(held.isDetached());
    record();

    // Six edits give seven states. The last is the present one, so the first undo is compared with
    // index 5 and the last with 0; the redo loop then goes from 1 to 6.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        document->undoStack()->undo();
        EXPECT_TRUE(sameLines(document->model().elements, states[i])) << "undo to state " << i;
    }
    for (qsizetype i = 1; i < states.size(); ++i) {
        document->undoStack()->redo();
        EXPECT_TRUE(sameLines(document->model().elements, states[i])) << "redo to state " << i;
    }
}

// A run of typing joins into one step whatever the edits of the run do: letters, paragraphs split off
// and joined back, lines typed away and back, and edits on either side of the first. One undo takes the
// script back to before the run, one redo to its end.
TEST_F(DocumentEditingTest, ARunOfTypingIsOneStepToBeforeTheRun)
{
    QStringList texts;
    for (int i = 0; i < 40; ++i)
        texts.append(u"Line %1."_s.arg(i));
    struct Run {
        const char* name;
        QList<std::function<void(QList<ScreenplayElement>&)>> edits;
    };
    // The position is looked up when the edit runs, so it refers to the list as the earlier edits
    // of the run left it.
    const auto typeInto = [](qsizetype at, const QString& text) {
        return [at, text](QList<ScreenplayElement>& e) { e[at].setText(e[at].text() + text); };
    };
    // Each run moves the changed region differently: growing, shrinking, or reaching out on both
    // sides of the first edit. TypedAwayAndBack ends as it began, so its start and end lists are
    // equal.
    const QList<Run> runs{
        {"Letters", {typeInto(20, u"a"_s), typeInto(20, u"b"_s), typeInto(20, u"c"_s)}},
        {"AReturnAndMore",
         {typeInto(20, u"a"_s), [](auto& e) { e.insert(21, ScreenplayElement(100, u"action"_s, u""_s)); },
          typeInto(21, u"New"_s)}},
        {"ALineJoinedBack",
         {[](auto& e) { e.removeAt(10); }, typeInto(9, u" joined"_s),
          [](auto& e) { e.insert(10, ScreenplayElement(101, u"action"_s, u"Line 10."_s)); }}},
        {"TypedAwayAndBack", {typeInto(5, u"x"_s), [](auto& e) { e[5].setText(u"Line 5."_s); }}},
        {"BothSidesOfTheFirst", {typeInto(20, u"a"_s), typeInto(2, u"b"_s), typeInto(35, u"c"_s)}},
        {"AtTheEnds",
         {typeInto(0, u"a"_s), [](auto& e) { e.append(ScreenplayElement(102, u"action"_s, u"End."_s)); },
          [](auto& e) { e.removeFirst(); }}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ScreenplayDocument* document = opened(texts);
        // Copied by range so that it shares no array with the document or with current.
        const QList<ScreenplayElement> start(document->model().elements.cbegin(), document->model().elements.cend());
        QList<ScreenplayElement> current = document->model().elements;
        UndoJoin join = UndoJoin::StartsTyping;
        for (const auto& edit : run.edits) {
            edit(current);
            // std::exchange hands over StartsTyping for the first edit and leaves ContinuesTyping
            // for those after it. Without the first value the run would have nothing marking where
            // its step begins.
            document->replaceElements(current, std::nullopt, std::exchange(join, UndoJoin::ContinuesTyping));
        }
        const QList<ScreenplayElement> end(current.cbegin(), current.cend());
        document->undoStack()->undo();
        EXPECT_TRUE(sameLines(document->model().elements, start));
        // A single undo has to use up the whole run. A step left here would mean that one of the
        // edits was not joined.
        EXPECT_FALSE(document->undoStack()->canUndo());
        document->undoStack()->redo();
        EXPECT_TRUE(sameLines(document->model().elements, end));
        // The next run writes and opens the same path, and a file belongs to one open script.
        document->close();
    }
}

TEST_F(DocumentEditingTest, SharedScriptEditsGoToTheSharedEditorWithoutUndo)
{
    ScreenplayDocument* document = opened({u"One."_s});
    auto editor = std::make_shared<FakeSharedEditor>();
    // Must precede the next line, since the text binding is set on the shared storage that moving
    // in creates.
    SharedScriptStorage::moveIn(*document, std::make_shared<FakeSharedWindow>());
    SharedScriptStorage::of(*document)->setTextBinding(editor);
    m_clock->advance(5);

    // The inserted " more" begins at offset 3 of "One." and is five characters long. The range
    // reaches the shared editor as given, together with the lists before and after.
    document->replaceElements(elements({u"One more."_s}), EditedRange{3, 5});

    // Undo steps and the edited flag belong to scripts kept here; a shared one passes its edits
    // on, while stats and timestamp are still updated.
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->model().updatedAt, scriptTimestamp(m_clock->now()));
    EXPECT_EQ(document->model().stats, ScreenplayMeasure::oneOffStats(elements({u"One more."_s})));
    EXPECT_EQ(m_writingStats->entries.size(), 1);
    ASSERT_EQ(editor->changes.size(), 1);
    EXPECT_EQ(editor->changes[0].range, (EditedRange{3, 5}));
    EXPECT_EQ(editor->changes[0].previous, elements({u"One."_s}));
    EXPECT_EQ(editor->changes[0].next, elements({u"One more."_s}));
}

TEST_F(DocumentEditingTest, WritingStatsTimeoutComesFromDefaultsWithinOneToThirty)
{
    const struct {
        std::optional<qint64> stored;
        // Too large a value is cut to the limit, 45 to 30, but one below the range falls back to
        // the default: 0 and -4 give 3, not 1.
        int timeout;
    } cases[] = {{45, 30}, {0, 3}, {std::nullopt, 3}, {1, 1}, {-4, 3}, {12, 12}};
    ScreenplayDocument* document = opened({u"x"_s});
    int edit = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-999));
        // A missing value has to be removed explicitly, or the 0 of the row before would still be
        // stored.
        if (c.stored)
            m_defaults->setInt(u"quirewell.writingStats.timeoutMinutes"_s, *c.stored);
        else
            m_defaults->remove(u"quirewell.writingStats.timeoutMinutes"_s);

        // The counter makes each text new, since an identical list records no stats. The document
        // stays open throughout, so the setting must be read at each edit.
        document->replaceElements(elements({QString::number(++edit)}));

        EXPECT_EQ(m_writingStats->entries.last().timeoutMinutes, c.timeout);
    }
}

TEST_F(DocumentEditingTest, RestoreKeepsTheScriptsIdentityAndUndoesUnderItsName)
{
    ScreenplayDocument* document = opened({u"Current."_s});
    const QuirewellDocumentModel before = document->model();
    QuirewellDocumentModel version = script({u"From a version."_s});
    // Foreign identity values, to show that a restore takes the content and leaves the id and
    // creation date behind.
    version.id = u"another-id"_s;
    version.createdAt = u"1999-01-01T00:00:00Z"_s;

    document->restoreContent(version, u"Restore Version"_s);

    EXPECT_EQ(document->model().elements, elements({u"From a version."_s}));
    EXPECT_EQ(document->model().id, before.id);
    EXPECT_EQ(document->model().createdAt, before.createdAt);
    EXPECT_EQ(document->undoStack()->undoText(), u"Restore Version"_s);
    // Restored words were not written now, so they must not count as writing.
    EXPECT_TRUE(m_writingStats->entries.isEmpty());

    document->undoStack()->undo();

    EXPECT_EQ(document->model().elements, before.elements);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->undoStack()->redoText(), u"Restore Version"_s);

    document->undoStack()->redo();

    EXPECT_EQ(document->model().elements, elements({u"From a version."_s}));
}

TEST_F(DocumentEditingTest, RestoreThatChangesOnlyIdentityOrReachesASharedScriptDoesNothing)
{
    ScreenplayDocument* document = opened({u"Current."_s});
    QuirewellDocumentModel sameContent = document->model();
    sameContent.id = u"another-id"_s;
    sameContent.createdAt = u"1999-01-01T00:00:00Z"_s;

    // With the script's own id and date kept, nothing is left to change, so no empty step goes on
    // the undo stack.
    document->restoreContent(sameContent, u"Restore Version"_s);
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_FALSE(document->isEdited());

    SharedScriptStorage::moveIn(*document, std::make_shared<FakeSharedWindow>());
    // The content does differ here; it is the shared storage that makes the restore do nothing.
    document->restoreContent(script({u"Other."_s}), u"Restore Version"_s);
    EXPECT_EQ(document->model().elements, elements({u"Current."_s}));
}

TEST_F(DocumentEditingTest, NotesUndoAndTellTheSharedFieldBinding)
{
    ScreenplayDocument* document = opened({u"x"_s});
    ScreenplayScriptNote note;
    note.setTitle(u"Tighten"_s);

    document->replaceScriptNotes({note});
    // The same list again: the count of one below shows that it added no step.
    document->replaceScriptNotes({note});
    EXPECT_EQ(document->undoStack()->count(), 1);

    document->undoStack()->undo();
    EXPECT_TRUE(document->model().notes.isEmpty());
    document->undoStack()->redo();
    EXPECT_EQ(document->model().notes, QList<ScreenplayScriptNote>{note});

    auto fields = std::make_shared<FakeSharedFields>();
    shareEditable(*document, nullptr, fields);
    // Once shared, a change of notes is told to the field binding instead of the undo stack, which
    // keeps its one step from before.
    document->replaceScriptNotes({});
    EXPECT_EQ(fields->changes, 1);
    EXPECT_EQ(document->undoStack()->count(), 1);
    EXPECT_TRUE(document->model().notes.isEmpty());
}

TEST_F(DocumentEditingTest, GeometrySetsAllThreeOverridesOfOneElement)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Walks."_s});

    // No element has id 99, so the call is ignored.
    document->updateElementGeometry(99, 1.5, 6.0, 0);
    EXPECT_FALSE(document->isEdited());

    // The first argument is an element's id, not its index: id 2 is the second element, at index
    // 1.
    document->updateElementGeometry(2, 1.5, 6.0, 0);
    // A reference into the model's list, read before any further change. After the undo below the
    // element is fetched again, because the list may have been replaced.
    const ScreenplayElement& element = document->model().elements[1];
    EXPECT_EQ(element.indentLeft(), 1.5);
    EXPECT_EQ(element.elementWidth(), 6.0);
    // Zero is a real override here, distinct from having none.
    EXPECT_EQ(element.firstLineIndent(), 0.0);
    EXPECT_EQ(document->undoStack()->count(), 1);

    document->updateElementGeometry(2, 1.5, 6.0, 0);
    EXPECT_EQ(document->undoStack()->count(), 1);

    document->undoStack()->undo();
    // Undo brings back the absence of an override, not a value of zero.
    EXPECT_FALSE(document->model().elements[1].indentLeft());
}

} // namespace
