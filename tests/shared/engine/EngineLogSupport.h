#pragma once

// What the tests of opening, pulling and applying share: the change log of one script held in memory
// behind the engine's transport, and a writer on the test thread whose edits become sealed rows.

#include "../SharedModelTestSupport.h"

#include "support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeSharedTransport.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QTimeZone>

#include <deque>
#include <mutex>

namespace {

// The service's change log of one script, in memory. The engine calls it on its own thread; tests set it up
// and read what was asked between calls.
class MemoryTransport final : public NativeSharedTransport {
public:
    // Sealed batches in order of their numbers, rows up to `snapshotThroughSeq` kept or not.
    QList<NativeSharedChangeRow> rows;
    std::optional<NativeSharedSnapshotRow> snapshotRow;
    qint64 generation = 1;
    qint64 lastSeq = 0;
    // What pages claim of the snapshot, beyond what the stored snapshot row says (a broken service).
    std::optional<qint64> claimedThroughSeq;
    qsizetype pageRows = 100;
    // A row the next page leaves out, as if it were not logged yet.
    std::optional<qint64> hiddenOnce;
    // Failures handed out by the next changes() calls, first to last.
    std::deque<NativeAnyError> changeFailures;
    std::optional<NativeAnyError> snapshotFailure;

    // What the engine asked: the `after` of every changes() call, and how many snapshots it fetched.
    QList<qint64> asked;
    int snapshotCalls = 0;

    // Another service holding the same log and snapshot, asked nothing yet.
    std::shared_ptr<MemoryTransport> copy() const
    {
        std::lock_guard lock(m_lock);
        auto made = std::make_shared<MemoryTransport>();
        made->rows = rows;
        made->snapshotRow = snapshotRow;
        made->generation = generation;
        made->lastSeq = lastSeq;
        return made;
    }

    // Logs a batch as the next row.
    qint64 log(const QString& authorId, const QString& ct, qint64 rowGeneration = 1)
    {
        std::lock_guard lock(m_lock);
        const qint64 seq = ++lastSeq;
        rows.append({seq, authorId, rowGeneration, ct});
        return seq;
    }

    QList<qint64> askedAfter() const
    {
        std::lock_guard lock(m_lock);
        return asked;
    }

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
    {
        auto answer = [this]() -> NativeCollaborationResult<std::optional<NativeSharedSnapshotRow>> {
            std::lock_guard lock(m_lock);
            ++const_cast<MemoryTransport*>(this)->snapshotCalls;
            if (snapshotFailure)
                return std::unexpected(*snapshotFailure);
            return snapshotRow;
        }();
        co_return answer;
    }

    Task<NativeSharedChangesPage> changes(QString, qint64 after) const override
    {
        auto answer = [this, after]() -> NativeCollaborationResult<NativeSharedChangesPage> {
            std::lock_guard lock(m_lock);
            auto* self = const_cast<MemoryTransport*>(this);
            self->asked.append(after);
            if (!self->changeFailures.empty()) {
                NativeAnyError failure = self->changeFailures.front();
                self->changeFailures.pop_front();
                return std::unexpected(failure);
            }
            NativeSharedChangesPage page;
            page.generation = generation;
            page.lastSeq = lastSeq;
            if (snapshotRow) {
                page.snapshotThroughSeq = snapshotRow->throughSeq;
                page.snapshotRevision = snapshotRow->snapshotRevision;
                page.holdsUnlogged = snapshotRow->holdsUnlogged;
                page.unloggedRevision = snapshotRow->unloggedRevision;
            }
            if (claimedThroughSeq)
                page.snapshotThroughSeq = *claimedThroughSeq;
            for (const NativeSharedChangeRow& row : rows) {
                if (row.seq > after && page.changes.size() < pageRows && row.seq != hiddenOnce)
                    page.changes.append(row);
            }
            self->hiddenOnce.reset();
            return page;
        }();
        co_return answer;
    }

    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload upload) const override
    {
        auto* self = const_cast<MemoryTransport*>(this);
        const qint64 seq = self->log(QStringLiteral("user-1"), upload.ct, upload.generation);
        co_return NativePostedChange{seq, false};
    }

    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
    {
        co_return NativeCollaborationResult<void>();
    }

    Task<void> rotate(QString, NativeRotationUpload) const override { co_return NativeCollaborationResult<void>(); }

private:
    mutable std::mutex m_lock;
};

const QString ScriptId = QStringLiteral("doc-1");

// A shared-change envelope as a member seals it, as base64url text.
[[maybe_unused]] QString sealChange(const QByteArray& plaintext, const QString& authorId, qint64 generation = 1,
                                    bool compress = false, bool pad = true, const QString& documentId = ScriptId)
{
    const E2EEContext context{
        E2EEEnvelopeKind::sharedChange, authorId, documentId, generation, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(
        *E2EEEnvelope::seal(plaintext, TestKeyring::key(generation).key, context, compress, pad));
}

QString sealSnapshot(const QByteArray& saved, const QString& authorId, qint64 generation = 1)
{
    const E2EEContext context{
        E2EEEnvelopeKind::sharedSnapshot, authorId, ScriptId, generation, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(saved, TestKeyring::key(generation).key, context, false, true));
}

// One member's copy of the script on the test thread: its edits come out as change bytes.
class ScriptWriter {
public:
    ScriptWriter(const std::shared_ptr<AutomergeHost>& host, const QByteArray& saved, const QString& actorHex)
        : m_doc(take(AutomergeDocument::load(host, saved, *AutomergeActorId::fromHex(actorHex))))
    {}

    // Appends to the first line's text, as typing does; the new change's bytes.
    QByteArray type(const QString& text)
    {
        const AutomergeHeads before = take(m_doc.heads());
        const AutomergeObjectId id = firstText();
        const qint64 length = take(m_doc.length(id));
        if (!m_doc.splice(id, length, 0, text) || !m_doc.commit())
            throw std::runtime_error("the writer's edit failed");
        return take(m_doc.encodeChangesSince(before));
    }

    // Takes in another member's change bytes.
    void receive(const QByteArray& changes)
    {
        if (!m_doc.applyEncodedChanges(changes))
            throw std::runtime_error("the writer refused changes");
    }

    QString firstLine() { return take(m_doc.text(firstText())); }

    AutomergeDocument& document() { return m_doc; }

private:
    AutomergeObjectId objectAt(const AutomergeObjectId& in, const AutomergeProp& prop)
    {
        const auto value = take(m_doc.get(in, prop));
        return std::get<AutomergeObject>(*value).id;
    }
    AutomergeObjectId firstText()
    {
        const AutomergeObjectId elements = objectAt(AutomergeObjectId::root(), QStringLiteral("elements"));
        return objectAt(objectAt(elements, qint64(0)), QStringLiteral("text"));
    }

    AutomergeDocument m_doc;
};

// The shared script every test starts from: one line, made by the root user, and its sealed snapshot.
struct StartingScript {
    std::shared_ptr<AutomergeHost> host = take(AutomergeHost::forThisThread());
    QByteArray saved;

    StartingScript()
    {
        QuirewellDocumentModel model = script({line(1'000'000'001, QStringLiteral("It begins."))});
        auto doc =
            take(NativeSharedScriptModel::create(model, QStringLiteral("user-root"), QStringLiteral("root@example.com"),
                                                 *AutomergeActorId::fromHex(QStringLiteral("aaaa0000")),
                                                 QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc())));
        saved = take(doc.save());
    }

    // The service's snapshot row of the starting script, covering no row.
    NativeSharedSnapshotRow snapshotRow() const
    {
        return {1, 0, 1, false, 0, QStringLiteral("user-root"), sealSnapshot(saved, QStringLiteral("user-root"))};
    }

    ScriptWriter writer(const QString& actorHex) const { return ScriptWriter(host, saved, actorHex); }
};

} // namespace
