/*
 * Checks the line comparisons an engine makes around an edit, and what an engine answers before it
 * is opened. Both comparisons are called as static functions on lists built by small helpers, so
 * those tests need no document, transport or running engine. One takes a change, the edit behind
 * it and a map of renamed ids, and gives the change back only if it shows something the editor
 * lacks. The other takes the lists before and after an edit and gives the ids whose text differs.
 * The last test makes a real engine but leaves it unopened.
 */
#include "EngineTestSupport.h"

#include "../SharedModelTestSupport.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

// Wraps the lines as a change to be shown. `changed` is passed separately, so a case can name an
// id that no line has.
NativeSharedRemoteChange showing(const QList<ScreenplayElement>& elements, const QSet<qint64>& changed)
{
    NativeSharedRemoteChange change;
    for (const auto& element : elements)
        change.elements.append({element, false, {}});
    change.changedIds = changed;
    change.serial = 3;
    return change;
}

ScreenplayElement withScene(ScreenplayElement element, std::optional<QString> number)
{
    element.setSceneNumber(std::move(number));
    return element;
}

ScreenplayElement withUnknown(ScreenplayElement element, JSONObject fields)
{
    element.setUnknownFields(std::move(fields));
    return element;
}

TEST(EngineLines, ALocalEditsChangeIsRenderedOnlyWhenItShowsOtherThanTheEdit)
{
    const ScreenplayElement typed = line(5, u"Café"_qs);
    const ScreenplayElement renamed = line(9, u"Café"_qs);
    // An e followed by U+0301 looks like the é above but is two code units instead of one, so the
    // texts must count as different.
    const ScreenplayElement decomposed = line(9, u"Cafe\u0301"_qs);
    const QMap<qint64, qint64> renames{{5, 9}};
    const NativeSharedEdit edit{NativeSharedEdit::Elements{{}, {typed}, {}, std::nullopt, false}};
    const NativeSharedEdit here{NativeSharedEdit::ElementsHere{{}, {typed}, std::nullopt, {}, false}};
    const NativeSharedEdit fields{NativeSharedEdit::Fields{}};
    struct Case {
        const char* name;
        NativeSharedEdit edit;
        NativeSharedRemoteChange change;
        QMap<qint64, qint64> renames;
        bool rendered;
    };
    const QList<Case> cases{
        {"the renamed line as typed", edit, showing({renamed}, {9}), renames, false},
        {"the same at the current heads", here, showing({renamed}, {9}), renames, false},
        {"the text in other code units", edit, showing({decomposed}, {9}), renames, true},
        {"without the rename", edit, showing({renamed}, {9}), {}, true},
        {"a changed id that neither holds", edit, showing({renamed}, {77}), renames, false},
        {"a line the edit did not write", edit, showing({renamed, line(6, u"x"_qs)}, {9, 6}), renames, true},
        {"a scene number the editor gave",
         NativeSharedEdit{NativeSharedEdit::Elements{{}, {withScene(typed, u"4"_qs)}, {}, std::nullopt, false}},
         showing({renamed}, {9}), renames, true},
        {"a scene number only the document holds", edit, showing({withScene(renamed, u"4"_qs)}, {9}), renames, true},
        {"an unknown field written as the editor has it",
         NativeSharedEdit{
             NativeSharedEdit::Elements{{}, {withUnknown(typed, {{u"mood"_qs, 1.0}})}, {}, std::nullopt, false}},
         showing({withUnknown(renamed, {{u"mood"_qs, 1.0}})}, {9}), renames, false},
        {"a fields edit that changed no line", fields, showing({renamed}, {}), {}, false},
        {"a fields edit that changed a line", fields, showing({renamed}, {9}), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const auto result = NativeSharedDocumentEngine::differs(c.change, c.edit, c.renames);

        // Stops here on a mismatch, before the result is read.
        ASSERT_EQ(result.has_value(), c.rendered);
        if (result)
            EXPECT_EQ(*result, c.change);
    }
}

TEST(EngineLines, RetypedLinesAreThoseInBothListsWithOtherText)
{
    const QList<ScreenplayElement> before{line(4, u"Old"_qs), line(5, u"Same"_qs), line(7, u"Gone"_qs)};
    const QList<ScreenplayElement> after{line(4, u"New"_qs), line(5, u"Same"_qs), line(6, u"Added"_qs)};

    EXPECT_EQ(NativeSharedDocumentEngine::retyped(before, after), QSet<qint64>{4});
    EXPECT_EQ(NativeSharedDocumentEngine::retyped({line(3, u"é"_qs)}, {line(3, u"e\u0301"_qs)}), QSet<qint64>{3});
}

ScreenplayElementList numberedLines(qint64 count)
{
    ScreenplayElementList lines;
    for (qint64 id = 1; id <= count; ++id)
        lines.append(line(id, u"Line %1"_qs.arg(id)));
    return lines;
}

// `at` is an index, not an id. The list is taken by value, so the caller's list stays as it was
// and can serve in later cases.
ScreenplayElementList replaced(ScreenplayElementList lines, qsizetype at, const ScreenplayElement& element)
{
    lines.replace(at, element);
    return lines;
}

// A keystroke's lists share most of their storage and the list after one keystroke is the list before the
// next: a repeated id is still found, wherever it stands and whichever lists came before. With a repeated
// id its last holder counts, so the typed line's text is compared with that of the line far below it.
TEST(EngineLines, RetypedFindsARepeatedIdHoweverTheListsCameAbout)
{
    const ScreenplayElementList unique = numberedLines(400);
    const ScreenplayElementList typed = replaced(unique, 2, line(3, u"Line 3x"_qs));
    const ScreenplayElementList repeated = replaced(unique, 349, line(3, u"Line 3"_qs));
    const ScreenplayElementList repeatedTyped = replaced(repeated, 2, line(3, u"Line 3x"_qs));
    struct Case {
        const char* name;
        ScreenplayElementList before;
        ScreenplayElementList after;
        QSet<qint64> retyped;
    };
    const QList<Case> cases{
        {"a letter in a list of unique ids", unique, typed, {3}},
        {"the next letter, in the list after the last", typed, replaced(typed, 2, line(3, u"Line 3xy"_qs)), {3}},
        {"a letter in a list that repeats the typed line's id far below", repeated, repeatedTyped, {}},
        {"an edit that repeats an id", unique, repeated, {}},
        {"the next letter, in the list that edit left", repeated, repeatedTyped, {}},
        {"a letter beside a repeated id, after a letter in the list without it",
         typed,
         replaced(typed, 349, line(3, u"Line 3x"_qs)),
         {}},
        {"the list without the repeated id again", unique, typed, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const QSet<qint64> found = NativeSharedDocumentEngine::retyped(c.before, c.after);

        EXPECT_EQ(found, c.retyped);
    }
}

// The queries must finish without `open()`, since the test waits for each one. The changes since
// opening answer with a state of their own, and the cards come as a successful empty result, not
// an error.
TEST(EngineLines, AnEngineNotYetOpenAnswersEveryAuthorshipAndBoardQueryEmpty)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());

    const auto runs = waitForTask(engine->authorRuns({{1, u"x"_qs}}));
    const auto shares = waitForTask(engine->authorShares({1}));
    const auto since = waitForTask(engine->changesSinceOpened());
    const auto cards = waitForTask(engine->boardCards({u"string:a"_qs}));

    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(shares.isEmpty());
    EXPECT_TRUE(std::holds_alternative<NativeChangesSince::NotYet>(since.value));
    ASSERT_TRUE(cards.has_value());
    EXPECT_TRUE(cards->isEmpty());
}

} // namespace
