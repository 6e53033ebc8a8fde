// The engine after a fault of the Automerge library: a trap or a refusal made at the engine's seam in the
// middle of an edit or of a row, a fault the rebuild meets too, and one that keeps coming back.
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/AutomergeFaults.h"
#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {
struct RecoveryTag {};
} // namespace

// How many entries the engine's log of changes holds, read on its thread.
template<> struct NativeSharedEngineTesting<RecoveryTag> {
    static qsizetype replayEntries(NativeSharedDocumentEngine& engine)
    {
        qsizetype entries = 0;
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            entries = engine.replayLog.size();
            co_return;
        }));
        return entries;
    }
};

namespace {

using Fault = AutomergeFaults::Fault;
using FaultKind = AutomergeFaults::Kind;
using Problem = NativeSharedProblem::Kind;

class EngineRecovery : public ::testing::Test {
protected:
    void SetUp() override { service->snapshotRow = start.snapshotRow(); }

    std::shared_ptr<NativeSharedDocumentEngine> openedEngine()
    {
        const NativeSharedEngineOptions options = optionsOver(parts, ScriptId, service, store, problemLog);
        auto engine = NativeSharedDocumentEngine::make(options);
        EXPECT_TRUE(waitForTask(engine->open()).has_value());
        return engine;
    }

    qsizetype logged(Problem kind) const { return problemLog.count(kind); }

    static void arm(NativeSharedDocumentEngine& engine, const QList<Fault>& faults)
    {
        QString failure;
        ASSERT_TRUE(waitForTask(engine.reading([&](AutomergeDocument& doc) {
                        failure = AutomergeFaults::arm(doc, faults);
                    })).has_value());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Appends to the first line as typing does; the engine's answer.
    static NativeSharedDocumentEngine::EditOutcome type(NativeSharedDocumentEngine& engine, const QString& text)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(engine.visibleElements()))
            before.append(visible.element);
        if (before.isEmpty())
            return std::unexpected(NativeSharedEngineError(NativeSharedEngineError::Kind::notOpen));
        auto after = before;
        after[0].setText(after[0].text() + text);
        return waitForTask(
            engine.edit({NativeSharedEdit::Elements{before, after, waitForTask(engine.heads()), std::nullopt, false}}));
    }

    static QString shownFirstLine(NativeSharedDocumentEngine& engine)
    {
        const auto shown = waitForTask(engine.visibleElements());
        return shown.isEmpty() ? QStringLiteral("(none)") : shown.first().element.text();
    }

    static QString firstLineOf(AutomergeDocument& doc)
    {
        const auto at = [&doc](const AutomergeObjectId& in, const AutomergeProp& prop) {
            return std::get<AutomergeObject>(**doc.get(in, prop)).id;
        };
        const AutomergeObjectId elements = at(AutomergeObjectId::root(), QStringLiteral("elements"));
        return *doc.text(at(at(elements, qint64(0)), QStringLiteral("text")));
    }

    // The first line of the document the local record holds.
    QString recordedFirstLine()
    {
        const auto record = store->record(ScriptId);
        if (!record)
            return QStringLiteral("(no record)");
        auto loaded = AutomergeDocument::load(start.host, recordPlaintext(*record));
        return loaded ? firstLineOf(*loaded) : QStringLiteral("(record does not load)");
    }

    // Lets the seal and record timers run their turns.
    void passTime(NativeSharedDocumentEngine& engine, double seconds)
    {
        parts.clock->advance(seconds);
        waitForTask(engine.settled());
    }

    StartingScript start;
    EngineParts parts;
    std::shared_ptr<MemoryTransport> service = std::make_shared<MemoryTransport>();
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    ProblemLog problemLog;
};

// Typing, a record, more typing and another member's row, then a fault under the next keystroke: that
// keystroke lands, the ones after it too, and the record the engine writes loads with the same text.
TEST_F(EngineRecovery, AnEditTheLibraryFailsUnderLandsAndTheSessionGoesOn)
{
    for (const FaultKind kind : {FaultKind::trap, FaultKind::panic, FaultKind::refusal}) {
        const char* name = kind == FaultKind::trap ? "trap" : kind == FaultKind::panic ? "panic" : "refusal";
        store = std::make_shared<FaultySharedStore>();
        service = std::make_shared<MemoryTransport>();
        service->snapshotRow = start.snapshotRow();
        problemLog.clear();
        auto engine = openedEngine();
        ASSERT_TRUE(type(*engine, QStringLiteral(" A")).has_value()) << name;
        passTime(*engine, 3); // sealed, and the local record written
        ASSERT_TRUE(store->record(ScriptId).has_value()) << name;
        ASSERT_TRUE(type(*engine, QStringLiteral(" B")).has_value()) << name;
        ScriptWriter other = start.writer(QStringLiteral("bbbb1111"));
        const QByteArray theirs = other.type(QStringLiteral(" [theirs]"));
        const qint64 row = service->log(QStringLiteral("user-2"), sealChange(theirs, QStringLiteral("user-2")));
        waitForTask(engine->receive(service->rows.last()));
        ASSERT_EQ(engine->lastSeq(), row) << name;
        const QString before = shownFirstLine(*engine);

        arm(*engine, {{kind, QStringLiteral("splice")}});
        const auto faulted = type(*engine, QStringLiteral(" C"));

        ASSERT_TRUE(faulted.has_value()) << name;
        EXPECT_EQ(logged(Problem::libraryRecovered), 1) << name;
        EXPECT_EQ(shownFirstLine(*engine), before + QStringLiteral(" C")) << name;
        ASSERT_TRUE(type(*engine, QStringLiteral(" D")).has_value()) << name;
        const QString typed = before + QStringLiteral(" C D");
        EXPECT_EQ(shownFirstLine(*engine), typed) << name;
        EXPECT_TRUE(typed.contains(QStringLiteral(" A B"))) << name;
        EXPECT_TRUE(typed.contains(QStringLiteral("[theirs]"))) << name;
        EXPECT_TRUE(engine->isReadable()) << name;

        waitForTask(engine->close());
        EXPECT_EQ(recordedFirstLine(), typed) << name;
        EXPECT_EQ(logged(Problem::libraryFailed), 0) << name;
    }
}

// Without a new record the log of changes grows with every keystroke until it is folded into one save
// of the document: a rebuild after the fold still holds every keystroke, those before it and those after.
TEST_F(EngineRecovery, ARebuildAfterTheLogWasFoldedKeepsEveryKeystroke)
{
    auto engine = openedEngine();
    QString typed = shownFirstLine(*engine);
    for (int n = 0; n < 2'060; ++n) {
        const QString letter(QChar(u'a' + n % 26));
        ASSERT_TRUE(type(*engine, letter).has_value()) << n;
        typed += letter;
    }
    // The manual clock let no record be written since the opening's: the log was folded once.
    EXPECT_LT(NativeSharedEngineTesting<RecoveryTag>::replayEntries(*engine), 100);

    arm(*engine, {{FaultKind::trap, QStringLiteral("splice")}});
    ASSERT_TRUE(type(*engine, QStringLiteral("!")).has_value());

    EXPECT_EQ(logged(Problem::libraryRecovered), 1);
    EXPECT_EQ(shownFirstLine(*engine), typed + QStringLiteral("!"));
    waitForTask(engine->close());
    EXPECT_EQ(recordedFirstLine(), typed + QStringLiteral("!"));
}

// Another member's row that the library traps or panics on is taken by the rebuilt document, not refused.
TEST_F(EngineRecovery, ARowTheLibraryFailsOnIsTakenByTheRebuiltDocument)
{
    for (const FaultKind kind : {FaultKind::trap, FaultKind::panic}) {
        const char* name = kind == FaultKind::trap ? "trap" : "panic";
        store = std::make_shared<FaultySharedStore>();
        service = std::make_shared<MemoryTransport>();
        service->snapshotRow = start.snapshotRow();
        problemLog.clear();
        auto engine = openedEngine();
        ASSERT_TRUE(type(*engine, QStringLiteral(" mine")).has_value()) << name;
        ScriptWriter other = start.writer(QStringLiteral("bbbb1111"));
        const QByteArray theirs = other.type(QStringLiteral(" theirs"));
        const qint64 row = service->log(QStringLiteral("user-2"), sealChange(theirs, QStringLiteral("user-2")));

        arm(*engine, {{kind, QStringLiteral("loadIncremental")}});
        waitForTask(engine->receive(service->rows.last()));

        EXPECT_EQ(engine->lastSeq(), row) << name;
        EXPECT_EQ(logged(Problem::libraryRecovered), 1) << name;
        EXPECT_EQ(logged(Problem::batchRefused), 0) << name;
        const QString shown = shownFirstLine(*engine);
        EXPECT_TRUE(shown.contains(QStringLiteral(" mine")) && shown.contains(QStringLiteral(" theirs")))
            << shown.toStdString();
        ASSERT_TRUE(type(*engine, QStringLiteral(" again")).has_value()) << name;
        EXPECT_EQ(shownFirstLine(*engine), shown + QStringLiteral(" again")) << name;
        waitForTask(engine->close());
    }
}

// Another member's change that waits for one of theirs not logged yet stays waiting through a record
// and a rebuild, and is shown once the change it needs comes.
TEST_F(EngineRecovery, AChangeWaitingForItsDependencyOutlivesARecordAndARebuild)
{
    auto engine = openedEngine();
    ScriptWriter other = start.writer(QStringLiteral("bbbb1111"));
    const QByteArray first = other.type(QStringLiteral(" one"));
    const QByteArray second = other.type(QStringLiteral(" two"));
    service->log(QStringLiteral("user-2"), sealChange(second, QStringLiteral("user-2")));
    waitForTask(engine->receive(service->rows.last()));
    ASSERT_TRUE(type(*engine, QStringLiteral(" mine")).has_value());
    passTime(*engine, 3); // a record of the base and the changes since
    ASSERT_TRUE(store->record(ScriptId).has_value());

    arm(*engine, {{FaultKind::trap, QStringLiteral("splice")}});
    ASSERT_TRUE(type(*engine, QStringLiteral(" more")).has_value());
    ASSERT_EQ(logged(Problem::libraryRecovered), 1);
    service->log(QStringLiteral("user-2"), sealChange(first, QStringLiteral("user-2")));
    waitForTask(engine->receive(service->rows.last()));

    const QString shown = shownFirstLine(*engine);
    for (const char* typed : {" one two", " mine", " more"})
        EXPECT_TRUE(shown.contains(QLatin1String(typed))) << typed << " in " << shown.toStdString();
    waitForTask(engine->close());
}

// The rebuild itself fails (the library refuses to name the new document's actor): the edit fails, the session
// ends with the engine unreadable and refusing edits, and what was typed before is in the store for the
// next opening.
TEST_F(EngineRecovery, AFaultDuringTheRebuildEndsTheSessionCleanly)
{
    auto engine = openedEngine();
    ASSERT_TRUE(type(*engine, QStringLiteral(" kept")).has_value());
    const QString typed = shownFirstLine(*engine);

    arm(*engine, {{FaultKind::refusal, QStringLiteral("splice")}, {FaultKind::refusal, QStringLiteral("getActorId")}});
    const auto faulted = type(*engine, QStringLiteral(" lost"));

    EXPECT_FALSE(faulted.has_value());
    EXPECT_EQ(logged(Problem::libraryFailed), 1);
    EXPECT_FALSE(engine->isReadable());
    const auto later = type(*engine, QStringLiteral(" later"));
    ASSERT_FALSE(later.has_value());
    const auto* refusal = std::get_if<NativeSharedEngineError>(&later.error());
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->kind, NativeSharedEngineError::Kind::closed);
    waitForTask(engine->close());
    EXPECT_FALSE(engine->holdsUnsent());
    engine.reset();

    auto reopened = openedEngine();
    EXPECT_EQ(shownFirstLine(*reopened), typed);
    waitForTask(reopened->close());
}

// A refusal that comes back on every try: each edit rebuilds once and tries once more, and after the
// bounded number of rebuilds in a row the session ends instead of rebuilding again.
TEST_F(EngineRecovery, AFaultThatKeepsComingBackEndsTheSessionAfterBoundedRebuilds)
{
    auto engine = openedEngine();
    // Each armed layer fails one call: two a rebuilt edit, one for the edit that finds the bound reached.
    const int layers = 2 * 3 + 1;
    arm(*engine, QList<Fault>(layers, Fault{FaultKind::refusal, QStringLiteral("splice")}));

    int failed = 0;
    while (failed < 10 && engine->isReadable()) {
        EXPECT_FALSE(type(*engine, QStringLiteral("x")).has_value());
        ++failed;
    }

    EXPECT_EQ(failed, 4);
    EXPECT_EQ(logged(Problem::libraryRecovered), 3);
    EXPECT_EQ(logged(Problem::libraryFailed), 1);
    EXPECT_FALSE(engine->isReadable());
    waitForTask(engine->close());
}

} // namespace
