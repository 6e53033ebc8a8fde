#pragma once

// What engine tests share: options over a manual clock and the test key ring, and a consumer that
// collects the event stream on the test thread.

#include "support/ManualClock.h"
#include "support/OfflineSharedTransport.h"
#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"
#include "support/TestKeyring.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

// The writer appends to the first shown line, as typing does, and lets it go out.
inline void typeAndSend(NativeSharedDocumentEngine& engine, const QString& text)
{
    QList<ScreenplayElement> before;
    for (const auto& visible : waitForTask(engine.visibleElements()))
        before.append(visible.element);
    ASSERT_FALSE(before.isEmpty());
    auto after = before;
    after[0].setText(after[0].text() + text);
    auto editing =
        engine.edit({NativeSharedEdit::Elements{before, after, waitForTask(engine.heads()), std::nullopt, false}});
    ASSERT_TRUE(waitForTask(std::move(editing)).has_value());
    waitForTask(engine.flush());
}

namespace {

// The saved document a local record holds, opened with the test ring's key of its generation; empty when
// it does not open.
inline QByteArray recordPlaintext(const NativeSharedLocalRecord& record,
                                  const QString& userId = QStringLiteral("user-1"))
{
    const auto envelope = E2EEBytes::data(record.snapshotCt);
    if (!envelope)
        return {};
    const E2EEContext context{
        E2EEEnvelopeKind::sharedSnapshot, userId, record.documentId, record.generation, std::nullopt, std::nullopt};
    const auto opened = E2EEEnvelope::open(*envelope, TestKeyring::key(record.generation).key, context);
    return opened ? *opened : QByteArray();
}

// The changes of the steps a store holds after the script's record, in order, as an opening takes them in
// after the record's own bytes.
inline QByteArray stepsPlaintext(FaultySharedStore& store, const NativeSharedLocalRecord& record,
                                 const QString& userId = QStringLiteral("user-1"))
{
    const auto sealed = E2EEBytes::data(record.snapshotCt);
    const QString hash =
        sealed ? QString::fromLatin1(QCryptographicHash::hash(*sealed, QCryptographicHash::Sha256).toHex()) : QString();
    QByteArray changes;
    for (const NativeSharedRecordStep& step : store.heldSteps(record.documentId)) {
        if (step.recordHash != hash || step.changesCt.isEmpty())
            continue;
        const auto envelope = E2EEBytes::data(step.changesCt);
        const E2EEContext context{
            E2EEEnvelopeKind::sharedSnapshot, userId, record.documentId, step.generation, std::nullopt, std::nullopt};
        const auto opened = envelope ? E2EEEnvelope::open(*envelope, TestKeyring::key(step.generation).key, context)
                                     : std::expected<QByteArray, E2EEError>();
        if (envelope && opened)
            changes += *opened;
    }
    return changes;
}

struct EngineParts {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TestKeyring> keyring = std::make_shared<TestKeyring>();
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    std::shared_ptr<NativeSharedTransport> transport = std::make_shared<OfflineSharedTransport>();
    QList<NativeSharedProblem> problems;

    NativeSharedEngineOptions options(const QString& documentId = QStringLiteral("doc-1"))
    {
        NativeSharedEngineOptions options;
        options.documentId = documentId;
        options.userId = QStringLiteral("user-1");
        options.access = [] { return NativeSharedAccess::Edit; };
        options.keyring = keyring;
        options.store = store;
        options.transport = transport;
        options.clock = clock;
        options.uploadDelay = 0.3;
        options.recordSaveDelay = 2.0;
        options.compaction = NativeCompactionPolicy{500, 4'194'304};
        return options;
    }
};

// The problems an engine logs, from whichever thread it logs them on.
class ProblemLog {
public:
    std::function<void(const NativeSharedProblem&)> recorder()
    {
        return [this](const NativeSharedProblem& problem) {
            std::lock_guard lock(m_lock);
            m_problems.append(problem);
        };
    }
    QList<NativeSharedProblem> all() const
    {
        std::lock_guard lock(m_lock);
        return m_problems;
    }
    qsizetype count(NativeSharedProblem::Kind kind) const
    {
        std::lock_guard lock(m_lock);
        return std::count_if(m_problems.cbegin(), m_problems.cend(),
                             [kind](const NativeSharedProblem& problem) { return problem.kind == kind; });
    }
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_problems.clear();
    }

private:
    mutable std::mutex m_lock;
    QList<NativeSharedProblem> m_problems;
};

// The options of one engine over a service and a store of the test's, its problems kept in `log`.
inline NativeSharedEngineOptions optionsOver(EngineParts& parts, const QString& documentId,
                                             std::shared_ptr<NativeSharedTransport> service,
                                             std::shared_ptr<NativeSharedLocalStore> store, ProblemLog& log)
{
    NativeSharedEngineOptions options = parts.options(documentId);
    options.transport = std::move(service);
    options.store = std::move(store);
    options.log = log.recorder();
    return options;
}

// The one consumer of an engine's events, on the test thread.
struct EventLog {
    QObject context;
    QList<NativeSharedEngineEvent> events;
    bool ended = false;

    explicit EventLog(NativeSharedDocumentEngine& engine)
    {
        engine.events().listen(
            &context, [this](const NativeSharedEngineEvent& event) { events.append(event); }, [this] { ended = true; });
    }

    // Lets queued deliveries reach the test thread.
    void drain() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    QList<NativeSharedSyncStatus> statuses() const
    {
        QList<NativeSharedSyncStatus> found;
        for (const auto& event : events) {
            if (const auto* status = std::get_if<NativeSharedEngineEvent::Status>(&event.value))
                found.append(status->status);
        }
        return found;
    }
};

} // namespace

namespace {

// A point a test body waits at until the test opens it. Used only on the engine's thread. Copies share
// their state: the compiler may await a copy of the gate.
struct Gate {
    struct State {
        bool open = false;
        std::deque<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return state->open; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}

    void release()
    {
        state->open = true;
        auto resumed = std::move(state->waiters);
        state->waiters.clear();
        for (const auto handle : resumed)
            handle.resume();
    }
};

} // namespace

namespace {
struct ProbeTag {};
} // namespace

// Reaches the engine's private steps and fields for the tests, always on the engine's thread.
template<> struct NativeSharedEngineTesting<ProbeTag> {
    using S = NativeSharedSyncStatus;

    // Runs `step` (no private access) on the engine's thread and waits for it.
    static void onEngine(NativeSharedDocumentEngine& engine, const std::function<void()>& step)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            step();
            co_return;
        }));
    }

    // Fields a test sets before a step; unset ones stay as they are.
    struct Setup {
        std::optional<bool> opening;
        std::optional<bool> readable;
        std::optional<bool> unsealable;
        std::optional<bool> selfCheckFailed;
        std::optional<bool> dirty;
        std::optional<std::optional<S>> pullHold;
        std::optional<std::optional<S>> uploadHold;
        std::optional<qint64> unsent;
        std::optional<qint64> seq;
        std::optional<qint64> serverSeq;
        std::optional<bool> recordUnmerged;
        std::optional<QList<qint64>> refusedRows;
        std::optional<qint64> snapshotThrough;
        std::optional<qint64> revisionSeen;
    };
    static void apply(NativeSharedDocumentEngine& engine, const Setup& setup)
    {
        onEngine(engine, [&] {
            if (setup.opening)
                engine.opening = *setup.opening;
            if (setup.readable)
                engine.readable = *setup.readable;
            if (setup.unsealable)
                engine.unsealable = *setup.unsealable;
            if (setup.selfCheckFailed)
                engine.selfCheckFailed = *setup.selfCheckFailed;
            if (setup.dirty)
                engine.dirty = *setup.dirty;
            if (setup.pullHold)
                engine.pullHold = *setup.pullHold;
            if (setup.uploadHold)
                engine.uploadHold = *setup.uploadHold;
            if (setup.unsent)
                engine.unsent = QList<QByteArray>(*setup.unsent, QByteArray("change"));
            if (setup.seq)
                engine.seq = *setup.seq;
            if (setup.serverSeq)
                engine.serverSeq = *setup.serverSeq;
            if (setup.recordUnmerged)
                engine.recordUnmerged = *setup.recordUnmerged;
            if (setup.refusedRows)
                engine.refusedRows = *setup.refusedRows;
            if (setup.snapshotThrough)
                engine.snapshotThrough = *setup.snapshotThrough;
            if (setup.revisionSeen)
                engine.revisionSeen = *setup.revisionSeen;
        });
    }

    // What the tests read back.
    struct Seen {
        std::optional<S> pullHold;
        std::optional<S> uploadHold;
        double retryDelay = 0;
        qint64 retryInMs = -1; // -1: no retry armed
        qint64 notBeforeInMs = 0;
        bool saveArmed = false;
        bool dirty = false;
        qint64 unsent = 0;
        bool documentEmpty = false;
        AutomergeActorId actor;
        QByteArray saved; // the document as it saves now
    };
    static Seen seen(NativeSharedDocumentEngine& engine)
    {
        Seen seen;
        onEngine(engine, [&] {
            const qint64 now = engine.nowMs();
            seen.pullHold = engine.pullHold;
            seen.uploadHold = engine.uploadHold;
            seen.retryDelay = engine.retryDelay;
            seen.retryInMs = engine.retryTimer ? engine.retryAtMs - now : -1;
            seen.notBeforeInMs = engine.sendNotBeforeMs ? engine.sendNotBeforeMs - now : 0;
            seen.saveArmed = bool(engine.saveTimer);
            seen.dirty = engine.dirty;
            seen.unsent = engine.unsent.size();
            if (engine.doc) {
                seen.actor = engine.doc->actor();
                const auto heads = engine.doc->heads();
                seen.documentEmpty = heads && heads->isEmpty();
                if (auto saved = engine.doc->save())
                    seen.saved = *saved;
            }
        });
        return seen;
    }

    static void refreshStatus(NativeSharedDocumentEngine& engine)
    {
        onEngine(engine, [&] { engine.refreshStatus(); });
    }
    static void updateDurability(NativeSharedDocumentEngine& engine)
    {
        onEngine(engine, [&] { engine.updateDurability(); });
    }
    static void scheduleSave(NativeSharedDocumentEngine& engine)
    {
        onEngine(engine, [&] { engine.scheduleSave(); });
    }
    static void cancelRetry(NativeSharedDocumentEngine& engine)
    {
        onEngine(engine, [&] { engine.cancelRetry(); });
    }
    static void saveRecord(NativeSharedDocumentEngine& engine)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> { co_await engine.saveRecord(); }));
    }
    static void pruneKeys(std::shared_ptr<NativeSharedLocalStore> store, qint64 sealedUnder)
    {
        waitForTask(NativeSharedDocumentEngine::pruneKeys(std::move(store), QStringLiteral("doc-1"), sealedUnder));
    }
    // Puts a shared script made from `model` in place of the engine's document and makes it readable, as an
    // opening would.
    static void adopt(NativeSharedDocumentEngine& engine, const QuirewellDocumentModel& model)
    {
        onEngine(engine, [&] {
            auto made =
                NativeSharedScriptModel::create(model, QStringLiteral("user-1"), QStringLiteral("one@example.com"),
                                                std::nullopt, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
            if (!made)
                return;
            engine.doc.emplace(std::move(*made));
            engine.opening = false;
            engine.readable = true;
        });
    }
    // Writes one change into the live document, as a merged remote change would.
    static void write(NativeSharedDocumentEngine& engine, const QString& title)
    {
        onEngine(engine, [&] {
            engine.doc->put(AutomergeObjectId::root(), QStringLiteral("title"), AutomergeScalar(title));
            engine.doc->commit();
        });
    }

    static void uploadFailed(NativeSharedDocumentEngine& engine, NativeAnyError error)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> { co_await engine.uploadFailed(error); }));
    }
    // Whether failed() handled the error.
    static bool failed(NativeSharedDocumentEngine& engine, NativeAnyError error)
    {
        bool handled = false;
        waitForTask(engine.onEngine<void>(
            [&]() -> QCoro::Task<void> { handled = (co_await engine.failed(error)).has_value(); }));
        return handled;
    }
    static NativeAnyError halt(S status) { return NativeAnyError(NativeSharedDocumentEngine::Halt{status}); }

    // Queues a turn that notes its start, waits at `gate` when given, then notes its end or throws.
    static void queue(NativeSharedDocumentEngine& engine, QStringList& trace, const QString& name, Gate* gate,
                      bool throws)
    {
        onEngine(engine, [&engine, &trace, name, gate, throws] {
            engine.serial([&trace, name, gate, throws]() -> QCoro::Task<void> {
                trace << name + QStringLiteral(" starts");
                if (gate)
                    co_await *gate;
                if (throws)
                    throw std::runtime_error("body failed");
                trace << name + QStringLiteral(" ends");
            });
        });
    }

    // Starts counted timer work that waits at `gate`.
    static void background(NativeSharedDocumentEngine& engine, QStringList& trace, Gate& gate)
    {
        onEngine(engine, [&engine, &trace, &gate] {
            engine.inBackground([&trace, &gate](NativeSharedDocumentEngine&) -> QCoro::Task<void> {
                co_await gate;
                trace << QStringLiteral("timer work ends");
            });
        });
    }
};
using Probe = NativeSharedEngineTesting<ProbeTag>;
