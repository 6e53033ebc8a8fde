#pragma once

#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeQueuedSave.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

struct NativeSealedDocument;

// The records and the outbox of one account's private cloud scripts, in the account's folder under
// "Cloud": "Scripts/<folder name of the id>.json" and "Outbox/<sequence, 12 digits>-<folder name>.json".
//
// Every operation is synchronous and goes to the disk (no cache); operations of one store object never
// overlap, whichever thread calls them (callers block), so an enqueue is atomic against every other
// operation. Files are written whole (0600, folders 0700). A file that cannot be read or lacks a required
// member counts as absent and is skipped; the store never deletes it.
class NativeCloudScriptStore {
public:
    // Touches nothing on disk.
    explicit NativeCloudScriptStore(QString directory);

    NativeCloudScriptStore(const NativeCloudScriptStore&) = delete;
    NativeCloudScriptStore& operator=(const NativeCloudScriptStore&) = delete;

    // The account folder of `userId` under the application's data folder `root`: root/Cloud/<folder name>.
    static QString accountDirectory(const QString& root, const QString& userId);

    const QString& directory() const { return m_directory; }

    // --- Records

    std::optional<NativeCloudScriptRecord> record(const QString& documentId) const;

    // What lies at a script's record file. A damaged file is not the same as none: a caller about to drop
    // a script's waiting saves because it has no record must not do so on a file it merely could not read.
    enum class RecordFile {
        missing,
        damaged,
        readable
    };
    struct RecordLookup {
        RecordFile file = RecordFile::missing;
        std::optional<NativeCloudScriptRecord> record; // only when readable
    };
    RecordLookup lookUpRecord(const QString& documentId) const;

    // Every readable record, in the order the folder lists them.
    QList<NativeCloudScriptRecord> records() const;
    // Replaces the script's record; the old file stays whole when writing fails.
    std::expected<void, PrivateFileError> save(const NativeCloudScriptRecord& record);
    // Ignores every failure, a missing file included.
    void removeRecord(const QString& documentId);

    // --- Outbox

    // Queues a save and drops the script's older unattempted saves once the new one is on disk; the new
    // entry keeps the earliest queuedAt of those it supersedes. Nothing is deleted when the write fails.
    std::expected<NativeQueuedSave, PrivateFileError>
    enqueue(const QString& documentId, std::optional<qint64> baseRevision, const NativeSealedDocument& sealed,
            const std::optional<QString>& folderId, const QDateTime& at);
    // Writes the entry over the file of its sequence and script (or creates it).
    std::expected<void, PrivateFileError> replace(const NativeQueuedSave& save);
    // The script's entries in ascending sequence.
    QList<NativeQueuedSave> queued(const QString& documentId) const;
    // Every readable entry in ascending sequence.
    QList<NativeQueuedSave> allQueued() const;
    // The scripts with entries, each once, ordered by their earliest (queuedAt, sequence).
    QStringList documentsInQueueOrder() const;
    // The script's first attempted entry, else its newest; nothing when it has none.
    std::optional<NativeQueuedSave> nextUpload(const QString& documentId) const;
    // Deletes the script's entries whose sequence is at most `through`; failures are ignored.
    void removeQueued(const QString& documentId, qint64 through);

    // Where an entry lives: Outbox/%012d-<folder name>.json.
    static QString queueFileName(qint64 sequence, const QString& documentId);

private:
    QList<NativeQueuedSave> readQueue() const;
    qint64 takeSequence();
    std::expected<void, PrivateFileError> write(const NativeQueuedSave& save);
    QString queueURL(const NativeQueuedSave& save) const;
    QString recordURL(const QString& documentId) const;

    const QString m_directory;
    mutable QMutex m_mutex;
    std::optional<qint64> m_nextSequence;
};
