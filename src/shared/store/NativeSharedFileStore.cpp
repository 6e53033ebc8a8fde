/*
 * Stores one user's shared documents, queued batches, sealed keys, invite seals, identity and
 * known member keys as private files under one folder. Each public coroutine hands a job to
 * onDisk, which runs it against Files on the folder's executor, so stores of the same folder in
 * this process take turns and a read-modify-write is one step. File names are built from ids only
 * to find things; the ids inside the decoded contents decide what a file belongs to. Whole files
 * are replaced atomically and their folder flushed, while record steps are appended to a file
 * beside the record.
 */
#include "shared/store/NativeSharedFileStore.h"

#include "platform/Async.h"
#include "platform/IdFileName.h"
#include "platform/JsonReader.h"
#include "platform/PrivateFiles.h"
#include "platform/SerialExecutor.h"
#include "shared/store/NativeSharedInviteSeal.h"
#include "shared/store/NativeSharedStoreCoding.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Coding = NativeSharedStoreCoding;

namespace {

using Error = NativeSharedStoreError;
template<typename T> using Result = std::expected<T, Error>;

// The one answer for disk trouble; callers do not learn which call failed.
const std::unexpected<Error> fileStoreUnavailable{Error::unavailable()};

// What reading a whole file found: its bytes, nothing there (ENOENT), or a real failure.
struct Read {
    enum class Kind {
        bytes,
        missing,
        failed
    };
    // Failure is the default, so a bare Read{} reports an error and cannot pass for an empty file.
    Kind kind = Kind::failed;
    QByteArray bytes;
};

Read readFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? Read::Kind::missing : Read::Kind::failed, {}};
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived; it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            // Bytes read so far are dropped: a caller gets the whole file or a failure, never a
            // part.
            return {};
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return {Read::Kind::bytes, std::move(bytes)};
}

// The rename of an atomic write lives in its folder's entry: flushed too, so a finished write outlives
// a power cut as well as a killed process.
void syncFolder(const QString& folder)
{
    // Best effort: a folder that cannot be opened or flushed does not turn the finished write into
    // a failure.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

Result<void> writeFile(const QString& path, const QByteArray& bytes)
{
    // Empty bytes are refused before the disk is touched, so an existing file is not replaced by a
    // blank one.
    if (bytes.isEmpty() || !writePrivateFile(path, bytes))
        return fileStoreUnavailable;
    syncFolder(QFileInfo(path).path());
    return {};
}

struct Entry {
    QString name;
    bool isFolder = false;
};

// A folder's entries in the order the system lists them, hidden ones included; a missing folder has none.
Result<QList<Entry>> listFolder(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        // Folders are made on first use, so a missing one means nothing is stored yet. Any other
        // error must stay an error, or stored data would look absent.
        if (errno == ENOENT)
            return QList<Entry>();
        return fileStoreUnavailable;
    }
    QList<Entry> entries;
    bool failed = false;
    for (;;) {
        errno = 0; // readdir tells its end from a failure only by errno
        const dirent* item = ::readdir(dir);
        if (!item) {
            failed = errno != 0;
            break;
        }
        const QString name = QFile::decodeName(item->d_name);
        if (name == u"." || name == u"..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        // Some file systems do not give the kind, and a link gives only its own. stat follows the
        // link, so a link to a folder counts as a folder.
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            struct stat info {};
            if (::stat(QFile::encodeName(folder + u'/' + name).constData(), &info) != 0)
                continue; // its kind cannot be read: left out
            isFolder = S_ISDIR(info.st_mode);
        }
        entries.append({name, isFolder});
    }
    ::closedir(dir);
    // A listing cut short is not returned, as callers would take the names left out for missing
    // files.
    if (failed)
        return fileStoreUnavailable;
    return entries;
}

bool isJson(const QString& name)
{
    // The dot must not come first, so ".json" does not count. Only the last suffix matters:
    // "a.json" passes, while a record set aside as "a.json.unusable-17" does not and stays out of
    // every listing made through jsonFiles.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && QStringView(name).sliced(dot + 1) == u"json";
}

QString stem(const QString& name)
{
    // Needs a name with a dot, which names from jsonFiles have: "7.json" gives "7".
    return name.first(name.lastIndexOf(u'.'));
}

Result<QStringList> jsonFiles(const QString& folder)
{
    auto entries = listFolder(folder);
    if (!entries)
        return fileStoreUnavailable;
    QStringList names;
    for (const Entry& entry : *entries)
        if (isJson(entry.name))
            names.append(entry.name);
    return names;
}

Result<QStringList> subfolders(const QString& folder)
{
    auto entries = listFolder(folder);
    if (!entries)
        return fileStoreUnavailable;
    QStringList names;
    for (const Entry& entry : *entries)
        if (entry.isFolder)
            names.append(entry.name);
    return names;
}

// Whether a removal is flushed to the folder before it returns. With left, the name may come back
// after a power cut.
enum class FolderFlush {
    flushed,
    left
};

// Removes a file, a link or a whole folder. A path that is already gone is a success, so an
// interrupted clean-up can be run again.
Result<void> removeItem(const QString& path, FolderFlush flush = FolderFlush::flushed)
{
    const QFileInfo info(path);
    // exists follows links and is false for a dangling one, so links are asked about separately;
    // otherwise such a link would be left behind.
    if (!info.exists() && !info.isSymLink())
        return {};
    // For a link to a folder only the link goes; the folder it points to keeps its contents.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        return fileStoreUnavailable;
    if (flush == FolderFlush::flushed)
        syncFolder(info.path());
    return {};
}

bool fileStoreByCodePoints(const QString& a, const QString& b)
{
    // UTF-8 bytes sort in code point order, UTF-16 units do not: U+10000 starts with the unit D800
    // and would come before U+FFFD, while its UTF-8 form starts with F0 and comes after EF.
    return a.toUtf8() < b.toUtf8();
}

void sortOutbox(QList<NativeSharedOutboxEntry>& entries)
{
    // Oldest first, with the batch id breaking ties, so the order does not depend on how the
    // system lists the files.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.queuedAt != b.queuedAt)
            return a.queuedAt < b.queuedAt;
        return fileStoreByCodePoints(a.batchId, b.batchId);
    });
}

// The part of an outbox file name after its first "-", which carries the batch.
bool carriesBatch(const QString& name, const QString& suffix)
{
    // Only the first dash separates, so the batch part may hold dashes itself: "1700-a-b.json"
    // carries "a-b.json". A name without a dash carries no batch.
    const qsizetype dash = name.indexOf(u'-');
    return dash >= 0 && QStringView(name).sliced(dash + 1) == suffix;
}

// An entry together with the file it was found in, so that a change goes back to that same file
// whatever its name is.
struct Located {
    QString path;
    NativeSharedOutboxEntry entry;
};

// Guards the table of executors in executorFor, which stores on different threads may reach at
// once.
QMutex queuesLock;

// Folders that are the same once symbolic links are resolved share one executor. Held weakly: while
// any store of a folder lives there is exactly one, and a folder nobody uses keeps no thread.
std::shared_ptr<SerialExecutor> executorFor(const QString& directory)
{
    static QHash<QString, std::weak_ptr<SerialExecutor>> queues;
    // The folder may not exist yet: resolve the part that does and keep the rest as written.
    QString existing = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    QString rest;
    // Climbs until something exists. With /link pointing to /real and neither a nor b made yet,
    // /link/a/b climbs to /link and keeps "a/b", which gives the key /real/a/b. The key stays the
    // same once the folders are made.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        // The root is its own parent; without this stop the loop would not end when nothing
        // exists.
        if (parent == existing)
            break;
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
        existing = parent;
    }
    // Empty when the path cannot be resolved; the path as written then serves as the key.
    QString key = QFileInfo(existing).canonicalFilePath();
    if (key.isEmpty())
        key = existing;
    if (!rest.isEmpty())
        key = QDir::cleanPath(key + u'/' + rest);

    QMutexLocker locker(&queuesLock);
    // Looked up and made under one lock, so two stores opened at the same moment cannot each make
    // an executor. An expired entry fails to lock and is replaced below.
    if (auto held = queues.value(key).lock())
        return held;
    auto made = std::make_shared<SerialExecutor>(u"shared store"_qs);
    queues.insert(key, made);
    return made;
}

} // namespace

// The blocking half: runs only on the folder's executor.
struct NativeSharedFileStore::Files {
    // The only state. Files holds no cache, so each operation sees what is on disk.
    QString root;

    static QString name(const QString& id) { return idFileName(id); }
    QString recordPath(const QString& documentId) const
    {
        return root + u"/Records/"_qs + name(documentId) + u".json"_qs;
    }
    QString stepsPath(const QString& documentId) const
    {
        return root + u"/Records/"_qs + name(documentId) + u".steps"_qs;
    }
    QString outboxFolder(const QString& documentId) const { return root + u"/Outbox/"_qs + name(documentId); }
    QString keysFolder(const QString& documentId) const { return root + u"/Keys/"_qs + name(documentId); }
    QString sealsPath(const QString& documentId) const
    {
        return root + u"/InviteSeals/"_qs + name(documentId) + u".json"_qs;
    }
    QString identityPath() const { return root + u"/Identity.json"_qs; }
    QString knownKeysPath() const { return root + u"/KnownKeys.json"_qs; }

    static QString entryName(const NativeSharedOutboxEntry& entry)
    {
        // A queuedAt of 1700 gives "1700-" and the batch part. Negative times become 0, because a
        // minus sign would be the first dash and carriesBatch would split the name in the wrong
        // place.
        return QString::number(qMax<qint64>(0, entry.queuedAt)) + u'-' + name(entry.batchId) + u".json"_qs;
    }

    Result<std::optional<NativeSharedLocalRecord>> load(const QString& documentId) const
    {
        const Read read = readFile(recordPath(documentId));
        // No file means the document was never saved here, which is a success without a record; a
        // file that cannot be read is an error.
        if (read.kind == Read::Kind::missing)
            return std::optional<NativeSharedLocalRecord>();
        if (read.kind == Read::Kind::failed)
            return fileStoreUnavailable;
        auto record = Coding::readRecord(read.bytes);
        // Left where it is: whoever opens the script sets it aside and tells the writer (a reader that only
        // looks, such as the library, must not move the writer's bytes without a word).
        if (!record || record->documentId != documentId)
            return std::unexpected(NativeSharedStoreError::unreadable());
        return record;
    }

    QString asidePrefix(const QString& documentId) const { return name(documentId) + u".json.unusable-"_qs; }

    // Renamed beside under the time it was set aside, never over an earlier one; private like every file here.
    Result<void> setAside(const QString& documentId) const
    {
        const QString from = recordPath(documentId);
        const QByteArray source = QFile::encodeName(from);
        struct stat info {};
        // lstat looks at the link itself, so a record that is a link is moved as a link. With no
        // record there is nothing to set aside, and that is a success.
        if (::lstat(source.constData(), &info) != 0)
            return errno == ENOENT ? Result<void>() : fileStoreUnavailable;
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The first try uses the bare time, as in "unusable-1700"; if that name is taken, the
            // next are "unusable-1700-1", "unusable-1700-2" and so on, up to 100 tries.
            const QString to = root + u"/Records/"_qs + asidePrefix(documentId) + stamp
                + (attempt == 0 ? QString() : u'-' + QString::number(attempt));
            const QByteArray target = QFile::encodeName(to);
            // A hard link never replaces an earlier copy; where the file system has none, a rename does,
            // once the name is seen free (only this store's executor writes here).
            if (::link(source.constData(), target.constData()) == 0) {
                // Until this succeeds both names point to the same file, so a crash between the
                // two calls loses nothing.
                if (::unlink(source.constData()) != 0)
                    return fileStoreUnavailable;
            } else if (errno == EEXIST) {
                continue;
            } else {
                struct stat taken {};
                if (::lstat(target.constData(), &taken) == 0)
                    continue;
                if (::rename(source.constData(), target.constData()) != 0)
                    return fileStoreUnavailable;
            }
            // chmod follows links, so it is used only where the record itself was a regular file.
            if (S_ISREG(info.st_mode))
                ::chmod(target.constData(), S_IRUSR | S_IWUSR);
            // Steps are read only after their record.
            (void)removeItem(stepsPath(documentId));
            syncFolder(root + u"/Records"_qs);
            return {};
        }
        return fileStoreUnavailable;
    }

    Result<void> save(const NativeSharedLocalRecord& record) const
    {
        // The record must be written first: if that fails, the old record and its steps are still
        // there and still belong together.
        if (auto written = writeFile(recordPath(record.documentId), Coding::write(record)); !written)
            return written;
        // The record holds everything its steps did; steps left behind name the record before and are
        // passed over.
        (void)removeItem(stepsPath(record.documentId));
        return {};
    }

    // Appended and flushed, so that a save costs what changed. A write the disk refuses is taken back
    // where it can be; a step cut short by a crash ends what is read.
    Result<void> appendStep(const NativeSharedRecordStep& step) const
    {
        const QByteArray line = Coding::write(step);
        if (line.isEmpty())
            return fileStoreUnavailable;
        const QString path = stepsPath(step.documentId);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return fileStoreUnavailable;
        struct stat before {};
        // The size before the write is what a failed append is cut back to. If it cannot be read,
        // the append still goes on but nothing is cut.
        const bool measured = ::fstat(fd, &before) == 0;
        qsizetype done = 0;
        while (done < line.size()) {
            const ssize_t wrote = ::write(fd, line.constData() + done, size_t(line.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            // write may take only part of the bytes; the loop goes on from where it stopped.
            done += wrote;
        }
        const bool whole = done == line.size() && ::fdatasync(fd) == 0;
        // With 300 bytes in the file and 50 of 120 new ones written, the file goes back to 300.
        // Without that, the next step would be appended to a broken line.
        if (!whole && measured)
            (void)::ftruncate(fd, before.st_size);
        ::close(fd);
        if (!whole)
            return fileStoreUnavailable;
        // An empty file was most likely just created, so its name needs flushing as well; later
        // appends change only the contents.
        if (measured && before.st_size == 0)
            syncFolder(root + u"/Records"_qs);
        return {};
    }

    Result<QList<NativeSharedRecordStep>> steps(const QString& documentId) const
    {
        const Read read = readFile(stepsPath(documentId));
        // No steps file is normal: save removes it, and a record without later changes has none.
        if (read.kind == Read::Kind::missing)
            return QList<NativeSharedRecordStep>();
        if (read.kind == Read::Kind::failed)
            return fileStoreUnavailable;
        QList<NativeSharedRecordStep> steps = Coding::readSteps(read.bytes);
        // Another script's steps end what is read, as a step that does not read does.
        const auto other = std::find_if(steps.begin(), steps.end(), [&](const NativeSharedRecordStep& step) {
            return step.documentId != documentId;
        });
        // Everything from the first foreign step on goes, not just that step: for document A,
        // steps A, A, B, A leave the first two. Later steps build on earlier ones, so none is
        // taken from after a gap.
        steps.erase(other, steps.end());
        return steps;
    }

    Result<std::optional<Located>> locate(const QString& documentId, const QString& batchId) const
    {
        const QString folder = outboxFolder(documentId);
        auto names = jsonFiles(folder);
        if (!names)
            return fileStoreUnavailable;
        const QString suffix = name(batchId) + u".json"_qs;
        // Files whose name carries the batch are tried first, which usually ends the search after
        // one read. The others follow because the contents decide, so an entry under another name
        // is still found.
        QStringList candidates;
        for (const QString& file : *names)
            if (carriesBatch(file, suffix))
                candidates.append(file);
        for (const QString& file : *names)
            if (!carriesBatch(file, suffix))
                candidates.append(file);
        for (const QString& file : candidates) {
            const Read read = readFile(folder + u'/' + file);
            // A file that cannot be read is passed over here, so "not found" can also mean that
            // the entry did not read.
            if (read.kind != Read::Kind::bytes)
                continue;
            auto entry = Coding::readEntry(read.bytes);
            if (entry && entry->documentId == documentId && entry->batchId == batchId)
                return std::optional<Located>(Located{folder + u'/' + file, *entry});
        }
        return std::optional<Located>();
    }

    // Adding the same batch twice is harmless: equal ct is a success without a write, and
    // different ct under the same ids is a conflict. The stored entry is left alone in both cases.
    Result<void> enqueue(const NativeSharedOutboxEntry& entry) const
    {
        const QString folder = outboxFolder(entry.documentId);
        auto names = jsonFiles(folder);
        if (!names)
            return fileStoreUnavailable;
        const QString suffix = name(entry.batchId) + u".json"_qs;
        for (const QString& file : *names) {
            // Only names that carry this batch are read, so the cost does not grow with the
            // contents of the whole queue.
            if (!carriesBatch(file, suffix))
                continue;
            const Read read = readFile(folder + u'/' + file);
            // A file named for this batch that cannot be read might be this very batch. Going on
            // could queue it twice, so the call fails.
            if (read.kind != Read::Kind::bytes)
                return fileStoreUnavailable;
            const auto stored = Coding::readEntry(read.bytes);
            if (!stored)
                return fileStoreUnavailable;
            // The name matched but the ids inside differ: another entry, which does not stand in
            // the way.
            if (stored->documentId != entry.documentId || stored->batchId != entry.batchId)
                continue;
            if (stored->ct == entry.ct)
                return {};
            return std::unexpected(Error::batchConflict(entry.batchId));
        }
        const QString target = folder + u'/' + entryName(entry);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            return fileStoreUnavailable; // never written over
        return writeFile(target, Coding::write(entry));
    }

    // Every readable entry of the named files; unreadable ones stay on disk, unreported.
    static void readEntries(const QString& folder, const QStringList& names, QList<NativeSharedOutboxEntry>& into)
    {
        for (const QString& file : names) {
            const Read read = readFile(folder + u'/' + file);
            if (read.kind != Read::Kind::bytes)
                continue;
            // Appends whatever decodes without looking at its ids; outbox filters by document
            // afterwards, allOutbox takes them all.
            if (auto entry = Coding::readEntry(read.bytes))
                into.append(*entry);
        }
    }

    Result<QList<NativeSharedOutboxEntry>> outbox(const QString& documentId) const
    {
        const QString folder = outboxFolder(documentId);
        auto names = jsonFiles(folder);
        if (!names)
            return fileStoreUnavailable;
        QList<NativeSharedOutboxEntry> read;
        readEntries(folder, *names, read);
        QList<NativeSharedOutboxEntry> entries;
        for (auto& entry : read)
            if (entry.documentId == documentId)
                entries.append(std::move(entry));
        sortOutbox(entries);
        return entries;
    }

    Result<QList<NativeSharedOutboxEntry>> allOutbox() const
    {
        auto folders = subfolders(root + u"/Outbox"_qs);
        if (!folders)
            return fileStoreUnavailable;
        QList<NativeSharedOutboxEntry> entries;
        // Folder names are used only to reach the files; each entry says for itself which document
        // it belongs to.
        for (const QString& script : *folders) {
            const QString folder = root + u"/Outbox/"_qs + script;
            auto names = jsonFiles(folder);
            if (!names)
                return fileStoreUnavailable;
            readEntries(folder, *names, entries);
        }
        sortOutbox(entries);
        return entries;
    }

    Result<void> change(const QString& documentId, const QString& batchId,
                        const std::function<void(NativeSharedOutboxEntry&)>& edit) const
    {
        // Finding, editing and writing back happen within one executor job, so no other store
        // operation on this folder comes between them. An entry that is gone is a success: a batch
        // removed earlier is not brought back.
        auto located = locate(documentId, batchId);
        if (!located)
            return fileStoreUnavailable;
        if (!*located)
            return {};
        edit((*located)->entry);
        // Written to the path it was found at. The name keeps its first time even if the edit
        // changes queuedAt; the sort reads the time from the contents.
        return writeFile((*located)->path, Coding::write((*located)->entry));
    }

    Result<void> remove(const QString& documentId, const QString& batchId,
                        FolderFlush flush = FolderFlush::flushed) const
    {
        auto located = locate(documentId, batchId);
        if (!located)
            return fileStoreUnavailable;
        if (!*located)
            return {};
        return removeItem((*located)->path, flush);
    }

    Result<void> saveKey(const NativeSharedSealedKey& key) const
    {
        // One file per generation, so saving the same generation again replaces the earlier box.
        return writeFile(keysFolder(key.documentId) + u'/' + QString::number(key.generation) + u".json"_qs,
                         Coding::write(key));
    }

    Result<NativeSharedKeptKeys> keys(const QString& documentId) const
    {
        const QString folder = keysFolder(documentId);
        auto names = jsonFiles(folder);
        if (!names)
            return fileStoreUnavailable;
        NativeSharedKeptKeys kept;
        // Set by any .json file, readable or not, so a caller can tell "never had keys" from "had
        // keys that no longer read".
        kept.holdsAny = !names->isEmpty();
        for (const QString& file : *names) {
            const auto number = Coding::generationOf(stem(file));
            const Read read = readFile(folder + u'/' + file);
            const auto key = read.kind == Read::Kind::bytes ? Coding::readKey(read.bytes) : std::nullopt;
            if (!key || key->documentId != documentId) {
                // A bad file is reported by the generation in its name, the only thing still known
                // about it. Without a number there is nothing to report.
                if (number)
                    kept.damaged.insert(*number);
                continue;
            }
            if (!number)
                continue;
            // Name and contents must agree: "7.json" holding generation 5 marks 7 as damaged, and
            // its box is not handed out under either number.
            if (*number != key->generation)
                kept.damaged.insert(*number);
            else
                kept.boxes.append(*key);
        }
        std::stable_sort(kept.boxes.begin(), kept.boxes.end(),
                         [](const auto& a, const auto& b) { return a.generation < b.generation; });
        return kept;
    }

    Result<void> forgetKeysBefore(const QString& documentId, qint64 generation) const
    {
        const QString folder = keysFolder(documentId);
        auto names = jsonFiles(folder);
        if (!names)
            return fileStoreUnavailable;
        for (const QString& file : *names) {
            const auto number = Coding::generationOf(stem(file));
            // The given generation itself stays: with 5, files 3 and 4 go and 5 remains. Only
            // names are looked at, so damaged old files go too, while files without a number are
            // kept.
            if (!number || *number >= generation)
                continue;
            if (auto removed = removeItem(folder + u'/' + file); !removed)
                return removed;
        }
        return {};
    }

    Result<void> saveIdentity(const NativeSharedIdentityRecord& record) const
    {
        return writeFile(identityPath(), Coding::write(record));
    }

    std::optional<NativeSharedIdentityRecord> loadIdentity(const QString& userId) const
    {
        const Read read = readFile(identityPath());
        // Missing, unreadable and another user's identity all give the same empty answer; this
        // call reports no error.
        if (read.kind != Read::Kind::bytes)
            return std::nullopt;
        auto record = Coding::readIdentity(read.bytes);
        if (!record || record->userId != userId)
            return std::nullopt;
        return record;
    }

    // The first user to claim an address for a document keeps it. A repeated claim by that user
    // gives true again, a claim by anyone else gives false, and neither writes anything.
    Result<bool> claimInviteSeal(const QString& documentId, const QString& email, const QString& userId) const
    {
        const QString seal = NativeSharedInviteSeal::hash(email);
        const QString path = sealsPath(documentId);
        QMap<QString, QString> seals;
        const Read read = readFile(path);
        // Only a missing file may start an empty map. Starting one after a failed read would write
        // over the claims already made.
        if (read.kind == Read::Kind::failed)
            return fileStoreUnavailable;
        if (read.kind == Read::Kind::bytes) {
            auto stored = Coding::readSeals(read.bytes);
            if (!stored)
                return fileStoreUnavailable;
            seals = std::move(*stored);
        }
        if (const auto found = seals.constFind(seal); found != seals.cend())
            return *found == userId;
        seals.insert(seal, userId);
        // True is returned only once the claim is on disk, so a claim that was granted is still
        // there after a restart.
        if (auto written = writeFile(path, Coding::write(seals)); !written)
            return fileStoreUnavailable;
        return true;
    }

    Result<void> purge(const QString& documentId) const
    {
        // The first failure stops the purge with the rest still in place. Running it again
        // finishes the work, since paths already gone count as removed.
        for (const QString& path : {recordPath(documentId), stepsPath(documentId), outboxFolder(documentId),
                                    keysFolder(documentId), sealsPath(documentId)})
            if (auto removed = removeItem(path); !removed)
                return removed;
        auto entries = listFolder(root + u"/Records"_qs);
        if (!entries)
            return std::unexpected(entries.error());
        // Set-aside copies carry a time in their names, so they are found by prefix. The prefix
        // includes ".json.unusable-", which keeps a document whose name merely starts the same way
        // out of it.
        for (const Entry& entry : *entries)
            if (!entry.isFolder && entry.name.startsWith(asidePrefix(documentId)))
                if (auto removed = removeItem(root + u"/Records/"_qs + entry.name); !removed)
                    return removed;
        return {};
    }

    // A quick look at whether paths exist, without reading them, so true does not promise usable
    // contents. Steps are not asked about, as they count only beside a record.
    bool mayHold(const QString& documentId) const
    {
        for (const QString& path :
             {recordPath(documentId), outboxFolder(documentId), keysFolder(documentId), sealsPath(documentId)})
            if (QFileInfo::exists(path))
                return true;
        return false;
    }

    Result<QStringList> held() const
    {
        QSet<QString> ids;
        auto records = jsonFiles(root + u"/Records"_qs);
        if (!records)
            return fileStoreUnavailable;
        for (const QString& file : *records) {
            const Read read = readFile(root + u"/Records/"_qs + file);
            // Records that do not read have no id to offer and are left out; the document may
            // still be found through its outbox or keys.
            if (read.kind != Read::Kind::bytes)
                continue;
            if (const auto record = Coding::readRecord(read.bytes))
                ids.insert(record->documentId);
        }
        // A folder counts through its first readable file; ids come from contents, never from names.
        const auto firstOf = [&](const QString& parent, bool jsonOnly, auto read) -> Result<void> {
            auto folders = subfolders(parent);
            if (!folders)
                return fileStoreUnavailable;
            for (const QString& name : *folders) {
                const QString folder = parent + u'/' + name;
                auto entries = listFolder(folder);
                if (!entries)
                    return fileStoreUnavailable;
                for (const Entry& entry : *entries) {
                    // For keys each entry is tried, not only .json names. A subfolder among them
                    // fails to read and is passed over.
                    if (jsonOnly && !isJson(entry.name))
                        continue;
                    const Read bytes = readFile(folder + u'/' + entry.name);
                    if (bytes.kind != Read::Kind::bytes)
                        continue;
                    if (const auto id = read(bytes.bytes)) {
                        ids.insert(*id);
                        // One readable file is enough to name the folder's document, so the rest
                        // are not read.
                        break;
                    }
                }
            }
            return {};
        };
        const auto entryId = [](const QByteArray& bytes) -> std::optional<QString> {
            const auto entry = Coding::readEntry(bytes);
            return entry ? std::optional(entry->documentId) : std::nullopt;
        };
        const auto keyId = [](const QByteArray& bytes) -> std::optional<QString> {
            const auto key = Coding::readKey(bytes);
            return key ? std::optional(key->documentId) : std::nullopt;
        };
        if (auto done = firstOf(root + u"/Outbox"_qs, true, entryId); !done)
            return fileStoreUnavailable;
        if (auto done = firstOf(root + u"/Keys"_qs, false, keyId); !done)
            return fileStoreUnavailable;
        QStringList sorted(ids.cbegin(), ids.cend());
        std::sort(sorted.begin(), sorted.end(), fileStoreByCodePoints);
        return sorted;
    }

    // The known-key file as read: usable keys, members with a row that does not read, and every row of
    // those members as it stands.
    struct KnownKeyFile {
        QList<NativeKnownKey> readableKeys;
        // A member with even one bad row is listed here, and then none of that member's rows are
        // in readableKeys.
        QSet<QString> unreadableUsers;
        QList<QByteArray> keptRows;
    };

    Result<KnownKeyFile> readKnownKeys() const
    {
        const Read read = readFile(knownKeysPath());
        if (read.kind == Read::Kind::missing)
            return KnownKeyFile();
        if (read.kind == Read::Kind::failed)
            return fileStoreUnavailable;
        const auto parsed = JsonReader::read(read.bytes);
        // Contents that are not an array are an error and not an empty list, otherwise the next
        // update would write over them.
        if (!parsed || !parsed->is<JSONArray>())
            return fileStoreUnavailable;
        struct Row {
            QByteArray bytes;
            std::optional<NativeKnownKey> key;
            QString member;
        };
        QList<Row> rows;
        KnownKeyFile file;
        for (QByteArray& bytes : Coding::rows(read.bytes)) {
            if (auto key = Coding::readKnownKey(bytes)) {
                // Copied before the key is moved into the row on the next line.
                const QString member = key->userId;
                rows.append({std::move(bytes), std::move(key), member});
                continue;
            }
            const auto row = JsonReader::read(bytes);
            const auto* object = row ? row->as<JSONObject>() : nullptr;
            const JSONValue userId = object ? object->value(u"userId"_qs) : JSONValue();
            const auto* member = userId.as<QString>();
            // A bad row that does not name its member could belong to anyone, so no member's keys
            // can be called complete and the whole read fails.
            if (!member)
                return fileStoreUnavailable;
            file.unreadableUsers.insert(*member);
            rows.append({std::move(bytes), std::nullopt, *member});
        }
        QList<NativeKnownKey> keys;
        // A second pass, because a member's bad row may come after good ones. With rows A1 good,
        // A2 bad and B1 good, A1 and A2 are both kept as bytes and only B1 is readable.
        for (Row& row : rows) {
            if (!row.key || file.unreadableUsers.contains(row.member))
                file.keptRows.append(std::move(row.bytes));
            else
                keys.append(std::move(*row.key));
        }
        file.readableKeys = Coding::tidied(keys);
        return file;
    }

    Result<QList<NativeKnownKey>> list(const std::optional<QString>& userId) const
    {
        auto file = readKnownKeys();
        if (!file)
            return fileStoreUnavailable;
        if (!userId)
            return file->readableKeys;
        // Asking for one member whose rows do not all read is an error, while the full list above
        // leaves such members out without saying so.
        if (file->unreadableUsers.contains(*userId))
            return fileStoreUnavailable;
        QList<NativeKnownKey> keys;
        for (const NativeKnownKey& key : file->readableKeys)
            if (key.userId == *userId)
                keys.append(key);
        return keys;
    }

    std::expected<void, NativeAnyError> update(const Edit& edit) const
    {
        auto file = readKnownKeys();
        if (!file)
            return std::unexpected(NativeAnyError(Error::unavailable()));
        // The edit works on a copy, so a failed edit changes nothing and the original is there to
        // compare with.
        QList<NativeKnownKey> keys = file->readableKeys;
        if (auto edited = edit(keys); !edited)
            return edited;
        // The edit never saw the rows of these members. Letting it add a key for one would mix new
        // rows with old ones it could not take into account, so the whole update is refused.
        for (const NativeKnownKey& key : keys)
            if (file->unreadableUsers.contains(key.userId))
                return std::unexpected(NativeAnyError(Error::unavailable()));
        const QList<NativeKnownKey> tidy = Coding::tidied(keys);
        // Nothing changed once tidied, so the file is not rewritten.
        if (tidy == file->readableKeys)
            return {};
        QByteArray bytes = "[";
        bool first = true;
        const auto add = [&](const QByteArray& row) {
            if (!first)
                bytes += ',';
            bytes += row;
            first = false;
        };
        for (const NativeKnownKey& key : tidy) {
            const QByteArray row = Coding::write(key);
            // A key that cannot be encoded stops the update before the file is touched; leaving it
            // out would lose it without a word.
            if (row.isEmpty())
                return std::unexpected(NativeAnyError(Error::unavailable()));
            add(row);
        }
        // Unreadable members' rows go back byte for byte after the readable ones: with B1 readable
        // and A1, A2 kept, the file becomes [B1,A1,A2].
        for (const QByteArray& row : file->keptRows)
            add(row);
        bytes += ']';
        if (!writeFile(knownKeysPath(), bytes))
            return std::unexpected(NativeAnyError(Error::unavailable()));
        return {};
    }
};

// The later initialisers read m_directory, so it has to be declared before m_files and m_executor.
NativeSharedFileStore::NativeSharedFileStore(QString directory)
    : m_directory(std::move(directory))
    , m_files(std::make_shared<const Files>(Files{m_directory}))
    , m_executor(executorFor(m_directory))
{}

NativeSharedFileStore::~NativeSharedFileStore() = default;

QString NativeSharedFileStore::defaultDirectory(const QString& userId)
{
    return applicationDataFolder() + u"/Shared/"_qs + folderName(userId);
}

QString NativeSharedFileStore::folderName(const QString& id)
{
    return idFileName(id);
}

// Runs a job on the folder's executor and gives back its result. The job owns copies of its
// arguments and shares the Files object, so it does not need this store to live until it has run.
template<typename F> auto NativeSharedFileStore::onDisk(F job) -> QCoro::Task<std::invoke_result_t<F&, const Files&>>
{
    // The executor would wait on itself for ever.
    if (m_executor->isCurrent())
        qFatal("a shared store operation was called from its own store's thread");
    auto executor = m_executor; // alive until the caller has its answer
    // Marked mutable because a const closure would pass the job on as const, while the return type
    // is worked out for a non-const one.
    auto bound = [files = m_files, job = std::move(job)]() mutable { return job(*files); };
    auto task = runOn(*executor, std::move(bound));
    co_return co_await task;
}

NativeSharedLocalStore::Task<std::optional<NativeSharedLocalRecord>> NativeSharedFileStore::load(QString documentId)
{
    // Captured by value, as in the calls below: the parameter ends when this function returns,
    // which can be before the job runs.
    return onDisk([documentId](const Files& files) { return files.load(documentId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::save(NativeSharedLocalRecord record)
{
    return onDisk([record](const Files& files) { return files.save(record); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::appendStep(NativeSharedRecordStep step)
{
    return onDisk([step](const Files& files) { return files.appendStep(step); });
}

NativeSharedLocalStore::Task<QList<NativeSharedRecordStep>> NativeSharedFileStore::steps(QString documentId)
{
    return onDisk([documentId](const Files& files) { return files.steps(documentId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::setAside(QString documentId)
{
    return onDisk([documentId](const Files& files) { return files.setAside(documentId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::enqueue(NativeSharedOutboxEntry entry)
{
    return onDisk([entry](const Files& files) { return files.enqueue(entry); });
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> NativeSharedFileStore::outbox(QString documentId)
{
    return onDisk([documentId](const Files& files) { return files.outbox(documentId); });
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> NativeSharedFileStore::allOutbox()
{
    return onDisk([](const Files& files) { return files.allOutbox(); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::update(NativeSharedOutboxEntry entry)
{
    return onDisk([entry](const Files& files) {
        // Replaces the whole stored entry, flags included, so a caller must pass on any it wants
        // kept. The two marks below change a single flag on what is stored.
        return files.change(entry.documentId, entry.batchId, [&](NativeSharedOutboxEntry& stored) { stored = entry; });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::markAttempted(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](const Files& files) {
        return files.change(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.attempted = true; });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::markUnopenable(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](const Files& files) {
        return files.change(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.unopenable = true; });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::remove(QString documentId, QString batchId)
{
    return onDisk([documentId, batchId](const Files& files) { return files.remove(documentId, batchId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::removeSent(QString documentId, QString batchId)
{
    // Skips the folder flush that remove does, which makes it cheaper. After a power cut the entry
    // may be back in the outbox.
    return onDisk(
        [documentId, batchId](const Files& files) { return files.remove(documentId, batchId, FolderFlush::left); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::saveKey(NativeSharedSealedKey key)
{
    return onDisk([key](const Files& files) { return files.saveKey(key); });
}

NativeSharedLocalStore::Task<NativeSharedKeptKeys> NativeSharedFileStore::keys(QString documentId)
{
    return onDisk([documentId](const Files& files) { return files.keys(documentId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::forgetKeysBefore(QString documentId, qint64 generation)
{
    return onDisk(
        [documentId, generation](const Files& files) { return files.forgetKeysBefore(documentId, generation); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::saveIdentity(NativeSharedIdentityRecord record)
{
    return onDisk([record](const Files& files) { return files.saveIdentity(record); });
}

NativeSharedLocalStore::Task<std::optional<NativeSharedIdentityRecord>>
NativeSharedFileStore::loadIdentity(QString userId)
{
    return onDisk([userId](const Files& files) {
        // Wrapped as a success, since reading an identity yields no error of its own and the
        // task's type needs a Result.
        return Result<std::optional<NativeSharedIdentityRecord>>(files.loadIdentity(userId));
    });
}

NativeSharedLocalStore::Task<bool> NativeSharedFileStore::claimInviteSeal(QString documentId, QString email,
                                                                          QString userId)
{
    return onDisk(
        [documentId, email, userId](const Files& files) { return files.claimInviteSeal(documentId, email, userId); });
}

NativeSharedLocalStore::Task<void> NativeSharedFileStore::purge(QString documentId)
{
    return onDisk([documentId](const Files& files) { return files.purge(documentId); });
}

bool NativeSharedFileStore::mayHold(const QString& documentId) const
{
    // Answers at once on the caller's thread without going through the executor, so the effect of
    // operations still queued is not yet seen.
    return m_files->mayHold(documentId);
}

NativeSharedLocalStore::Task<QStringList> NativeSharedFileStore::heldDocumentIds()
{
    return onDisk([](const Files& files) { return files.held(); });
}

QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
NativeSharedFileStore::list(std::optional<QString> userId)
{
    return onDisk([userId](const Files& files) { return files.list(userId); });
}

QCoro::Task<std::expected<void, NativeAnyError>> NativeSharedFileStore::update(Edit edit)
{
    // The edit is moved into the job and runs on the executor's thread. If it called this store
    // and waited there, onDisk would stop the program.
    return onDisk([edit = std::move(edit)](const Files& files) { return files.update(edit); });
}
