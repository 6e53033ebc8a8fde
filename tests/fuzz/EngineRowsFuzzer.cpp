// What the service sends an open shared script, into one engine that stays open across inputs: a row's
// sealed text as it arrives (any bytes as base64url), a batch sealed under the right key whose plaintext is
// any bytes, or a snapshot the next pull must load. Whatever comes in, the engine answers, stays readable,
// and takes each row at most once, in order.
#include "../support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

extern "C" const char* __lsan_default_suppressions()
{
    // One suppression per line: leaks whose stack passes through this library are not reported, so
    // they cannot end a run as a failure of the engine.
    return "leak:libjavascriptcoregtk\n";
}

namespace {

// Script and author are part of the sealing context, so the ids in the rows and in the engine's
// options must be the same as these for a sealed payload to open.
const QString ScriptId = QStringLiteral("doc-1");
const QString Author = QStringLiteral("user-2");

// Seals with key 1 of the test keyring and without compression. The result of seal is dereferenced
// unchecked, so the context must be one that seal accepts; the plaintext may be anything, even
// empty.
QString sealed(E2EEEnvelopeKind kind, const QByteArray& plaintext)
{
    const E2EEContext context{kind, Author, ScriptId, 1, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(plaintext, TestKeyring::key(1).key, context, false, true));
}

// The change log: the rows and the snapshot as the fuzzer last set them.
class FuzzTransport final : public NativeSharedTransport {
public:
    // Guards the three fields below: the fuzzer rewrites them between inputs while the engine's
    // calls may read them. It is not recursive, so it must be released before waiting on an engine
    // task that may call back into this class.
    std::mutex lock;
    QList<NativeSharedChangeRow> rows;
    NativeSharedSnapshotRow snapshotRow;
    qint64 lastSeq = 0;

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
    {
        // The interface makes this const, while taking the mutex changes it. The cast serves only
        // the lock; no field is altered here.
        auto* self = const_cast<FuzzTransport*>(this);
        std::lock_guard guard(self->lock);
        co_return std::optional<NativeSharedSnapshotRow>(snapshotRow);
    }
    // Gives only rows numbered above `after`: with row 5 in the log, after = 4 returns it and
    // after = 5 returns an empty page. The page still carries lastSeq and the snapshot's position,
    // so a caller can learn that the log is further along even when no row comes with it.
    Task<NativeSharedChangesPage> changes(QString, qint64 after) const override
    {
        auto* self = const_cast<FuzzTransport*>(this);
        std::lock_guard guard(self->lock);
        NativeSharedChangesPage page;
        page.lastSeq = lastSeq;
        page.snapshotThroughSeq = snapshotRow.throughSeq;
        page.snapshotRevision = snapshotRow.snapshotRevision;
        for (const auto& row : rows) {
            if (row.seq > after)
                page.changes.append(row);
        }
        co_return page;
    }
    // This upload and the two below fail as offline, so nothing the engine sends can enter the
    // log, and only the fuzzer decides what it holds.
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
    Task<void> rotate(QString, NativeRotationUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
};

// Nothing kept: the fuzzer looks at what comes in, not at what is saved.
class EmptyStore final : public NativeSharedLocalStore {
public:
    // With no record to load, the script's content can come only from the transport's snapshot.
    Task<std::optional<NativeSharedLocalRecord>> load(QString) override
    {
        co_return std::optional<NativeSharedLocalRecord>();
    }
    // Reports success although nothing is written, so saving gives the engine no error to handle.
    Task<void> save(NativeSharedLocalRecord) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> appendStep(NativeSharedRecordStep) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<QList<NativeSharedRecordStep>> steps(QString) override { co_return QList<NativeSharedRecordStep>(); }
    Task<void> setAside(QString) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> enqueue(NativeSharedOutboxEntry) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<QList<NativeSharedOutboxEntry>> outbox(QString) override { co_return QList<NativeSharedOutboxEntry>(); }
    Task<QList<NativeSharedOutboxEntry>> allOutbox() override { co_return QList<NativeSharedOutboxEntry>(); }
    Task<void> update(NativeSharedOutboxEntry) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> markAttempted(QString, QString) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> markUnopenable(QString, QString) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> remove(QString, QString) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> saveKey(NativeSharedSealedKey) override
    {
        co_return std::unexpected(NativeSharedStoreError::unavailable());
    }
    Task<NativeSharedKeptKeys> keys(QString) override { co_return NativeSharedKeptKeys(); }
    Task<void> saveIdentity(NativeSharedIdentityRecord) override
    {
        co_return std::unexpected(NativeSharedStoreError::unavailable());
    }
    Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString) override
    {
        co_return std::optional<NativeSharedIdentityRecord>();
    }
    Task<bool> claimInviteSeal(QString, QString, QString) override
    {
        co_return std::unexpected(NativeSharedStoreError::unavailable());
    }
    Task<void> forgetKeysBefore(QString, qint64) override { co_return std::expected<void, NativeSharedStoreError>(); }
    Task<void> purge(QString) override { co_return std::expected<void, NativeSharedStoreError>(); }
    bool mayHold(const QString&) const override { return false; }
    Task<QStringList> heldDocumentIds() override { co_return QStringList(); }
};

// Made once and kept past exit: the hosts must not be torn down after the last input.
struct Fixture {
    std::shared_ptr<FuzzTransport> transport = std::make_shared<FuzzTransport>();
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    std::shared_ptr<AutomergeHost> host;

    Fixture()
    {
        // The host is obtained first and held by the fixture, before the document below is
        // created.
        auto made = AutomergeHost::forThisThread();
        if (!made)
            std::abort();
        host = *made;
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(
            QStringLiteral("Night Shift"), QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
        model.elements = {ScreenplayElement(1'000'000'001, QStringLiteral("action"), QStringLiteral("It begins."))};
        auto doc = NativeSharedScriptModel::create(model, Author, QStringLiteral("b@example.com"), std::nullopt,
                                                   QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
        if (!doc)
            std::abort();
        // The starting snapshot covers sequence 0 at revision 1, so the first row the fuzzer
        // offers is number 1.
        transport->snapshotRow = {1, 0, 1, false, 0, Author, sealed(E2EEEnvelopeKind::sharedSnapshot, *doc->save())};

        NativeSharedEngineOptions options;
        options.documentId = ScriptId;
        // A different user from Author, so the rows arrive as another member's changes.
        options.userId = QStringLiteral("user-1");
        options.access = [] { return NativeSharedAccess::Edit; };
        options.transport = transport;
        options.keyring = std::make_shared<TestKeyring>();
        options.store = std::make_shared<EmptyStore>();
        options.clock = std::make_shared<NativeSystemClock>();
        options.uploadDelay = 0.3;
        options.recordSaveDelay = 2.0;
        options.compaction = NativeCompactionPolicy{500, 4'194'304};
        engine = NativeSharedDocumentEngine::make(options);
        // A fixture that did not open at sequence 0 would make every later check meaningless, so
        // it stops the run at once.
        if (!waitForTask(engine->open()) || !engine->isReadable() || engine->lastSeq() != 0)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so these must live as long as it does.
    // The application is made before the fixture, whose constructor already waits on a task.
    static int argc = 1;
    static char name[] = "fuzz_engine_rows";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static auto* fixture = new Fixture;
    Q_UNUSED(app);
    if (size == 0)
        return 0;
    // The selector byte is left out. An input of one byte gives an empty payload, which is still
    // tried.
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    NativeSharedDocumentEngine& engine = *fixture->engine;
    FuzzTransport& log = *fixture->transport;
    const qint64 before = engine.lastSeq();

    // For example, first byte 3 gives a raw row, 4 a sealed row and 5 a snapshot.
    if (data[0] % 3 == 2) {
        // A snapshot past every row: the next pull must load it, or hold the script as unreadable.
        {
            std::lock_guard guard(log.lock);
            // The revision is read from the old row before the assignment replaces it, so it rises
            // with each snapshot input, from 1 to 2 to 3, even when the earlier one was refused.
            log.snapshotRow = {1, before + 1, log.snapshotRow.snapshotRevision + 1,           false,
                               0, Author,     sealed(E2EEEnvelopeKind::sharedSnapshot, bytes)};
            log.lastSeq = before + 1;
            // Without rows, the snapshot is the only way for the pull to reach before + 1.
            log.rows.clear();
        }
        waitForTask(engine.pull());
    } else {
        const QString ct =
            data[0] % 3 == 0 ? E2EEBytes::base64URL(bytes) : sealed(E2EEEnvelopeKind::sharedChange, bytes);
        NativeSharedChangeRow row{before + 1, Author, 1, ct};
        {
            std::lock_guard guard(log.lock);
            // The log holds the same row that is pushed below, so a pull the engine makes on its
            // own sees nothing different.
            log.rows = {row};
            log.lastSeq = row.seq;
        }
        waitForTask(engine.receive(row));
        waitForTask(engine.receive(row)); // the same row again is taken once
    }

    const qint64 after = engine.lastSeq();
    // The results of the waits are ignored because an error is an allowed answer; only the state
    // counts. With before = 4, after may be 4 or 5: 3 would mean going back, and 6 that the
    // repeated row was counted twice.
    if (!engine.isReadable() || after < before || after > before + 1)
        std::abort();
    if (after == before) {
        // A halted row or an unreadable snapshot: the service forgets it, so later inputs start clean.
        std::lock_guard guard(log.lock);
        log.rows.clear();
        log.lastSeq = before;
        // Lowers only a snapshot that was just refused, as from 5 to 4; one at or below `before`
        // keeps its number. The revision is left alone, so the next snapshot still gets a higher
        // one.
        log.snapshotRow.throughSeq = std::min(log.snapshotRow.throughSeq, before);
    }
    return 0;
}
