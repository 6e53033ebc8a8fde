// Edits through the engine: each local event shows what a fresh reading of the engine's document shows,
// under consecutive serials, and an edit's result says when the editor must render something else.

#include "EngineTestSupport.h"
#include "ShownLinesProbe.h"

#include "../SharedTestEngine.h"
#include "shared/model/SharedAutomergeValues.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

#include <random>

namespace engineEditsShownIds {

// Every whole-number id the element list of `doc` holds, hidden lines too, counted from one whole read.
NativeElementIds countedIds(const AutomergeDocument& doc)
{
    NativeElementIds ids;
    const auto list =
        SharedAutomergeValues::objectOf(*doc.get(AutomergeObjectId::root(), u"elements"_qs), AutomergeObjectType::List);
    if (!list)
        return ids;
    const auto items = *doc.itemFields(*list, {u"id"_qs});
    ids.entries = items.size();
    for (const auto& item : items)
        if (item.fields && !item.fields->isEmpty())
            ids.add(SharedAutomergeValues::wholeNumber(item.fields->first()));
    return ids;
}

} // namespace engineEditsShownIds

namespace {

using ShownProbe = ShownLinesProbe;

class EngineEditsShown : public SharedModelFixture {
protected:
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine = NativeSharedDocumentEngine::make(parts.options());
    std::mt19937_64 random{7};

    qsizetype below(qsizetype n) { return qsizetype(random() % quint64(n)); }
};

TEST_F(EngineEditsShown, EveryLocalEventShowsTheDocumentUnderTheNextSerial)
{
    AutomergeDocument doc = take(NativeSharedScriptModel::create(
        script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)}), u"user-1"_qs,
        u"ann@example.com"_qs, actor('a'), fixedTime()));
    ShownProbe::hold(*engine, take(doc.save()));
    EventLog log(*engine);
    qint64 serial = 0;

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QList<ScreenplayElement> before;
        for (const auto& shown : waitForTask(engine->visibleElements()))
            before.append(shown.element);
        QList<ScreenplayElement> after = before;
        const qsizetype i = below(after.size());
        switch (below(4)) {
        case 0:
            after[i].setText(after[i].text() + u"x"_qs);
            break;
        case 1:
            after.insert(i + 1, line(100 + round, u"New"_qs));
            break;
        case 2:
            if (after.size() > 1)
                after.move(i, below(after.size()));
            break;
        default:
            if (after.size() > 1)
                after.removeAt(i);
            break;
        }

        const auto outcome = waitForTask(
            engine->edit(NativeSharedEdit{NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}));
        log.drain();

        ASSERT_TRUE(outcome.has_value()) << [&] {
            if (const auto* refused = std::get_if<NativeSharedEngineError>(&outcome.error()))
                return "refused " + std::to_string(int(refused->kind));
            return sharedModelErrorText(std::get<SharedModelError>(outcome.error())).toStdString();
        }();
        const NativeSharedEngineEvent::Local* local = nullptr;
        for (const auto& event : log.events) {
            if (const auto* found = std::get_if<NativeSharedEngineEvent::Local>(&event.value))
                local = found;
        }
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->change.serial, ++serial);
        EXPECT_EQ(outcome->serial, serial);
        AutomergeDocument copy = take(AutomergeDocument::load(host, ShownProbe::saved(*engine)));
        EXPECT_EQ(local->change.elements, take(NativeSharedScriptModel::visibleElements(copy)));
        log.events.clear();
    }
}

TEST_F(EngineEditsShown, ANewLineNeverTakesTheIdOfAHiddenLineWhetherTheIdsAreKeptOrReadAgain)
{
    // Every draw gives the same first candidate, so each new line must step past every id the list holds.
    NativeSharedEngineOptions options = parts.options();
    options.random = [] { return 0.0; };
    engine = NativeSharedDocumentEngine::make(options);
    AutomergeDocument doc =
        take(NativeSharedScriptModel::create(script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two"_qs)}),
                                             u"user-1"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));
    ShownProbe::hold(*engine, take(doc.save()));

    const auto shown = [&] {
        QList<ScreenplayElement> lines;
        for (const auto& visible : waitForTask(engine->visibleElements()))
            lines.append(visible.element);
        return lines;
    };
    const auto edit = [&](const std::function<void(QList<ScreenplayElement>&)>& change) {
        const QList<ScreenplayElement> before = shown();
        QList<ScreenplayElement> after = before;
        change(after);
        const auto outcome = waitForTask(
            engine->edit(NativeSharedEdit{NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}));
        ASSERT_TRUE(outcome.has_value());
        // The ids the engine keeps are those a whole read of its document counts.
        const auto [kept, fresh] = ShownProbe::linesAndRebuilt(*engine);
        AutomergeDocument copy = take(AutomergeDocument::load(host, ShownProbe::saved(*engine)));
        EXPECT_TRUE(kept.idOf.has_value());
        EXPECT_EQ(kept.ids, engineEditsShownIds::countedIds(copy));
        EXPECT_EQ(kept.ids, fresh.ids);
    };
    const auto pressReturn = [&](qint64 asked) {
        edit([&](QList<ScreenplayElement>& lines) { lines.insert(2, line(asked, u"New"_qs)); });
    };

    pressReturn(50);
    ASSERT_EQ(shown().size(), 3);
    EXPECT_EQ(shown()[2].id(), 1000000001);
    edit([](QList<ScreenplayElement>& lines) { lines.removeAt(2); }); // hidden: its id stays in the list
    ASSERT_EQ(shown().size(), 2);

    pressReturn(51);
    EXPECT_EQ(shown()[2].id(), 1000000002);

    // Lines read back without their ids read them whole once, and keep them from then on.
    ShownProbe::forgetIds(*engine);
    pressReturn(52);
    EXPECT_EQ(shown()[2].id(), 1000000003);
    pressReturn(53);
    EXPECT_EQ(shown()[2].id(), 1000000004);
}

// A Return inside a line (the line keeps the text before the caret, a new line after it takes the rest) and
// a paste of lines into the middle of a line: the lines the engine shows after each are those a fresh reading
// of its document shows, and what the writer meant.
TEST_F(EngineEditsShown, AReturnOrAPasteInsideALineShowsTheDocumentAsAFreshReadingDoes)
{
    AutomergeDocument doc = take(NativeSharedScriptModel::create(
        script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Mara waits by the door."_qs),
                line(3, u"MARA"_qs, u"character"_qs), line(4, u"If you knock, knock."_qs, u"dialogue"_qs)}),
        u"user-1"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));
    ShownProbe::hold(*engine, take(doc.save()));
    struct Case {
        const char* what;
        qsizetype line;
        qsizetype caret;
        QStringList pasted; // the lines a paste brings between the two halves; none for a Return
    };
    const QString astral = QStringLiteral(u"\U0001F600");
    const std::vector<Case> cases = {
        {"a Return in the middle of an action", 1, 5, {}},
        {"a Return in a cue", 2, 2, {}},
        {"a Return at the start of a line", 3, 0, {}},
        {"a paste of lines into a dialogue", 4, 7, {u"Go home."_qs, astral + u" rain"_qs}},
        {"a Return at the end of the scene heading", 0, -1, {}},
    };
    qint64 asked = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<ScreenplayElement> before;
        for (const auto& shown : waitForTask(engine->visibleElements()))
            before.append(shown.element);
        ASSERT_LT(c.line, before.size());
        QList<ScreenplayElement> after = before;
        const QString text = after[c.line].text();
        const qsizetype caret = c.caret < 0 ? text.size() : std::min(c.caret, text.size());
        after[c.line].setText(text.left(caret));
        qsizetype at = c.line + 1;
        for (const QString& pasted : c.pasted)
            after.insert(at++, line(asked++, pasted));
        after.insert(at, line(asked++, text.mid(caret), after[c.line].typeName()));

        const auto outcome = waitForTask(
            engine->edit(NativeSharedEdit{NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}));
        ASSERT_TRUE(outcome.has_value());
        QList<ScreenplayElement> shownNow;
        for (const auto& shown : waitForTask(engine->visibleElements()))
            shownNow.append(shown.element);
        AutomergeDocument copy = take(AutomergeDocument::load(host, ShownProbe::saved(*engine)));
        QList<ScreenplayElement> fresh;
        for (const auto& visible : take(NativeSharedScriptModel::visibleElements(copy)))
            fresh.append(visible.element);
        EXPECT_EQ(shownNow, fresh);
        ASSERT_EQ(shownNow.size(), after.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            EXPECT_EQ(shownNow[i].text(), after[i].text()) << i;
            EXPECT_EQ(shownNow[i].typeName(), after[i].typeName()) << i;
        }
    }
}

// What the window is handed as the shown lines (its undo marks at attachment, the lines drawn back after a
// refused edit) comes from the lines the engine keeps; it must be what reading the document afresh gives,
// at the heads answered with it, whichever way the document last changed.
TEST_F(EngineEditsShown, TheShownLinesAnsweredAreAFreshReadingAtTheirHeads)
{
    const auto emptyAnswer = waitForTask(engine->shown());
    EXPECT_TRUE(emptyAnswer.heads.isEmpty());
    EXPECT_TRUE(emptyAnswer.elements.isEmpty());

    AutomergeDocument doc = take(NativeSharedScriptModel::create(
        script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Mara waits."_qs),
                line(3, u"MARA"_qs, u"character"_qs), line(4, u"Knock."_qs, u"dialogue"_qs)}),
        u"user-1"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));
    const QByteArray opened = take(doc.save());
    ShownProbe::hold(*engine, opened);
    const auto localEdit = [this](const std::function<void(QList<ScreenplayElement>&)>& change) {
        QList<ScreenplayElement> before;
        for (const auto& shown : waitForTask(engine->shown()).elements)
            before.append(shown.element);
        QList<ScreenplayElement> after = before;
        change(after);
        ASSERT_TRUE(waitForTask(engine->edit(NativeSharedEdit{
                                    NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}))
                        .has_value());
    };
    // Another writer's copy, which types into line 2 and adds a line after it.
    const auto othersRow = [&] {
        AutomergeDocument bos = take(AutomergeDocument::create(host, actor('b')));
        EXPECT_TRUE(bos.applyEncodedChanges(ShownProbe::saved(*engine)).has_value());
        const AutomergeHeads start = take(bos.heads());
        QList<ScreenplayElement> after = shownElements(bos);
        after[1].setText(after[1].text() + u" Still."_qs);
        after.insert(2, line(40, u"Bo's line."_qs));
        editElements(bos, shownElements(bos), after);
        ShownProbe::receive(*engine, take(bos.encodeChangesSince(start)));
    };
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"as opened", [] {}},
        {"a letter typed", [&] { localEdit([](auto& lines) { lines[1].setText(lines[1].text() + u"!"_qs); }); }},
        {"a Return in a line",
         [&] {
             localEdit([](auto& lines) {
                 const QString text = lines[1].text();
                 lines[1].setText(text.left(4));
                 lines.insert(2, line(30, text.mid(4)));
             });
         }},
        {"a line moved", [&] { localEdit([](auto& lines) { lines.move(0, 2); }); }},
        {"a line deleted", [&] { localEdit([](auto& lines) { lines.removeAt(1); }); }},
        {"another writer's row", othersRow},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();

        const auto answer = waitForTask(engine->shown());

        AutomergeDocument fresh = take(AutomergeDocument::load(host, ShownProbe::saved(*engine)));
        EXPECT_EQ(answer.heads, take(fresh.heads()));
        EXPECT_EQ(answer.elements, take(NativeSharedScriptModel::visibleElements(fresh)));
    }
}

} // namespace
