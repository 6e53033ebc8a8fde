/*
 * Lets a test put one engine into a chosen state, run a single step of it and copy out the result.
 * `run()` hands a coroutine to the engine and blocks until it has finished, and `now()` wraps a
 * plain function in such a coroutine; the helpers that touch an engine go through one of the two,
 * so one call's work is over before the next begins. `holdScript()` supplies a readable document,
 * further helpers queue, seal, hold or store changes, and `state()`, `queued()` and `shownLines()`
 * return copies to check.
 */
#pragma once

// Reaches the local-edit, sealing and outbox steps of an engine from a test: each call runs on the
// engine's thread and comes back with what it found, so the test thread never touches engine state.

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <QTimeZone>

#include <functional>

// An empty type whose only use is to pick the specialization below. A test with a tag of its own
// gets a separate set of helpers from the same template, so the two never clash.
struct LocalEditsTag {};

template<> struct NativeSharedEngineTesting<LocalEditsTag> {
    using Engine = NativeSharedDocumentEngine;
    using OpenedEntry = Engine::OpenedEntry;

    // Runs `body` on the engine's thread, awaiting what it awaits.
    static void run(Engine& engine, std::function<QCoro::Task<void>(Engine&)> body)
    {
        // The coroutine reads `engine` and `body` by reference, so the wait must end before this
        // function returns. That is also what lets callers capture their own locals by reference
        // and read them right after the call.
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> { co_await body(engine); }));
    }
    static void now(Engine& engine, const std::function<void(Engine&)>& body)
    {
        // The `co_return` makes this lambda a coroutine, so a plain function can be passed where
        // `run()` expects a task.
        run(engine, [&](Engine& inside) -> QCoro::Task<void> {
            body(inside);
            co_return;
        });
    }

    // Gives the engine `model` as if it had opened it: readable, shown lines built, nothing to send.
    static void holdScript(Engine& engine, const QuirewellDocumentModel& model, const QString& rootUserId)
    {
        now(engine, [&](Engine& e) {
            // Made by the owner's actor, held under the engine's own, as an opened copy is.
            auto made = NativeSharedScriptModel::create(model, rootUserId, QStringLiteral("owner@example.com"),
                                                        AutomergeActorId::fromHex(QString(32, u'0')).value(),
                                                        QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
            // A model or fork that can't be made leaves the engine as it was, not readable through
            // this call.
            if (!made)
                return;
            // The fork takes the actor of the document the engine holds now, so it has to come
            // before `emplace`, which destroys that document.
            auto mine = made->fork(e.doc->actor());
            if (!mine)
                return;
            e.doc.emplace(std::move(*mine));
            e.readable = true;
            e.rebuildLines();
            e.keepRendered();
            e.currentStatus = NativeSharedSyncStatus::saved;
        });
    }

    static QList<NativeVisibleElement> shownLines(Engine& engine)
    {
        QList<NativeVisibleElement> elements;
        now(engine, [&](Engine& e) { elements = e.lines.elements; });
        return elements;
    }

    static void backOff(Engine& engine, double atLeast)
    {
        now(engine, [&](Engine& e) { e.backOff(atLeast); });
    }

    static void setQuiet(Engine& engine, bool quiet)
    {
        now(engine, [&](Engine& e) { e.quiet = quiet; });
    }

    // Reads the engine's live document, readable or not.
    static void reading(Engine& engine, const std::function<void(AutomergeDocument&)>& body)
    {
        // With no document `body` is not called at all, so a test that must know it ran has to
        // record that from inside.
        now(engine, [&](Engine& e) {
            if (e.doc)
                body(*e.doc);
        });
    }

    // As removal leaves it: not readable, removed.
    static void markRemoved(Engine& engine)
    {
        // The document itself stays in place, so `reading()` still reaches it afterwards.
        now(engine, [](Engine& e) {
            e.isRemoved = true;
            e.readable = false;
        });
    }

    // Works on its arguments alone, so it needs neither an engine nor its thread.
    static QList<QList<QByteArray>> batches(const QList<QByteArray>& changes) { return Engine::batches(changes); }

    static Engine::OpenedEntry openEntry(Engine& engine, const NativeSharedOutboxEntry& entry)
    {
        // If the step gives no answer, the caller gets this default-made entry back.
        Engine::OpenedEntry opened;
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            auto answer = co_await e.openEntry(entry);
            if (answer)
                opened = std::move(*answer);
        });
        return opened;
    }
    static bool unopenable(const Engine::OpenedEntry& opened)
    {
        return opened.kind == Engine::OpenedEntry::Kind::unopenable;
    }
    static bool noKey(const Engine::OpenedEntry& opened) { return opened.kind == Engine::OpenedEntry::Kind::noKey; }
    static bool needsUpdate(const Engine::OpenedEntry& opened)
    {
        return opened.kind == Engine::OpenedEntry::Kind::needsUpdate;
    }
    // None unless the entry was opened, which keeps an entry opened to empty bytes apart from one
    // that could not be opened.
    static std::optional<QByteArray> plaintext(const Engine::OpenedEntry& opened)
    {
        if (opened.kind != Engine::OpenedEntry::Kind::opened)
            return std::nullopt;
        return opened.plaintext;
    }

    // Puts the entry straight into the held ones, under its batch id, so a second entry with the
    // same id takes the first one's place. Durability is updated by hand because this goes around
    // the engine's own path.
    static void hold(Engine& engine, const NativeSharedOutboxEntry& entry, bool retry = true)
    {
        now(engine, [&](Engine& e) {
            e.held.insert(entry.batchId, Engine::HeldEntry{entry, retry});
            e.updateDurability();
        });
    }
    // `keep`, `forget` and `markAttempted` return tasks and go through `run()`, which awaits them.
    // `replace` and `markUnopenable` are plain calls, so `now()` is enough. A step that becomes a
    // task has to move to `run()`, or nothing would wait for it.
    static void keep(Engine& engine, const NativeSharedOutboxEntry& entry)
    {
        run(engine, [&](Engine& e) { return e.keep(entry); });
    }
    static void forget(Engine& engine, const QString& batchId)
    {
        run(engine, [&](Engine& e) { return e.forget(batchId); });
    }
    static void replace(Engine& engine, const NativeSharedOutboxEntry& entry)
    {
        now(engine, [&](Engine& e) { e.replace(entry); });
    }
    static void markAttempted(Engine& engine, const QString& batchId)
    {
        run(engine, [&](Engine& e) { return e.markAttempted(batchId); });
    }
    static void markUnopenable(Engine& engine, const QString& batchId)
    {
        now(engine, [&](Engine& e) { e.markUnopenable(batchId); });
    }
    // One read of the outbox into the engine's view of it, failed or not.
    static void loadStored(Engine& engine)
    {
        run(engine, [](Engine& e) -> QCoro::Task<void> { co_await e.loadStored(); });
    }
    // Whole entries, where `state().stored` gives only their batch ids.
    static QList<NativeSharedOutboxEntry> queued(Engine& engine)
    {
        QList<NativeSharedOutboxEntry> entries;
        run(engine, [&](Engine& e) -> QCoro::Task<void> { entries = co_await e.queued(); });
        return entries;
    }

    static void sealUnsent(Engine& engine)
    {
        run(engine, [](Engine& e) { return e.sealUnsent(); });
    }
    static void sealIfDue(Engine& engine)
    {
        run(engine, [](Engine& e) { return e.sealIfDue(); });
    }
    static void retryHeld(Engine& engine)
    {
        run(engine, [](Engine& e) { return e.retryHeld(); });
    }
    // A local change as the edit path leaves it for sealing, without its other bookkeeping.
    static void queue(Engine& engine, const QByteArray& change)
    {
        // The time is taken only when the list is empty, so it stays that of the oldest waiting
        // change: one queued at 1000 and another at 1400 leave `unsentSince` at 1000.
        now(engine, [&](Engine& e) {
            if (e.unsent.isEmpty())
                e.unsentSince = e.nowMs();
            e.unsent.append(change);
        });
    }
    // The engine's full step for a local change, with the bookkeeping that `queue()` leaves out.
    static void localChange(Engine& engine, const QByteArray& change)
    {
        now(engine, [&](Engine& e) { e.localChange(change); });
    }

    struct State {
        QList<QByteArray> unsent;
        std::optional<qint64> unsentSince;
        QStringList held;
        QStringList stored;
        qsizetype localWork = 0;
        bool unsealable = false;
        bool claimed = false;
        bool sealTimerArmed = false;
        bool retryArmed = false;
        AutomergeHeads heads;
    };
    // Everything is copied in a single visit to the engine, so the fields belong to the same
    // moment. A timer counts as armed while its pointer is set, and `heads` stays empty when there
    // is no document or its heads can't be read.
    static State state(Engine& engine)
    {
        State found;
        now(engine, [&](Engine& e) {
            found.unsent = e.unsent;
            found.unsentSince = e.unsentSince;
            found.held = e.held.keys();
            found.stored = e.stored.keys();
            found.localWork = e.localWork.size();
            found.unsealable = e.unsealable;
            found.claimed = e.claimed;
            found.sealTimerArmed = e.sealTimer != nullptr;
            found.retryArmed = e.retryTimer != nullptr;
            if (e.doc)
                found.heads = e.doc->heads().value_or(AutomergeHeads());
        });
        return found;
    }

    static void forgetSeenWork(Engine& engine, const AutomergeHeads& before)
    {
        now(engine, [&](Engine& e) { e.forgetSeenWork(before); });
    }
    static void addEvidence(Engine& engine, const QString& actor, const QString& authorId)
    {
        now(engine, [&](Engine& e) { e.evidence.add(actor, authorId, false); });
    }
    static void noteHeld(Engine& engine, const QList<NativeRowChange>& changes, const QString& authorId)
    {
        now(engine, [&](Engine& e) { e.noteHeld(changes, authorId); });
    }
    static QList<NativeAttributionEvidence> evidence(Engine& engine)
    {
        QList<NativeAttributionEvidence> entries;
        now(engine, [&](Engine& e) { entries = e.evidence.entries; });
        return entries;
    }
    static bool forgetContradictedClaims(Engine& engine)
    {
        bool changed = false;
        run(engine, [&](Engine& e) -> QCoro::Task<void> { changed = co_await e.forgetContradictedClaims(); });
        return changed;
    }

    // Local work made at `at`, sent at `sentAt` (none: not yet), for the collision window.
    static void setLocalWork(Engine& engine, const QList<std::pair<qint64, std::optional<qint64>>>& work)
    {
        // Replaces all earlier local work rather than adding to it. A pair of 1000 and none is
        // work made at 1000 and still unsent; 1000 and 1500 is the same work sent at 1500.
        now(engine, [&](Engine& e) {
            e.localWork.clear();
            for (const auto& [at, sentAt] : work)
                e.localWork.append(Engine::LocalWork{std::nullopt, std::nullopt, at, sentAt});
        });
    }
    static bool searchesForCollisions(Engine& engine, std::optional<NativeSharedSyncStatus> uploadHold = std::nullopt)
    {
        bool searches = false;
        // The hold is set and the question asked in one visit, so no other engine work comes
        // between them. The hold stays set afterwards, and leaving the argument out clears one the
        // engine already had.
        now(engine, [&](Engine& e) {
            e.uploadHold = uploadHold;
            searches = e.searchesForCollisions();
        });
        return searches;
    }
};

using LocalEditsProbe = NativeSharedEngineTesting<LocalEditsTag>;
