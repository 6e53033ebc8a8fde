#pragma once

#include "automerge/AutomergeChangeHash.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "model/QuirewellDocumentModel.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedChangesPage.h"
#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedUploads.h"
#include "shared/authorship/NativeAuthorRun.h"
#include "shared/authorship/NativeAuthorShare.h"
#include "shared/authorship/NativeEvidenceLog.h"
#include "shared/authorship/NativeLineText.h"
#include "shared/authorship/NativeRowChange.h"
#include "shared/authorship/NativeSceneChange.h"
#include "shared/authorship/NativeChangesSince.h"
#include "shared/engine/NativeCompactionResult.h"
#include "shared/engine/NativeEngineTurns.h"
#include "shared/engine/NativePreparedRotation.h"
#include "shared/engine/NativeRecordBase.h"
#include "shared/engine/NativeSharedRecordStep.h"
#include "shared/engine/NativeRotationResult.h"
#include "shared/engine/NativeSharedEdit.h"
#include "shared/engine/NativeSharedEditResult.h"
#include "shared/engine/NativeSharedEngineError.h"
#include "shared/engine/NativeSharedEngineEvent.h"
#include "shared/engine/NativeSharedEngineEvents.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared/engine/NativeSharedOutboxEntry.h"
#include "shared/engine/NativeSharedStoreError.h"
#include "shared/engine/NativeSharedSyncStatus.h"
#include "shared/engine/ShownLines.h"
#include "shared/engine/ShownLinesRecord.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/NativeSharedEngineReading.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroThread>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NativeAttributionIndex;
template<typename Tag> struct NativeSharedEngineTesting;
class NativeScheduled;
class NativeSharedLocalStore;
struct NativeSharedLocalRecord;
struct PatchTouch;

// The engine of one open shared script: it owns the script's Automerge document and keeps it in step with
// the service (local edits sealed into the outbox and uploaded, numbered change rows pulled and applied,
// the local record saved, snapshots compacted) and tells its one consumer what changed.
//
// Threading: the engine owns a thread with an event loop, "the engine's executor". The document is made,
// used and destroyed there and every field below is touched only there. Public operations may be called
// from any thread that runs an event loop: they hop onto the engine's thread at their start and back to
// the caller's thread before they return (onEngine). The cheap read-only properties are mirrored so any
// thread reads them without hopping; freeze() is synchronous from any thread.
//
// Operations that wait for the network or the store take turns in one first-come-first-served queue
// (serial); edit() never waits inside the engine, so it may run while a queued operation is suspended,
// and every queued body leaves the engine consistent at each co_await.
class NativeSharedDocumentEngine final : public NativeSharedEngineReading,
                                         public std::enable_shared_from_this<NativeSharedDocumentEngine> {
    struct Private;

public:
    // What the internal steps fail with: a Halt, the service's, the store's, the key ring's, the
    // envelopes' or the document's error, passed on unchanged.
    template<typename T> using Fallible = std::expected<T, NativeAnyError>;
    using EditOutcome = std::expected<NativeSharedEditResult, NativeSharedEditFailure>;

    // The script as shown, with the heads it was read at.
    struct Opened {
        QuirewellDocumentModel model;
        AutomergeHeads heads;
    };

    // Makes the engine, its thread and its empty document; reads and writes nothing until open().
    static std::shared_ptr<NativeSharedDocumentEngine> make(NativeSharedEngineOptions options);
    ~NativeSharedDocumentEngine() override;

    NativeSharedDocumentEngine(const NativeSharedDocumentEngine&) = delete;
    NativeSharedDocumentEngine& operator=(const NativeSharedDocumentEngine&) = delete;

    // The hold statuses by priority: the first one any hold names is the status shown.
    static const QList<NativeSharedSyncStatus>& holdOrder();

    // How many engine threads are kept, each with its thread's Automerge engine, after their engine
    // ends, for the next engines to run on: a kept thread's engine has its WebAssembly compiled
    // already, which a new one compiles while the first document loads. One unless set.
    static void setThreadsKept(int count);
    static int threadsKept();
    // Ends the kept threads now, their Automerge engines first; done at the latest as the
    // application ends.
    static void endKeptThreads();

    // The event stream; exactly one consumer (the shared session) listens.
    NativeSharedEngineEvents& events() const { return *m_events; }

    // Read-only properties, safe from any thread without hopping.
    NativeSharedSyncStatus status() const { return NativeSharedSyncStatus(m_mirror.status.load()); }
    bool durable() const { return m_mirror.durable.load(); }
    bool holdsUnsent() const { return m_mirror.unsent.load() > 0; }
    // Local changes and sealed batches that exist only in memory.
    qint64 memoryOnly() const { return m_mirror.unsent.load() + m_mirror.held.load(); }
    // Sealed batches in the store that the service has not taken yet: lost with the store if the writer is
    // removed before they go.
    qint64 queuedBatches() const { return m_mirror.queued.load(); }
    qint64 lastSeq() const { return m_mirror.seq.load(); }
    bool removed() const { return m_mirror.removed.load(); }
    bool isReadable() const { return m_mirror.readable.load(); }
    // The engine's own thread: its executor.
    QThread* thread() const { return m_thread; }

    // Reads of the document, hopping onto the engine's thread.
    QCoro::Task<AutomergeHeads> heads();
    QCoro::Task<QList<NativeVisibleElement>> visibleElements();
    // The shown lines and the heads they belong to, read in one turn. They are the lines the engine keeps
    // beside the document, which every change brings up to date; the document is read only while the engine
    // keeps none it can trust. Nothing (no heads, no lines) unless readable.
    struct Shown {
        AutomergeHeads heads;
        QList<NativeVisibleElement> elements;
    };
    QCoro::Task<Shown> shown();
    // None unless readable, when the document holds none, or when reading it fails.
    QCoro::Task<std::optional<NativeSharedMembership>> membership();
    // None unless readable and not removed.
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields();
    // The script as shown (the shown lines as its elements) and its heads; none unless readable, not
    // removed and past its opening (a returning opening is readable from its record before it has lines).
    QCoro::Task<SharedResult<std::optional<Opened>>> opened();
    // Runs `body` once over the live document; notOpen while the engine is not readable.
    QCoro::Task<std::expected<void, NativeSharedEngineError>>
    reading(std::function<void(AutomergeDocument&)> body) override;

    // Closing and settling.
    // Sets closed and cancels the timers at once; after its turn saves the record, drops the rendered
    // copies and ends the event stream. May be called more than once.
    QCoro::Task<void> close();
    // Returns once no queued operation runs or waits from before it and no timer work is in flight.
    QCoro::Task<void> settled();
    // Stops the engine for good without a flush or any further store write; safe from any thread.
    void freeze();

    // ---- local edits, sealing, outbox (local)
public:
    QCoro::Task<EditOutcome> edit(NativeSharedEdit edit);
    QCoro::Task<void> flush();
    QCoro::Task<NativeStrandedResult<void>> strandedImport(NativeStrandedStep step) override;

private:
    // An own outbox entry opened again: its batch plaintext, or why it cannot be sent now or ever.
    struct OpenedEntry {
        enum class Kind {
            opened,
            noKey,
            unopenable,
            needsUpdate
        };
        Kind kind = Kind::unopenable;
        QByteArray plaintext; // opened only
    };
    // The body of edit() and strandedImport(): runs to its end without suspending.
    std::expected<NativeSharedEditResult, NativeStrandedFailure> editNow(const NativeSharedEdit& edit);
    // A change of this many bytes never fits in a sealed envelope (12,566,528 or more).
    static bool tooLargeToSeal(qsizetype changeBytes);
    // Replacements of stored entries the store has not taken yet: written again with update, since an
    // enqueue would meet the older text under the same batch id and send the batch twice.
    QSet<QString> replacing;
    void localChange(const QByteArray& change);
    void noteHeld(const QList<NativeRowChange>& changes, const QString& authorId);
    void noteSnapshot(const QByteArray& snapshot, const AutomergeHeads& before, const QString& authorId);
    void forgetSeenWork(const AutomergeHeads& before);
    bool searchesForCollisions() const;
    QCoro::Task<bool> forgetContradictedClaims();
    QCoro::Task<Fallible<std::optional<NativeSharedDocumentKey>>> sealingKey();
    // Whom a seal's batches wait for: the pass that follows this seal at once (stored already marked as
    // attempted, so that the post costs the store no second write of the entry), or a later one.
    enum class SealedFor {
        laterPass,
        passNow
    };
    QCoro::Task<void> sealUnsent(SealedFor sealedFor = SealedFor::laterPass);
    QCoro::Task<void> sealIfDue();
    // Whether an upload pass would run now (uploadIfDue's own test).
    bool uploadsNow() const;
    static QList<QList<QByteArray>> batches(const QList<QByteArray>& changes);
    QCoro::Task<Fallible<OpenedEntry>> openEntry(NativeSharedOutboxEntry entry);
    static bool isUnopenable(const E2EEError& error);
    QCoro::Task<std::expected<void, NativeSharedStoreError>>
    storeWrite(std::function<QCoro::Task<std::expected<void, NativeSharedStoreError>>(NativeSharedLocalStore&)> write);
    QCoro::Task<void> keep(NativeSharedOutboxEntry entry, SealedFor sealedFor = SealedFor::laterPass);
    QCoro::Task<void> retryHeld();
    // `sent`: the service took the batch, so a removal the disk loses only posts it once more.
    QCoro::Task<void> forget(QString batchId, bool sent = false);
    void replace(const NativeSharedOutboxEntry& entry);
    QCoro::Task<void> markAttempted(QString batchId);
    void markUnopenable(const QString& batchId);
    QCoro::Task<QList<NativeSharedOutboxEntry>> queued();

    // ---- opening, pulling, applying, replay (remote)
public:
    QCoro::Task<Fallible<void>> open();
    QCoro::Task<void> pull();
    QCoro::Task<void> receive(NativeSharedChangeRow row);

private:
    QCoro::Task<Fallible<void>> openNow();
    QCoro::Task<Fallible<void>> openRecord();
    // Moves an unusable local record out of the way so the service's snapshot is read instead.
    QCoro::Task<Fallible<void>> setRecordAside();
    QCoro::Task<Fallible<void>> reloadSnapshot();
    QCoro::Task<void> pullNow();
    // A failed pull: the hold its error calls for, offline for one the failure handler does not take.
    QCoro::Task<void> holdAfterPullFailure(NativeAnyError error);
    // `besideRows`: the wait for each page lets pushed rows in (NativeEngineTurns::aside).
    QCoro::Task<Fallible<void>> pullPages(bool besideRows = false);
    bool wantsSnapshot();
    void clearSelfCheckWhenDrained();
    QCoro::Task<Fallible<void>> applyRow(NativeSharedChangeRow row);
    bool refusedByAutomerge(const QByteArray& changes);
    void notePending(const QByteArray& changes, qint64 seq);
    void noteWaiting(const QByteArray& saved, qint64 seq);
    qint64 recordSeq();
    bool integrate(const QByteArray& changes);
    // Reads the outbox into `stored`; asynchronous, since the store answers off the engine's thread and a
    // blocking wait here would run other engine work inside this call.
    QCoro::Task<QList<NativeSharedOutboxEntry>> loadStored();
    QCoro::Task<Fallible<void>> applyOutbox();
    // The batch plaintext of a row's "shared-change" envelope.
    std::expected<QByteArray, E2EEError> openRow(const QByteArray& envelope, const NativeSharedDocumentKey& key,
                                                 const QString& authorId, qint64 generation) const;
    void advance(const NativeSharedChangeRow& row);

    // ---- upload, rotation, compaction (upload)
public:
    QCoro::Task<NativeRotationResult> rotateKey(NativeRotationPreparing prepare);
    QCoro::Task<NativeCompactionResult> compactIfDue(bool force);
    // Refusals after which trying the rotation again cannot help.
    static const QSet<NativeCollaborationCode>& permanentRotationRefusals();

private:
    QCoro::Task<Fallible<NativeRotationResult>> rotateNow(NativeRotationPreparing prepare);
    QCoro::Task<void> sendDue();
    QCoro::Task<void> retryDue(qint64 generation);
    QCoro::Task<void> uploadIfDue();
    QCoro::Task<void> uploadAll(bool force);
    QCoro::Task<std::optional<NativeSharedOutboxEntry>>
    nextQueued(std::function<bool(const NativeSharedOutboxEntry&)> accepts);
    bool anySendable();
    QCoro::Task<void> reachedServer();
    QCoro::Task<void> pullAfterSending(bool sentAny);
    void markSent(const QByteArray& plaintext, const QString& batchId, qint64 startedAt);
    // The too-large path of a pass: split the entry, or carry its one change by a snapshot. True when the
    // pass goes on.
    QCoro::Task<bool> carryTooLarge(NativeSharedOutboxEntry entry, QByteArray plaintext, QSet<QString>& tried,
                                    bool& sentAny);
    QCoro::Task<Fallible<bool>> rotate(qint64 generation);
    QCoro::Task<Fallible<void>> split(NativeSharedOutboxEntry entry, QList<QByteArray> changes);
    static QString partBatchId(const QString& parent, qint64 index, qint64 count);
    void scheduleCompactionCheck();
    QCoro::Task<void> compactionCheckDue();
    bool compactionDue();
    QCoro::Task<bool> compactionBlocked(bool force);
    QCoro::Task<NativeCompactionResult> compactRoutinely(bool force);
    QCoro::Task<Fallible<NativeCompactionResult>> compactNow(bool holdsUnlogged,
                                                             std::optional<AutomergeChangeHash> mustHold, bool routine);
    std::optional<QByteArray> sealCheckedSnapshot(const QByteArray& saved, const NativeSharedDocumentKey& key);
    QCoro::Task<Fallible<std::optional<QList<NativeCarriedBatch>>>> carriedRows(NativeSharedDocumentKey key,
                                                                                qint64 throughSeq);
    void storedOwnSnapshot(qint64 throughSeq, qint64 baseRevision);
    void compactionBackOff();
    QCoro::Task<void> compactionPullFailed(NativeAnyError error);
    QCoro::Task<void> compactionFailed(NativeAnyError error);
    void tooLargeStuck(const AutomergeChangeHash& hash);
    bool mayRepair(const NativeSharedSnapshotRow& row) const;
    QCoro::Task<Fallible<bool>> repairSnapshot(NativeSharedSnapshotRow row);

    // ---- shown lines, events, authorship (lines)
public:
    // Author runs of the given lines, keyed by line id.
    QCoro::Task<QHash<qint64, QList<NativeAuthorRun>>> authorRuns(QList<NativeLineText> lines);
    QCoro::Task<QList<NativeAuthorShare>> authorShares(QList<qint64> ids);
    // The users who wrote the line, whoever wrote in it last first; empty while the document is unreadable.
    QCoro::Task<QList<std::optional<QString>>> lastAuthors(qint64 elementId);
    QCoro::Task<NativeChangesSince> changesSinceOpened();
    // Each card as the board shows it, none for a missing card; empty when unreadable or removed.
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys);
    // The change to render after a local edit, or none when the editor already shows it.
    static std::optional<NativeSharedRemoteChange>
    differs(const NativeSharedRemoteChange& change, const NativeSharedEdit& edit, const QMap<qint64, qint64>& renamed);
    // Ids of lines in both lists whose text differs.
    static QSet<qint64> retyped(const ScreenplayElementList& before, const ScreenplayElementList& after);
    // Copies held for edits typed against what the editor still shows: enough for a window whose drawing
    // lags the engine by many changes (several writers, a busy machine). Only one in sixteen holds a whole
    // copy; the others are rebuilt from it when an edit asks for them.
    static constexpr qsizetype renderedCopiesKept = 16;
    // The lines a fresh opening reads first: the window's first view and the pages after it (a page of a
    // script holds some 20 of them).
    static constexpr qsizetype firstPageLines = 60;

private:
    friend struct ShownLinesProbe;
    NativeAttributionIndex& attributionIndex();
    void rebuildLines();
    // Sends the first page of the document just loaded, before the whole read.
    void sendFirstPage();
    void keepRendered();
    AutomergeDocument* renderedCopy(const AutomergeHeads& heads);
    // A window's edits come in the order it made them, each at the heads it had drawn last: once one comes
    // at kept heads, no later one can come at older heads, and their copies are let go.
    void forgetRenderedBefore(const AutomergeHeads& heads);
    NativeSharedRemoteChange updateLines(const PatchTouch& touch);
    std::optional<NativeBoardChange> boardChange(const PatchTouch& touch);

    // ---- the engine's own services: queue, thread hops, timers, failure, status, record saving
private:
    // Tests reach private steps through a specialisation of their own (one tag per test file).
    template<typename Tag> friend struct NativeSharedEngineTesting;

    // A status that stops an open, a pull or a row; the catcher records it as the pull's hold.
    struct Halt {
        NativeSharedSyncStatus status = NativeSharedSyncStatus::offline;
    };
    // Sealing the local record for saving failed.
    struct RecordNotSealed {};
    // The shown lines no longer match a patch's list changes: they are rebuilt.
    struct ShownLinesMismatch {};
    // A sealed batch kept in memory because the store did not take it; `retry` marks it for another write.
    struct HeldEntry {
        NativeSharedOutboxEntry entry;
        bool retry = false;
    };
    // One local change on its way to the service.
    struct LocalWork {
        std::optional<AutomergeChangeHash> hash;
        std::optional<QString> batchId;
        qint64 at = 0;
        std::optional<qint64> sentAt;
    };
    struct RenderedCopy {
        AutomergeHeads heads;
        // Made only when an edit asks for it, from `base` (an earlier copy) and the changes since.
        std::shared_ptr<AutomergeDocument> copy;
        std::shared_ptr<RenderedCopy> base;
        int sinceBase = 0;
    };

    explicit NativeSharedDocumentEngine(NativeSharedEngineOptions options);

    // Runs `body` on the engine's thread and comes back to the caller's thread with its result. Every
    // public operation goes through here; the engine is held alive for the whole call.
    template<typename T> QCoro::Task<T> onEngine(std::function<QCoro::Task<T>()> body);
    // One turn of the one-at-a-time queue, on the engine's thread: waits for the turn, runs `body`, hands
    // the turn on (also when the body failed). A turn that only takes in a pushed row may run while the
    // holder waits on the service for a batch it sent (NativeEngineTurns).
    QCoro::Task<void> serial(std::function<QCoro::Task<void>()> body,
                             NativeEngineTurns::Kind kind = NativeEngineTurns::Kind::whole);
    template<typename T> QCoro::Task<T> serialized(std::function<QCoro::Task<T>()> body);
    // Starts counted timer work on the engine's thread; settled() waits for it.
    void inBackground(std::function<QCoro::Task<void>(NativeSharedDocumentEngine&)> work);
    // Arms a timer of the options' clock whose action enters the engine (held weakly) and runs `work`
    // in the background.
    std::shared_ptr<NativeScheduled> after(double seconds,
                                           std::function<QCoro::Task<void>(NativeSharedDocumentEngine&)> work);
    // Sends one event and publishes the mirrored properties with it.
    void send(NativeSharedEngineEvent event);
    void publish();
    // Milliseconds since 1970 by the options' clock.
    qint64 nowMs() const;
    void log(NativeSharedProblem problem) const;
    NativeSharedAccess access() const;

    QCoro::Task<Fallible<void>> failed(NativeAnyError error);
    QCoro::Task<void> removedFromScript();
    void refreshStatus();
    void updateDurability();
    void cancelTimers();
    void cancelRetry();
    void backOff(double atLeast);
    QCoro::Task<void> uploadFailed(NativeAnyError error);
    void scheduleSave();
    QCoro::Task<void> saveDue();
    QCoro::Task<void> saveRecord();
    // The record's account of where the engine stands: the log's sequence, the revision, refused rows and
    // the authorship evidence, for a record or a step.
    NativeSharedLocalRecord recordPlace();
    // What the next record holds, taken on the engine's thread: the base and the changes since it while
    // the document still holds the base's heads and the tail stays small, else a full save that becomes
    // the base (uncompressed unless only the compressed form fits a record). Nothing when the save
    // fails or is too large for a record.
    struct RecordBytes {
        QByteArray base;
        QByteArray tail;
    };
    std::optional<RecordBytes> takeRecordBytes();
    // A save that appends what changed since the record (or its last step) as a step, while the record on
    // disk still describes the document and its steps stay small beside it: false when the whole record
    // is to be written instead.
    QCoro::Task<bool> saveStep();
    // The steps after a record just taken in, by its hash, sealed under its generation: their changes go
    // into the document and the record's lines follow them; the last one taken says where the engine
    // stands. A step that does not open ends them; changes that would not go in leave the record's place.
    struct TakenSteps {
        std::optional<NativeSharedRecordStep> last; // the place the engine now stands at; none: the record's
        bool failed = false;                        // a step's changes would not go in
    };
    TakenSteps takeSteps(const NativeSharedLocalRecord& record, const QString& recordHash,
                         const QList<NativeSharedRecordStep>& steps, const NativeSharedDocumentKey& key);
    // SHA-256 of a record's sealed snapshot (its snapshotCt read from base64url), lowercase hexadecimal:
    // what its steps name it by.
    static QString recordHashOf(QByteArrayView sealedSnapshot);
    // After an opening from `saved`, keeps it as the base when it provably loaded whole into the document.
    void keepRecordBase(const QByteArray& saved);
    // The shown lines a record kept, opened and read, taken when they were kept at the heads its document
    // loaded at.
    void keepRecordShown(std::optional<ShownLinesRecord::Kept> kept);
    // Takes them as the shown lines when the document is still at those heads.
    bool takeRecordShown();
    // Whether the record just taken in, sealed under `generation`, holds everything a save would write
    // now: then it need not be written again.
    bool holdsAllASaveWrites(qint64 generation);
    static QCoro::Task<void> pruneKeys(std::shared_ptr<NativeSharedLocalStore> store, QString documentId,
                                       qint64 sealedUnder);

    // Recovery from a fault of the Automerge library (NativeSharedDocumentEngineRecovery.cpp): a trap ends
    // the thread's host with every document in it, a panic or a refusal leaves the document in a state
    // nobody can vouch for. The document is then built again, in the thread's host (a fresh one after a
    // trap), from `replayLog`: the bytes of the last record taken, or of the first load, and every change
    // taken in or made since, in order.
    // At most this many rebuilds follow one another without a call of the library that succeeded in
    // between: a fault that comes back every time ends the session instead of looping.
    static constexpr int rebuildLimit = 3;
    // Whether an edit's failure came from the library rather than from the edit.
    bool libraryFault(const NativeStrandedFailure& failure) const;
    // Whether the document's host has trapped: nothing of it answers any more.
    bool hostEnded() const;
    // Rebuilds the document; false when it cannot be (the session has then ended, see endAfterFault).
    bool rebuild();
    // Rebuilds the document when its host has ended; false when the document cannot be used.
    bool recoverIfEnded();
    // The rebuild failed or the fault keeps coming back: the document is let go, edits are refused, and
    // what the writer typed stays in the outbox for the next opening.
    void endAfterFault();
    // Notes bytes the document took in (or made), after which a rebuild must take them in too.
    void noteReplay(const QByteArray& bytes, bool replacesDocument);
    // Starts the log again from the bytes of a record, which hold the whole document: a full save
    // (`wholeSave`), or a base with the changes since it.
    void restartReplay(const QByteArray& base, const QByteArray& tail, bool wholeSave);
    // An edit with one rebuild and one more try when the library failed under it.
    std::expected<NativeSharedEditResult, NativeStrandedFailure> editRecovering(const NativeSharedEdit& edit);

    // Identity and plumbing.
    std::shared_ptr<NativeSharedEngineEvents> m_events;
    NativeSharedEngineOptions options;
    std::optional<AutomergeDocument> doc;
    NativeSharedSyncStatus currentStatus = NativeSharedSyncStatus::opening;
    qint64 seq = 0;

    // Shown lines and rendered copies.
    ShownLines lines;
    bool linesTrusted = false;
    std::optional<std::pair<ShownLines, AutomergeHeads>> recordShown;
    QList<RenderedCopy> renderedCopies;
    qint64 serialCount = 0;
    std::optional<AutomergeHeads> lastRenderedUsed;
    bool rebuiltAtOlderHeads = false;

    // Local changes and the outbox.
    QList<LocalWork> localWork;
    QList<QByteArray> unsent;
    std::optional<qint64> unsentSince;
    std::optional<qint64> sealWaitUntil;
    QMap<QString, HeldEntry> held;
    QMap<QString, NativeSharedOutboxEntry> stored;
    bool storedUnread = false;
    QSet<QString> unopenable;
    qint64 lastQueuedAt = 0;
    bool unsealable = false;
    bool isDurable = true;

    // Retry of uploads, and of a pull that failed for want of an answer (the same timer and back-off).
    std::shared_ptr<NativeScheduled> retryTimer;
    bool pullRetryWanted = false;
    double retryDelay = 0;
    qint64 sendNotBeforeMs = 0;
    qint64 retryAtMs = 0;
    qint64 retryGeneration = 0;
    QSet<AutomergeChangeHash> stuckLogged;

    // Life-cycle flags.
    bool readable = false;
    bool recordUnmerged = false;
    bool dirty = false;
    // Reset wherever the document is replaced; a base whose heads the document lacks is never used.
    std::optional<NativeRecordBase> recordBase;
    // The record on disk and the steps after it, while saves may append: the record's hash, the heads it
    // and its steps hold, the generation that sealed them, and the bytes of changes they hold past the
    // base (the record's tail and every step's), which NativeRecordBase::tailLimit bounds. A record without
    // lines an opening can show is written again, with them, once the engine has lines to keep.
    struct RecordSteps {
        QString recordHash;
        AutomergeHeads heads;
        qint64 generation = 0;
        qsizetype appended = 0;
        bool withLines = false;
    };
    std::optional<RecordSteps> recordSteps;
    bool quiet = false;
    bool opening = false;
    std::atomic<bool> closed = false;
    std::atomic<bool> frozen = false;
    bool isRemoved = false;
    std::shared_ptr<NativeScheduled> saveTimer;
    std::shared_ptr<NativeScheduled> sealTimer;
    std::optional<NativeSharedSyncStatus> pullHold;
    std::optional<NativeSharedSyncStatus> uploadHold;

    // The service's log.
    qint64 serverSeq = 0;
    qint64 snapshotThrough = 0;
    qint64 snapshotSeen = 0;
    QHash<AutomergeChangeHash, qint64> pending;
    qint64 revisionKnown = 0;
    qint64 revisionSeen = -1;
    QList<qint64> refusedRows;
    qint64 serverGeneration = 0;
    qint64 appliedBase = 0;
    qint64 appliedCount = 0;
    QList<std::pair<qint64, qint64>> logCharacters; // (seq, characters)
    qint64 logCharacterTotal = 0;

    // Compaction.
    std::shared_ptr<NativeScheduled> compactionTimer;
    qint64 compactionRetryAt = 0;
    double compactionRetryDelay = 0;
    bool selfCheckFailed = false;

    // Authorship.
    NativeEvidenceLog evidence;
    std::optional<AutomergeHeads> seenBefore;
    std::optional<AutomergeHeads> openedAt;
    bool claimed = false;
    bool recordOpened = false;
    bool snapshotTaken = false;
    std::shared_ptr<NativeAttributionIndex> attribution;
    qint64 attributionClaimsVersion = -1;
    std::optional<QList<NativeSceneChange>> changesRead;
    std::optional<QFuture<QList<NativeSceneChange>>> changesReading;

    // Recovery (see rebuild()).
    QList<QByteArray> replayLog;
    int rebuildsInARow = 0;
    // The library failed for good in this session: the document is no longer used.
    bool faultEnded = false;
    // The last integrate() failed because the library did.
    bool integrateFaulted = false;

    // The one-at-a-time queue.
    NativeEngineTurns turns{[this](std::coroutine_handle<> next) {
        QMetaObject::invokeMethod(
            m_context, [next] { next.resume(); }, Qt::QueuedConnection);
    }};
    // An upload pass runs: a turn beside it leaves the outbox to it.
    bool uploading = false;
    // Timer work in flight, counted from before it enters the engine until it ends.
    mutable std::mutex backgroundLock;
    qint64 background = 0;
    // settled() calls waiting for the background count to reach 0.
    std::deque<std::coroutine_handle<>> backgroundWaiters;

    // The properties other threads read.
    struct Mirror {
        std::atomic<int> status = int(NativeSharedSyncStatus::opening);
        std::atomic<bool> durable = true;
        std::atomic<qint64> unsent = 0;
        std::atomic<qint64> held = 0;
        std::atomic<qint64> seq = 0;
        std::atomic<bool> removed = false;
        std::atomic<bool> readable = false;
        std::atomic<qint64> queued = 0;
    };
    Mirror m_mirror;

    // The executor: a thread with an event loop, and an object living there that posted work runs on.
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    std::unique_ptr<Private> d;
};

template<typename T> QCoro::Task<T> NativeSharedDocumentEngine::onEngine(std::function<QCoro::Task<T>()> body)
{
    const std::shared_ptr<NativeSharedDocumentEngine> self = shared_from_this();
    QThread* const caller = QThread::currentThread();
    const bool hop = caller != m_thread;
    if (hop)
        co_await QCoro::moveToThread(m_thread);
    T result = co_await body();
    publish();
    if (hop)
        co_await QCoro::moveToThread(caller);
    co_return result;
}

template<> QCoro::Task<void> NativeSharedDocumentEngine::onEngine(std::function<QCoro::Task<void>()> body);

template<typename T> QCoro::Task<T> NativeSharedDocumentEngine::serialized(std::function<QCoro::Task<T>()> body)
{
    std::optional<T> result;
    co_await serial([&]() -> QCoro::Task<void> { result.emplace(co_await body()); });
    co_return std::move(*result);
}
