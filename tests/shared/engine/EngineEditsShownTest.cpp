// Edits through the engine: each local event shows what a fresh reading of the engine's document shows,
// under consecutive serials, and an edit's result says when the editor must render something else.

#include "EngineTestSupport.h"
#include "ShownLinesProbe.h"

#include "../SharedTestEngine.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

#include <random>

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

        const auto outcome = waitForTask(engine->edit(NativeSharedEdit{NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}));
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

} // namespace
