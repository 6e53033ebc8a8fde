/*
 * Keeps two sets of files for an account: one record per script, and an outbox of saves waiting
 * for upload. A save enters through enqueue, which numbers it and drops the waiting saves it makes
 * obsolete; documentsInQueueOrder and nextUpload choose what to send, replace rewrites an entry,
 * and removeQueued clears entries up to a number. The outbox is read from disk for each operation,
 * and the next sequence number is the one thing held in memory. Public operations take the mutex,
 * directly or through another; the private helpers expect it to be held already where they touch
 * shared state.
 */
#include "cloud/stores/NativeCloudScriptStore.h"

#include "cloud/stores/NativeCloudStoreFiles.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString scriptsFolder = u"Scripts"_s;
const QString outboxFolder = u"Outbox"_s;
const QString jsonExtension = u"json"_s;

std::expected<void, PrivateFileError> writeWhole(const QString& path, const QByteArray& bytes)
{
    return writePrivateFile(path, bytes);
}

} // namespace

NativeCloudScriptStore::NativeCloudScriptStore(QString directory)
    : m_directory(std::move(directory))
{}

QString NativeCloudScriptStore::accountDirectory(const QString& root, const QString& userId)
{
    return root + u"/Cloud/"_s + ScreenplayVersionStore::folderName(userId);
}

QString NativeCloudScriptStore::recordURL(const QString& documentId) const
{
    return m_directory + u'/' + scriptsFolder + u'/' + ScreenplayVersionStore::folderName(documentId) + u".json"_s;
}

// Sequence 42 gives "000000000042-" and then the folder name. Twelve digits is a minimum width, so
// larger numbers come out longer and are not cut. The queue's order comes from the sequence inside
// the entries, not from these names.
QString NativeCloudScriptStore::queueFileName(qint64 sequence, const QString& documentId)
{
    return QString::asprintf("%012lld-", static_cast<long long>(sequence))
        + ScreenplayVersionStore::folderName(documentId) + u".json"_s;
}

// Sequence and document id alone decide the path, so rewriting or deleting an entry needs both
// unchanged.
QString NativeCloudScriptStore::queueURL(const NativeQueuedSave& save) const
{
    return m_directory + u'/' + outboxFolder + u'/' + queueFileName(save.sequence, save.documentId);
}

// --- Records

std::optional<NativeCloudScriptRecord> NativeCloudScriptStore::record(const QString& documentId) const
{
    return lookUpRecord(documentId).record;
}

NativeCloudScriptStore::RecordLookup NativeCloudScriptStore::lookUpRecord(const QString& documentId) const
{
    QMutexLocker lock(&m_mutex);
    const QString path = recordURL(documentId);
    // Existence is tested before reading so that a file which is there but cannot be read or
    // decoded is reported as damaged. The plain record() call gives nothing in both cases.
    if (!QFileInfo::exists(path))
        return {RecordFile::missing, std::nullopt};
    const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(path);
    std::optional<NativeCloudScriptRecord> record = bytes ? NativeCloudScriptRecord::decode(*bytes) : std::nullopt;
    if (!record)
        return {RecordFile::damaged, std::nullopt};
    return {RecordFile::readable, std::move(record)};
}

QList<NativeCloudScriptRecord> NativeCloudScriptStore::records() const
{
    QMutexLocker lock(&m_mutex);
    QList<NativeCloudScriptRecord> result;
    for (const QString& path : NativeCloudStoreFiles::files(m_directory + u'/' + scriptsFolder, jsonExtension)) {
        const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(path);
        if (std::optional<NativeCloudScriptRecord> record =
                bytes ? NativeCloudScriptRecord::decode(*bytes) : std::nullopt)
            result.append(std::move(*record));
    }
    return result;
}

std::expected<void, PrivateFileError> NativeCloudScriptStore::save(const NativeCloudScriptRecord& record)
{
    QMutexLocker lock(&m_mutex);
    return writeWhole(recordURL(record.documentId), record.encoded());
}

void NativeCloudScriptStore::removeRecord(const QString& documentId)
{
    QMutexLocker lock(&m_mutex);
    QFile::remove(recordURL(documentId));
}

// --- Outbox

QList<NativeQueuedSave> NativeCloudScriptStore::readQueue() const
{
    // Takes no lock: the callers hold m_mutex, and locking it again here would deadlock.
    QList<NativeQueuedSave> queue;
    for (const QString& path : NativeCloudStoreFiles::files(m_directory + u'/' + outboxFolder, jsonExtension)) {
        const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(path);
        if (std::optional<NativeQueuedSave> save = bytes ? NativeQueuedSave::decode(*bytes) : std::nullopt)
            queue.append(std::move(*save));
    }
    // Callers rely on this order: takeSequence and nextUpload take last() as the highest number.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const NativeQueuedSave& a, const NativeQueuedSave& b) { return a.sequence < b.sequence; });
    return queue;
}

// The first call reads the outbox: with entries 3 and 7 it returns 8 and remembers 9, and with an
// empty outbox it returns 1. Later calls go by the remembered number, so one is not reused while
// this object lives even if its entry has been removed or its write failed. The caller must hold
// the mutex.
qint64 NativeCloudScriptStore::takeSequence()
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 candidate = 1;
    if (m_nextSequence) {
        candidate = *m_nextSequence;
    } else {
        const QList<NativeQueuedSave> queue = readQueue();
        // At the largest qint64 the number stays put, because adding one would overflow.
        if (!queue.isEmpty())
            candidate = queue.last().sequence < largest ? queue.last().sequence + 1 : largest;
    }
    m_nextSequence = candidate < largest ? candidate + 1 : largest;
    return candidate;
}

std::expected<void, PrivateFileError> NativeCloudScriptStore::write(const NativeQueuedSave& save)
{
    return writeWhole(queueURL(save), save.encoded());
}

std::expected<NativeQueuedSave, PrivateFileError>
NativeCloudScriptStore::enqueue(const QString& documentId, std::optional<qint64> baseRevision,
                                const NativeSealedDocument& sealed, const std::optional<QString>& folderId,
                                const QDateTime& at)
{
    QMutexLocker lock(&m_mutex);
    QList<NativeQueuedSave> superseded = readQueue();
    // What remains is this script's saves that were not yet attempted. Attempted ones are left in
    // the outbox, where nextUpload still returns them first.
    superseded.removeIf([&](const NativeQueuedSave& save) { return save.documentId != documentId || save.attempted; });

    NativeQueuedSave entry;
    entry.sequence = takeSequence();
    entry.documentId = documentId;
    entry.mutationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    entry.baseRevision = baseRevision;
    entry.wrappedDek = sealed.wrappedDek;
    entry.contentCt = sealed.contentCt;
    entry.metaCt = sealed.metaCt;
    entry.folderId = folderId;
    entry.attempted = false;
    // The script keeps its place in the replay order however often it is saved again while it waits.
    entry.queuedAt = at;
    // With waiting saves queued at 10:00 and 10:05 and a new one at 10:20, the new entry is given
    // 10:00.
    for (const NativeQueuedSave& old : std::as_const(superseded)) {
        if (old.queuedAt < entry.queuedAt)
            entry.queuedAt = old.queuedAt;
    }

    // The write comes before the deletions, so a failure leaves the older saves waiting. If the
    // program stops in between, old and new both remain, and nextUpload prefers the newest among
    // unattempted ones.
    if (auto written = write(entry); !written)
        return std::unexpected(written.error());
    for (const NativeQueuedSave& old : std::as_const(superseded)) {
        // The newest entry may share a file with an old one of the same number (a file a relaunch did not
        // count): it was just written, so it stays.
        if (old.sequence != entry.sequence)
            QFile::remove(queueURL(old));
    }
    return entry;
}

// Overwrites when sequence and document id match an existing entry; changing either creates a
// second file beside the old one.
std::expected<void, PrivateFileError> NativeCloudScriptStore::replace(const NativeQueuedSave& save)
{
    QMutexLocker lock(&m_mutex);
    return write(save);
}

QList<NativeQueuedSave> NativeCloudScriptStore::allQueued() const
{
    QMutexLocker lock(&m_mutex);
    return readQueue();
}

QList<NativeQueuedSave> NativeCloudScriptStore::queued(const QString& documentId) const
{
    // The lock is taken and released inside allQueued, so this method must not hold it as well.
    QList<NativeQueuedSave> queue = allQueued();
    queue.removeIf([&](const NativeQueuedSave& save) { return save.documentId != documentId; });
    return queue;
}

// Finds each script's earliest entry, then sorts the scripts by it. If A has (10:00, 5), B has
// (10:00, 3) and C has (09:00, 8), the order is C, B, A: time decides first and the sequence
// breaks the tie.
QStringList NativeCloudScriptStore::documentsInQueueOrder() const
{
    struct Earliest {
        QString documentId;
        QDateTime queuedAt;
        qint64 sequence;
    };
    const auto earlier = [](const Earliest& a, const Earliest& b) {
        if (a.queuedAt != b.queuedAt)
            return a.queuedAt < b.queuedAt;
        return a.sequence < b.sequence;
    };
    QList<Earliest> scripts;
    for (const NativeQueuedSave& save : allQueued()) {
        const Earliest candidate{save.documentId, save.queuedAt, save.sequence};
        auto kept = std::find_if(scripts.begin(), scripts.end(),
                                 [&](const Earliest& e) { return e.documentId == save.documentId; });
        if (kept == scripts.end())
            scripts.append(candidate);
        else if (earlier(candidate, *kept))
            *kept = candidate;
    }
    std::stable_sort(scripts.begin(), scripts.end(), earlier);
    QStringList order;
    order.reserve(scripts.size());
    for (const Earliest& script : std::as_const(scripts))
        order.append(script.documentId);
    return order;
}

// With sequence 4 attempted and 6 waiting, 4 is returned; with neither attempted, 6 is.
std::optional<NativeQueuedSave> NativeCloudScriptStore::nextUpload(const QString& documentId) const
{
    const QList<NativeQueuedSave> queue = queued(documentId);
    for (const NativeQueuedSave& save : queue) {
        if (save.attempted)
            return save;
    }
    if (queue.isEmpty())
        return std::nullopt;
    return queue.last();
}

void NativeCloudScriptStore::removeQueued(const QString& documentId, qint64 through)
{
    QMutexLocker lock(&m_mutex);
    for (const NativeQueuedSave& save : readQueue()) {
        // The bound spares saves queued later: with entries 4, 6 and 9 and `through` at 6, entry 9
        // stays.
        if (save.documentId == documentId && save.sequence <= through)
            QFile::remove(queueURL(save));
    }
}
