// A fresh opening's first page: the first shown lines of the service's snapshot, sent while the opening
// goes on; the opened lines replace them. A returning opening, whose lines are at hand, sends none.
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"
#include "ShownLinesTestSupport.h"

#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<NativeSharedEngineEvent::FirstPage> firstPages(const EventLog& log)
{
    QList<NativeSharedEngineEvent::FirstPage> found;
    for (const auto& event : log.events) {
        if (const auto* page = std::get_if<NativeSharedEngineEvent::FirstPage>(&event.value))
            found.append(*page);
    }
    return found;
}

} // namespace

TEST(EngineFirstPage, AFreshOpeningSendsTheSnapshotsFirstLinesWhileItOpensAndTheOpenedLinesReplaceThem)
{
    // A snapshot of 100 lines, and a row logged since it that adds to the first line.
    QList<ScreenplayElement> elements;
    for (int i = 1; i <= 100; ++i)
        elements.append(line(i, u"Line %1."_s.arg(i)));
    auto host = take(AutomergeHost::forThisThread());
    AutomergeDocument snapshot =
        take(NativeSharedScriptModel::create(script(elements), u"user-root"_s, u"root@example.com"_s,
                                             *AutomergeActorId::fromHex(u"aaaa0000"_s), fixedTime()));
    const QByteArray saved = take(snapshot.save());
    auto service = std::make_shared<MemoryTransport>();
    service->snapshotRow =
        NativeSharedSnapshotRow{1, 0, 1, false, 0, u"user-root"_s, sealSnapshot(saved, u"user-root"_s)};
    ScriptWriter other(host, saved, u"bbbb0000"_s);
    service->log(u"user-2"_s, sealChange(other.type(u" Then rain."_s), u"user-2"_s));
    EngineParts parts;
    parts.transport = service;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    EventLog log(*engine);

    ASSERT_TRUE(waitForTask(engine->open()).has_value());
    log.drain();

    const auto pages = firstPages(log);
    ASSERT_EQ(pages.size(), 1);
    const QList<NativeVisibleElement> expected =
        rebuilt(snapshot).elements.first(NativeSharedDocumentEngine::firstPageLines);
    ASSERT_EQ(pages.first().lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(ShownLines::sameShown(pages.first().lines[i], expected[i])) << i;
    // Sent before the opening was done: its last status came after.
    const auto at = std::find_if(log.events.cbegin(), log.events.cend(), [](const NativeSharedEngineEvent& event) {
        return std::holds_alternative<NativeSharedEngineEvent::FirstPage>(event.value);
    });
    ASSERT_FALSE(log.statuses().isEmpty());
    EXPECT_NE(log.statuses().last(), NativeSharedSyncStatus::opening);
    EXPECT_TRUE(std::any_of(at, log.events.cend(), [](const NativeSharedEngineEvent& event) {
        return std::holds_alternative<NativeSharedEngineEvent::Status>(event.value);
    }));
    const QList<NativeVisibleElement> opened = waitForTask(engine->visibleElements());
    ASSERT_EQ(opened.size(), 100);
    EXPECT_EQ(opened.first().element.text(), u"Line 1. Then rain."_s);
    EXPECT_EQ(pages.first().lines.first().element.text(), u"Line 1."_s);

    // Opened again from this computer's record: its lines are at hand, and no first page comes.
    waitForTask(engine->close());
    parts.transport = std::make_shared<OfflineSharedTransport>();
    engine = NativeSharedDocumentEngine::make(parts.options());
    EventLog again(*engine);
    ASSERT_TRUE(waitForTask(engine->open()).has_value());
    again.drain();
    EXPECT_TRUE(firstPages(again).isEmpty());
    EXPECT_EQ(waitForTask(engine->visibleElements()).value(0).element.text(), u"Line 1. Then rain."_s);
    waitForTask(engine->close());
}
