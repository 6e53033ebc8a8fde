/*
 * Keeps each document's record as one JSON file and its outbox as a folder with one JSON file per
 * batch. The public methods copy their arguments into a job, and onDisk queues that job on a
 * serial executor, where Files does the blocking work; one job at a time is what lets it list,
 * compare and write without a lock. The helpers at the top turn records and entries into JSON and
 * back, and reject bytes that lack a required field. A single load reports such bytes as
 * unavailable, whereas the listings pass over them.
 */
#include "support/FolderSharedStore.h"

#include "support/DurableFiles.h"
#include "support/SharedOutboxOrder.h"

#include "platform/Async.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/SerialExecutor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using Error = NativeSharedStoreError;
template <typename T>
using Result = std::expected<T, Error>;

template <typename T>
Result<T> unavailable()
{
    return std::unexpected(Error::unavailable());
}

// Reads a whole number out of a JSON number, which arrives as a double: 12.0 gives 12, while 12.5,
// a string or a missing key gives nothing.
std::optional<qint64> whole(const JSONObject& object, const QString& key)
{
    // as() hands back a pointer, so the value is kept in a local for as long as that pointer is
    // read.
    const JSONValue value = object.value(key);
    const auto* number = value.as<double>();
    if (!number || *number != double(qint64(*number)))
        return std::nullopt;
    return qint64(*number);
}

// A value of another type counts as absent: the number 1 is not taken for true.
std::optional<bool> flag(const JSONObject& object, const QString& key)
{
    const JSONValue value = object.value(key);
    const auto* found = value.as<bool>();
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<QString> text(const JSONObject& object, const QString& key)
{
    const JSONValue value = object.value(key);
    const auto* found = value.as<QString>();
    return found ? std::optional(*found) : std::nullopt;
}

// Bytes that do not parse and JSON that is not an object, such as a bare array, both give nothing.
std::optional<JSONObject> object(const QByteArray& bytes)
{
    auto read = JsonReader::read(bytes);
    if (!read)
        return std::nullopt;
    const auto* found = read->as<JSONObject>();
    return found ? std::optional(*found) : std::nullopt;
}

QByteArray compact(const JSONObject& object)
{
    return JsonWriter::write(object, JsonFormat::canonical()).value_or(QByteArray());
}

QByteArray entryBytes(const NativeSharedOutboxEntry& entry)
{
    JSONObject object{{u"documentId"_qs, entry.documentId}, {u"batchId"_qs, entry.batchId},
                      {u"generation"_qs, entry.generation}, {u"ct"_qs, entry.ct},
                      {u"queuedAt"_qs, entry.queuedAt},     {u"attempted"_qs, entry.attempted}};
    // Written only when true. readEntry takes a missing key as false, so both states survive the
    // round trip.
    if (entry.unopenable)
        object.insert(u"unopenable"_qs, true);
    return compact(object);
}

std::optional<NativeSharedOutboxEntry> readEntry(const QByteArray& bytes)
{
    const auto object = ::object(bytes);
    if (!object)
        return std::nullopt;
    NativeSharedOutboxEntry entry;
    const auto documentId = text(*object, u"documentId"_qs);
    const auto batchId = text(*object, u"batchId"_qs);
    const auto ct = text(*object, u"ct"_qs);
    const auto generation = whole(*object, u"generation"_qs);
    const auto queuedAt = whole(*object, u"queuedAt"_qs);
    const auto attempted = flag(*object, u"attempted"_qs);
    // All six fields are required, and a single missing or mistyped one rejects the entry. Only
    // unopenable has a default.
    if (!documentId || !batchId || !ct || !generation || !queuedAt || !attempted)
        return std::nullopt;
    return NativeSharedOutboxEntry{*documentId, *batchId, *generation, *ct, *queuedAt, *attempted,
                                   flag(*object, u"unopenable"_qs).value_or(false)};
}

QByteArray recordBytes(const NativeSharedLocalRecord& record)
{
    JSONArray refused;
    for (const qint64 seq : record.refusedSeqs)
        refused.append(seq);
    JSONObject object{{u"documentId"_qs, record.documentId}, {u"generation"_qs, record.generation},
                      {u"lastSeq"_qs, record.lastSeq},       {u"revisionSeen"_qs, record.revisionSeen},
                      {u"refusedSeqs"_qs, refused},          {u"snapshotCt"_qs, record.snapshotCt},
                      {u"savedAt"_qs, record.savedAt}};
    // A record without attribution gets no key at all, which readAttribution turns back into
    // nothing. An attribution with empty lists is still written and so stays distinct from none.
    if (record.attribution) {
        JSONArray evidence;
        for (const auto& item : record.attribution->evidence)
            evidence.append(JSONObject{{u"actor"_qs, item.actor},
                                       {u"authorId"_qs, item.authorId},
                                       {u"snapshot"_qs, item.snapshot}});
        JSONArray heads;
        for (const auto& head : record.attribution->seenHeads)
            heads.append(head);
        object.insert(u"attribution"_qs, JSONObject{{u"evidence"_qs, evidence}, {u"seenHeads"_qs, heads}});
    }
    return compact(object);
}

// Strict about evidence and lenient about heads: one evidence item without its actor, author or
// flag discards the whole attribution, while a head that is not a string is just skipped. A
// missing list reads as empty.
std::optional<NativeAttributionRecord> readAttribution(const JSONValue& value)
{
    const auto* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    NativeAttributionRecord attribution;
    const JSONValue evidence = object->value(u"evidence"_qs);
    for (const auto& item : evidence.as<JSONArray>() ? *evidence.as<JSONArray>() : JSONArray()) {
        const auto* fields = item.as<JSONObject>();
        if (!fields)
            return std::nullopt;
        const auto actor = text(*fields, u"actor"_qs);
        const auto author = text(*fields, u"authorId"_qs);
        const auto snapshot = flag(*fields, u"snapshot"_qs);
        if (!actor || !author || !snapshot)
            return std::nullopt;
        attribution.evidence.append({*actor, *author, *snapshot});
    }
    const JSONValue seenHeads = object->value(u"seenHeads"_qs);
    if (const auto* heads = seenHeads.as<JSONArray>())
        for (const auto& head : *heads)
            if (const auto* hash = head.as<QString>())
                attribution.seenHeads.append(*hash);
    return attribution;
}

std::optional<NativeSharedLocalRecord> readRecord(const QByteArray& bytes)
{
    const auto object = ::object(bytes);
    if (!object)
        return std::nullopt;
    const auto documentId = text(*object, u"documentId"_qs);
    const auto snapshotCt = text(*object, u"snapshotCt"_qs);
    const auto generation = whole(*object, u"generation"_qs);
    const auto lastSeq = whole(*object, u"lastSeq"_qs);
    const auto savedAt = whole(*object, u"savedAt"_qs);
    // These five fields make a record usable. The ones read below fall back to a default instead
    // of failing the load.
    if (!documentId || !snapshotCt || !generation || !lastSeq || !savedAt)
        return std::nullopt;
    NativeSharedLocalRecord record;
    record.documentId = *documentId;
    record.snapshotCt = *snapshotCt;
    record.generation = *generation;
    record.lastSeq = *lastSeq;
    record.savedAt = *savedAt;
    // A record without this field reads as -1, which keeps it apart from a stored revision of 0.
    record.revisionSeen = whole(*object, u"revisionSeen"_qs).value_or(-1);
    const JSONValue refusedSeqs = object->value(u"refusedSeqs"_qs);
    if (const auto* refused = refusedSeqs.as<JSONArray>())
        for (const auto& seq : *refused)
            if (const auto* number = seq.as<double>(); number && *number == double(qint64(*number)))
                record.refusedSeqs.append(qint64(*number));
    record.attribution = readAttribution(object->value(u"attribution"_qs));
    return record;
}

} // namespace

// The blocking half: runs only on the store's executor.
struct FolderSharedStore::Files {
    QString root;

    QString recordPath(const QString& documentId) const
    {
        return root + u"/Records/"_qs + fileName(documentId) + u".json"_qs;
    }
    QString outboxFolder(const QString& documentId) const { return root + u"/Outbox/"_qs + fileName(documentId); }
    // The queue time leads the name and a negative one counts as 0: batch "b1" queued at 1700
    // gives "1700-b1.json", and queued at -5 gives "0-b1.json".
    static QString entryName(const NativeSharedOutboxEntry& entry)
    {
        return QString::number(qMax<qint64>(0, entry.queuedAt)) + u'-' + fileName(entry.batchId) + u".json"_qs;
    }

    Result<std::optional<NativeSharedLocalRecord>> load(const QString& documentId) const
    {
        const QString path = recordPath(documentId);
        // No file is a normal answer, success with no record. A file that exists but cannot be
        // read or parsed is a failure, so damage is not mistaken for a document never stored.
        if (!QFileInfo::exists(path))
            return std::optional<NativeSharedLocalRecord>();
        const auto bytes = DurableFiles::read(path);
        if (!bytes)
            return unavailable<std::optional<NativeSharedLocalRecord>>();
        auto record = readRecord(*bytes);
        // The id inside must match the one asked for, since the file name alone does not prove
        // whose record it is.
        if (!record || record->documentId != documentId)
            return unavailable<std::optional<NativeSharedLocalRecord>>();
        return record;
    }

    Result<void> save(const NativeSharedLocalRecord& record) const
    {
        if (!DurableFiles::write(recordPath(record.documentId), recordBytes(record)))
            return unavailable<void>();
        return {};
    }

    // Every readable entry of a script with the file it lies in.
    QList<std::pair<QString, NativeSharedOutboxEntry>> listed(const QString& documentId) const
    {
        QList<std::pair<QString, NativeSharedOutboxEntry>> found;
        const QString folder = outboxFolder(documentId);
        for (const auto& name : DurableFiles::jsonFiles(folder)) {
            const auto bytes = DurableFiles::read(folder + u'/' + name);
            // A file that cannot be read or parsed, or that names another document, is left out
            // without an error, so one bad file does not hide the other entries.
            if (!bytes)
                continue;
            if (auto entry = readEntry(*bytes); entry && entry->documentId == documentId)
                found.append({folder + u'/' + name, *entry});
        }
        return found;
    }

    Result<void> enqueue(const NativeSharedOutboxEntry& entry) const
    {
        // Looks for the batch by its id, not its file name, because the same batch queued at
        // another time would get another name. The same ct again is a success that writes nothing,
        // so a repeated enqueue does no harm; a different ct under the same id is a conflict, and
        // the stored entry stays.
        for (const auto& [path, stored] : listed(entry.documentId)) {
            if (stored.batchId != entry.batchId)
                continue;
            if (stored.ct == entry.ct)
                return {};
            return std::unexpected(Error::batchConflict(entry.batchId));
        }
        const QString target = outboxFolder(entry.documentId) + u'/' + entryName(entry);
        // A file can lie at the target although the loop above found no such batch, for example
        // when its content is unreadable. It is not overwritten; the call fails instead.
        if (QFileInfo::exists(target) || !DurableFiles::write(target, entryBytes(entry)))
            return unavailable<void>();
        return {};
    }

    QList<NativeSharedOutboxEntry> outbox(const QString& documentId) const
    {
        QList<NativeSharedOutboxEntry> entries;
        for (const auto& [path, entry] : listed(documentId))
            entries.append(entry);
        // The order comes from the sort alone, not from the order in which the files were listed.
        sortOutbox(entries);
        return entries;
    }

    QStringList scriptFolders() const
    {
        return QDir(root + u"/Outbox"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    }

    QList<NativeSharedOutboxEntry> allOutbox() const
    {
        QList<NativeSharedOutboxEntry> entries;
        // A hashed folder name cannot be turned back into an id, so the id comes from each entry
        // and is hashed again to check that the entry lies in the right folder.
        for (const auto& name : scriptFolders()) {
            const QString folder = root + u"/Outbox/"_qs + name;
            for (const auto& file : DurableFiles::jsonFiles(folder))
                if (const auto bytes = DurableFiles::read(folder + u'/' + file))
                    if (auto entry = readEntry(*bytes); entry && fileName(entry->documentId) == name)
                        entries.append(*entry);
        }
        sortOutbox(entries);
        return entries;
    }

    Result<void> change(const QString& documentId, const QString& batchId,
                        const std::function<void(NativeSharedOutboxEntry&)>& edit) const
    {
        // The pair is copied, so the edit works on its own entry and nothing changes on disk until
        // the write.
        for (auto [path, stored] : listed(documentId)) {
            if (stored.batchId != batchId)
                continue;
            edit(stored);
            // Writes back to the path the entry was found at. A name built again from an edited
            // queuedAt could differ and leave two files for one batch.
            if (!DurableFiles::write(path, entryBytes(stored)))
                return unavailable<void>();
            return {};
        }
        // An unknown batch is a success with nothing changed, so marking an entry that has since
        // been removed is no error.
        return {};
    }

    Result<void> remove(const QString& documentId, const QString& batchId) const
    {
        // Removing a batch that is not listed succeeds too; only a failed deletion is reported.
        for (const auto& [path, stored] : listed(documentId))
            if (stored.batchId == batchId)
                return DurableFiles::remove(path) ? Result<void>() : unavailable<void>();
        return {};
    }

    Result<void> purge(const QString& documentId) const
    {
        const QString record = recordPath(documentId);
        // The record goes first, and if that fails the outbox folder is left alone. A failure
        // after it can leave the outbox without its record, and held() then still names the
        // document through its entries.
        if (!DurableFiles::remove(record) || !DurableFiles::removeFolder(outboxFolder(documentId)))
            return unavailable<void>();
        return {};
    }

    QStringList held() const
    {
        QStringList ids;
        for (const auto& name : DurableFiles::jsonFiles(root + u"/Records"_qs))
            if (const auto bytes = DurableFiles::read(root + u"/Records/"_qs + name))
                if (const auto record = readRecord(*bytes))
                    ids.append(record->documentId);
        // Adds documents that have only queued batches. With records for a and c and entries for b
        // and c, the result is a, b, c.
        for (const auto& entry : allOutbox())
            if (!ids.contains(entry.documentId))
                ids.append(entry.documentId);
        ids.sort();
        return ids;
    }
};

FolderSharedStore::FolderSharedStore(QString folder)
    : m_folder(std::move(folder))
    , m_files(std::make_unique<Files>(Files{m_folder}))
    , m_executor(std::make_unique<SerialExecutor>(u"folder shared store"_qs))
{
}

// The executor drains before the files it works on go.
FolderSharedStore::~FolderSharedStore()
{
    m_executor.reset();
}

// The result is used as a file or folder name. "doc-1" stays as it is, while "a/b" or an empty id
// becomes 64 hex digits, so no separator from an id reaches the path.
QString FolderSharedStore::fileName(const QString& id)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_-]{1,96}$"_qs);
    if (plain.match(id).hasMatch())
        return id;
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}

template <typename F>
auto FolderSharedStore::onDisk(F job) -> QCoro::Task<std::invoke_result_t<F&, Files&>>
{
    // The job runs later on the executor's thread, so it is moved into the closure. Files is held
    // by raw pointer, which stays valid because the destructor ends the executor before m_files
    // goes.
    auto bound = [files = m_files.get(), job = std::move(job)]() mutable { return job(*files); };
    auto task = runOn(*m_executor, std::move(bound));
    co_return co_await task;
}

NativeSharedLocalStore::Task<std::optional<NativeSharedLocalRecord>> FolderSharedStore::load(QString documentId)
{
    // The id is captured by value, as this function has returned long before the job may run. The
    // other methods capture the same way.
    return onDisk([documentId](Files& files) { return files.load(documentId); });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::save(NativeSharedLocalRecord record)
{
    return onDisk([record](Files& files) { return files.save(record); });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::enqueue(NativeSharedOutboxEntry entry)
{
    return onDisk([entry](Files& files) { return files.enqueue(entry); });
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> FolderSharedStore::outbox(QString documentId)
{
    // Files returns a plain list here, and the Result around it gives the task its expected type.
    // Unreadable files therefore make the list shorter and never make the call fail.
    return onDisk([documentId](Files& files) { return Result<QList<NativeSharedOutboxEntry>>(files.outbox(documentId)); });
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> FolderSharedStore::allOutbox()
{
    return onDisk([](Files& files) { return Result<QList<NativeSharedOutboxEntry>>(files.allOutbox()); });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::update(NativeSharedOutboxEntry entry)
{
    return onDisk([entry](Files& files) {
        // Replaces every field of the stored entry but keeps its file, so the time in the file
        // name stays that of the first enqueue.
        return files.change(entry.documentId, entry.batchId, [&](NativeSharedOutboxEntry& stored) { stored = entry; });
    });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::markAttempted(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](Files& files) {
        // Sets the one flag on the entry as it is on disk when the job runs, so changes from jobs
        // queued earlier are kept.
        return files.change(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.attempted = true; });
    });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::markUnopenable(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](Files& files) {
        return files.change(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.unopenable = true; });
    });
}

NativeSharedLocalStore::Task<void> FolderSharedStore::remove(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](Files& files) { return files.remove(documentId, batchId); });
}

// Keys are not kept by this store.
NativeSharedLocalStore::Task<void> FolderSharedStore::forgetKeysBefore(QString, qint64)
{
    co_return Result<void>();
}

NativeSharedLocalStore::Task<void> FolderSharedStore::purge(QString documentId)
{
    return onDisk([documentId](Files& files) { return files.purge(documentId); });
}

bool FolderSharedStore::mayHold(const QString& documentId) const
{
    // Looks at the disk on the caller's thread, without waiting for queued jobs, so a save still
    // in the queue may not show yet. Existence is enough: a damaged record or an outbox folder
    // with no entries left also gives true.
    return QFileInfo::exists(m_files->recordPath(documentId)) || QFileInfo::exists(m_files->outboxFolder(documentId));
}

NativeSharedLocalStore::Task<QStringList> FolderSharedStore::heldDocumentIds()
{
    // Ids come from the content of the files, so a document whose files are all unreadable is
    // absent here although mayHold says true for it.
    return onDisk([](Files& files) { return Result<QStringList>(files.held()); });
}
