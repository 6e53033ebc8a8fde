// The shown lines a local record keeps: written with each record, shown by a returning opening whose
// document loads at the record's heads, and passed over (the document read instead) when rows came in
// since, when they do not open, or when the record is older than them.
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"
#include "ShownLinesProbe.h"

#include "shared/engine/ShownLinesRecord.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class EngineRecordShown : public ::testing::Test {
protected:
    void SetUp() override
    {
        service->snapshotRow = start.snapshotRow();
        engine = opened(service);
    }
    void TearDown() override
    {
        if (engine)
            waitForTask(engine->close());
    }

    std::shared_ptr<NativeSharedDocumentEngine> opened(std::shared_ptr<NativeSharedTransport> transport)
    {
        parts.transport = std::move(transport);
        auto made = NativeSharedDocumentEngine::make(parts.options());
        EXPECT_TRUE(waitForTask(made->open()).has_value());
        return made;
    }

    // Closes the engine and opens another from what the store holds, over `transport`.
    void reopen(std::shared_ptr<NativeSharedTransport> transport)
    {
        waitForTask(engine->close());
        engine = opened(std::move(transport));
    }
    void reopenOffline() { reopen(std::make_shared<OfflineSharedTransport>()); }

    void typeAndRecord(const QString& text)
    {
        typeAndSend(*engine, text);
        parts.clock->advance(2);
        waitForTask(engine->settled());
    }

    NativeSharedLocalRecord record() { return parts.store->record(ScriptId).value_or(NativeSharedLocalRecord()); }

    // The record as it stands, its kept lines replaced by the engine's own with the first line's text
    // changed: shown only if the opening takes the record's lines rather than reading the document.
    NativeSharedLocalRecord recordWithMarkedLines(const QString& marked)
    {
        ShownLines lines = ShownLinesProbe::linesAndRebuilt(*engine).first;
        const NativeObjectIdentity first = *lines.items.first();
        NativeVisibleElement line = lines.shown.value(first);
        line.element.setText(marked);
        lines.shown.insert(first, line);
        lines.recompute();
        NativeSharedLocalRecord changed = record();
        changed.shownCt = sealSnapshot(*ShownLinesRecord::write(lines, ShownLinesProbe::heads(*engine)), u"user-1"_s);
        return changed;
    }

    QString firstShown() { return waitForTask(engine->visibleElements()).value(0).element.text(); }

    StartingScript start;
    EngineParts parts;
    std::shared_ptr<MemoryTransport> service = std::make_shared<MemoryTransport>();
    std::shared_ptr<NativeSharedDocumentEngine> engine;
};

} // namespace

TEST_F(EngineRecordShown, AReturningOpeningShowsTheLinesAsTheDocumentReadsThemAndEditsGoOn)
{
    typeAndRecord(u" Then rain."_s);
    ASSERT_FALSE(record().shownCt.isEmpty());
    const AutomergeHeads heads = ShownLinesProbe::heads(*engine);

    reopenOffline();
    EXPECT_EQ(ShownLinesProbe::heads(*engine), heads);
    auto [lines, read] = ShownLinesProbe::linesAndRebuilt(*engine);
    EXPECT_EQ(lines, read);
    EXPECT_EQ(firstShown(), u"It begins. Then rain."_s);

    // The kept lines take later edits as lines read from the document do.
    typeAndRecord(u" Thunder."_s);
    std::tie(lines, read) = ShownLinesProbe::linesAndRebuilt(*engine);
    EXPECT_EQ(lines, read);
    EXPECT_EQ(firstShown(), u"It begins. Then rain. Thunder."_s);
}

TEST_F(EngineRecordShown, LinesKeptAtTheRecordsHeadsAreShownAndRowsPulledSinceHaveTheDocumentRead)
{
    typeAndRecord(u" Mine."_s);
    const NativeSharedLocalRecord marked = recordWithMarkedLines(u"As the record kept it."_s);

    parts.store->put(marked);
    reopenOffline();
    EXPECT_EQ(firstShown(), u"As the record kept it."_s);

    // Another member's row since the record: the lines kept are of heads the document has left.
    ScriptWriter other = start.writer(u"bbbb0000"_s);
    other.receive(ShownLinesProbe::saved(*engine));
    service->log(u"user-2"_s, sealChange(other.type(u" Theirs."_s), u"user-2"_s));
    parts.store->put(marked);
    reopen(service);
    EXPECT_EQ(firstShown(), u"It begins. Mine. Theirs."_s);
    auto [lines, read] = ShownLinesProbe::linesAndRebuilt(*engine);
    EXPECT_EQ(lines, read);
}

TEST_F(EngineRecordShown, ARecordWithoutLinesOrWithLinesThatDoNotOpenHasTheDocumentRead)
{
    typeAndRecord(u" Mine."_s);
    const NativeSharedLocalRecord kept = record();
    ASSERT_FALSE(kept.shownCt.isEmpty());

    NativeSharedLocalRecord older = kept; // as a build that kept no lines wrote it
    older.shownCt.clear();
    NativeSharedLocalRecord otherKey = kept; // sealed under another generation's key
    otherKey.shownCt = sealSnapshot(
        *ShownLinesRecord::write(ShownLinesProbe::linesAndRebuilt(*engine).first, ShownLinesProbe::heads(*engine)),
        u"user-1"_s, 2);
    NativeSharedLocalRecord notLines = kept; // opens, but is no lines of this format
    notLines.shownCt = sealSnapshot(QByteArray("QWSHOWN1 but not deflated"), u"user-1"_s);
    NativeSharedLocalRecord notBase64 = kept;
    notBase64.shownCt = u"not base64url!"_s;

    for (const auto& [what, put] : {std::pair{"older", older}, std::pair{"another key", otherKey},
                                    std::pair{"not lines", notLines}, std::pair{"not base64url", notBase64}}) {
        parts.store->put(put);
        reopenOffline();
        EXPECT_EQ(firstShown(), u"It begins. Mine."_s) << what;
        auto [lines, read] = ShownLinesProbe::linesAndRebuilt(*engine);
        EXPECT_EQ(lines, read) << what;
    }
}

TEST_F(EngineRecordShown, AReturningOpeningWritesTheRecordAgainOnlyWhenItHoldsLessThanTheOpenedScript)
{
    typeAndRecord(u" Mine."_s);
    const NativeSharedLocalRecord kept = record();
    ASSERT_FALSE(kept.shownCt.isEmpty());
    NativeSharedLocalRecord older = kept; // as a build that kept no lines wrote it
    older.shownCt.clear();

    struct Case {
        const char* what;
        NativeSharedLocalRecord put;
        bool theirs; // another member's row came in since the record
        bool offline;
        bool writtenAgain; // the record, or a step after it
        bool whole;        // the record itself, lines and all
    };
    const QList<Case> table{
        {"nothing new, offline", kept, false, true, false, false},
        {"nothing new, the service reached", kept, false, false, false, false},
        {"a row since", kept, true, false, true, false},
        {"a record without lines", older, false, true, true, true},
    };
    for (const Case& c : table) {
        if (c.theirs) {
            ScriptWriter other = start.writer(u"bbbb0000"_s);
            other.receive(ShownLinesProbe::saved(*engine));
            service->log(u"user-2"_s, sealChange(other.type(u" Theirs."_s), u"user-2"_s));
        }
        // The engine before is closed first, so that nothing of it writes over the record put in.
        waitForTask(engine->close());
        parts.store->put(c.put);
        // A record written again carries this later time.
        parts.clock->advance(60);
        if (c.offline)
            engine = opened(std::make_shared<OfflineSharedTransport>());
        else
            engine = opened(service);
        waitForTask(engine->settled());
        const NativeSharedLocalRecord now = record();
        const bool stepped = !parts.store->heldSteps(ScriptId).isEmpty();
        EXPECT_EQ(now.savedAt != c.put.savedAt || stepped, c.writtenAgain) << c.what;
        EXPECT_EQ(now.snapshotCt != c.put.snapshotCt, c.whole) << c.what;
        if (c.whole) {
            EXPECT_FALSE(now.shownCt.isEmpty()) << c.what;
        }
        // What the engine shows is the document's either way.
        auto [lines, read] = ShownLinesProbe::linesAndRebuilt(*engine);
        EXPECT_EQ(lines, read) << c.what;
    }
}
