/*
 * Holds model snapshots in a first-in, first-out list and turns the oldest into a file. The mutex
 * covers only the list operations; encoding and disk work run outside it, so adding a snapshot
 * never waits for a write. A snapshot leaves the list before it is encoded and isn't put back if
 * the write fails.
 */
#include "document/ScriptPendingSaves.h"

#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileStamp.h"
#include "model/AtomicFileWrite.h"

QUuid ScriptPendingSaves::add(QuirewellDocumentModel model)
{
    const QUuid id = QUuid::createUuid();
    QMutexLocker locker(&m_lock);
    m_saves.append({id, std::move(model)});
    return id;
}

std::optional<ScriptPendingSaves::PendingSave> ScriptPendingSaves::takeOldest()
{
    QMutexLocker locker(&m_lock);
    if (m_saves.isEmpty())
        return std::nullopt;
    return m_saves.takeFirst();
}

void ScriptPendingSaves::remove(const QUuid& id)
{
    QMutexLocker locker(&m_lock);
    // An id whose snapshot was already taken matches nothing, and the list stays as it is.
    m_saves.removeIf([&](const PendingSave& save) { return save.id == id; });
}

int ScriptPendingSaves::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_saves.size());
}

std::expected<void, ScreenplayDocumentError>
ScriptPendingSaves::writeOldest(const QString& path, ScriptMeasure& measure, const QuirewellDocumentModel& fallback,
                                const QDateTime& stamp, const std::shared_ptr<ScriptFileOnDisk>& onDisk)
{
    // Saves are written in the order they began; every save queued its snapshot before its job, so the
    // oldest snapshot is this job's own.
    std::optional<PendingSave> taken = takeOldest();
    // Refers into `taken`, which must therefore live until encoding is done.
    const QuirewellDocumentModel& model = taken ? taken->model : fallback;
    auto bytes =
        model.encoded([&measure](const QList<ScreenplayElement>& elements) { return measure.stats(elements); }, stamp);
    if (!bytes)
        return std::unexpected(ScreenplayDocumentError::writeFailed(path, bytes.error().message()));
    // Checked after encoding, so a change made to the file meanwhile is still noticed.
    if (onDisk && onDisk->changedElsewhere(path))
        return std::unexpected(ScreenplayDocumentError::changedOnDisk(path));
    auto written = writeFileAtomically(path, *bytes);
    if (written && onDisk) {
        if (std::optional<ScriptFileStamp> saved = ScriptFileStamp::of(path)) {
            // The digest comes from the bytes just written, without reading the file back.
            saved->digest = ScriptFileStamp::digestOf(*bytes);
            onDisk->note(path, *saved);
        }
    }
    return written;
}
