#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

struct CompactionTag {};

} // namespace

template<> struct NativeSharedEngineTesting<CompactionTag> {
    using Engine = NativeSharedDocumentEngine;

    static void now(Engine& engine, const std::function<void(Engine&)>& step)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            step(engine);
            co_return;
        }));
    }
    // As a local record of an earlier run restores them.
    static void refuse(Engine& engine, const QList<qint64>& rows)
    {
        now(engine, [&](Engine& e) { e.refusedRows = rows; });
    }
    struct Seen {
        qint64 seq = 0;
        qint64 snapshotThrough = 0;
        QList<qint64> refusedRows;
    };
    static Seen seen(Engine& engine)
    {
        Seen seen;
        now(engine, [&](Engine& e) {
            seen.seq = e.seq;
            seen.snapshotThrough = e.snapshotThrough;
            seen.refusedRows = e.refusedRows;
        });
        return seen;
    }
};

namespace {

using Compaction = NativeSharedEngineTesting<CompactionTag>;

// One engine opened over the in-memory change log, with rows another member typed.
class EngineCompactionTest : public ::testing::Test {
protected:
    void SetUp() override { service->snapshotRow = start.snapshotRow(); }

    std::shared_ptr<NativeSharedDocumentEngine> openedEngine()
    {
        const NativeSharedEngineOptions options = optionsOver(parts, ScriptId, service, store, problemLog);
        auto engine = NativeSharedDocumentEngine::make(options);
        const auto opened = waitForTask(engine->open());
        EXPECT_TRUE(opened.has_value());
        return engine;
    }

    qint64 logTyped(const QString& text)
    {
        return service->log(QStringLiteral("user-2"), sealChange(writer.type(text), QStringLiteral("user-2")));
    }

    QList<NativeSharedProblem> logged() const { return problemLog.all(); }

    StartingScript start;
    ScriptWriter writer = start.writer(QStringLiteral("bbbb1111"));
    EngineParts parts;
    std::shared_ptr<MemoryTransport> service = std::make_shared<MemoryTransport>();
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    ProblemLog problemLog;
};

} // namespace

// A refused row whose envelope no longer opens is left out of the snapshot's carried rows instead of
// stopping every compaction; the snapshot then stands for it and the row is forgotten.
TEST_F(EngineCompactionTest, ARefusedRowThatNoLongerOpensDoesNotHoldCompactionBack)
{
    logTyped(QStringLiteral("a"));
    QString damaged = sealChange(writer.type(QStringLiteral("b")), QStringLiteral("user-2"));
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == u'A' ? u'B' : u'A';
    const qint64 unopenable = service->log(QStringLiteral("user-2"), damaged);
    logTyped(QStringLiteral("c"));
    auto engine = openedEngine();
    ASSERT_EQ(Compaction::seen(*engine).seq, 3);
    Compaction::refuse(*engine, {unopenable});

    const NativeCompactionResult result = waitForTask(engine->compactIfDue(true));

    EXPECT_EQ(result, NativeCompactionResult::compacted);
    const auto seen = Compaction::seen(*engine);
    EXPECT_EQ(seen.snapshotThrough, 3);
    EXPECT_TRUE(logged().contains(NativeSharedProblem::batchSkipped(unopenable, 1)));

    // The next compaction has nothing left of it to carry.
    logTyped(QStringLiteral("d"));
    waitForTask(engine->pull());
    EXPECT_EQ(waitForTask(engine->compactIfDue(true)), NativeCompactionResult::compacted);
    EXPECT_TRUE(Compaction::seen(*engine).refusedRows.isEmpty());
}

// A refused row that may still be carried but is missing from the log makes the snapshot wait.
TEST_F(EngineCompactionTest, ARefusedRowTheLogNoLongerHoldsMakesTheSnapshotWait)
{
    logTyped(QStringLiteral("a"));
    const qint64 second = logTyped(QStringLiteral("b"));
    auto engine = openedEngine();
    Compaction::refuse(*engine, {second});
    const NativeSharedChangeRow kept = service->rows.takeLast();

    EXPECT_EQ(waitForTask(engine->compactIfDue(true)), NativeCompactionResult::skipped);
    EXPECT_EQ(Compaction::seen(*engine).snapshotThrough, 0);

    service->rows.append(kept);
    EXPECT_EQ(waitForTask(engine->compactIfDue(true)), NativeCompactionResult::compacted);
    EXPECT_EQ(Compaction::seen(*engine).snapshotThrough, 2);
}

namespace {

// A preparing step that answers a rotation to `generation` (none: nothing prepared) and counts its calls;
// the key ring learns the new key as the session's own preparation makes it.
NativeRotationPreparing preparing(std::optional<qint64> generation, int& calls, std::shared_ptr<TestKeyring> keyring)
{
    return [generation, &calls, keyring](qint64, NativeSharedDocumentKey)
               -> QCoro::Task<std::expected<std::optional<NativePreparedRotation>, NativeAnyError>> {
        ++calls;
        if (!generation)
            co_return std::optional<NativePreparedRotation>();
        keyring->add(*generation);
        NativePreparedRotation prepared{TestKeyring::key(*generation), {}, {}, QStringLiteral("note"), {}};
        prepared.metaCt = []() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
            co_return QStringLiteral("meta");
        };
        co_return std::optional<NativePreparedRotation>(std::move(prepared));
    };
}

} // namespace

// What a key rotation by this writer answers, and when it never asks for a new key at all.
TEST_F(EngineCompactionTest, RotationAnswersForTheSession)
{
    struct Case {
        const char* name;
        std::optional<qint64> prepared;
        bool readOnly;
        bool closed;
        NativeRotationResult answer;
        int preparations;
    };
    const QList<Case> cases = {
        {"closed", 2, false, true, NativeRotationResult::retryLater, 0},
        {"read only", 2, true, false, NativeRotationResult::refused, 0},
        {"nothing prepared", std::nullopt, false, false, NativeRotationResult::retryLater, 1},
        {"not the next generation", 3, false, false, NativeRotationResult::alreadyRotated, 1},
        {"rotated", 2, false, false, NativeRotationResult::rotated, 1},
    };
    logTyped(QStringLiteral("a"));

    for (const Case& c : cases) {
        auto options = parts.options(ScriptId);
        options.transport = service;
        options.store = store;
        auto keyring = std::make_shared<TestKeyring>(1);
        options.keyring = keyring;
        options.access = [readOnly = c.readOnly] {
            return readOnly ? NativeSharedAccess::Read : NativeSharedAccess::Edit;
        };
        auto engine = NativeSharedDocumentEngine::make(options);
        ASSERT_TRUE(waitForTask(engine->open()).has_value()) << c.name;
        if (c.closed)
            waitForTask(engine->close());
        int calls = 0;

        EXPECT_EQ(waitForTask(engine->rotateKey(preparing(c.prepared, calls, keyring))), c.answer) << c.name;
        EXPECT_EQ(calls, c.preparations) << c.name;
    }
}
