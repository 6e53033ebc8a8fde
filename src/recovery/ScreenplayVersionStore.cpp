/*
 * Keeps earlier versions of scripts, one folder per document id, each version being a content file
 * and a JSON record with the same base name. Public calls become jobs on one serial queue:
 * recording, moving and changing the sealing return at once, while reads wait for their turn and
 * so see what was queued before them. A version counts as existing only when its record and
 * content file are both present and agree, and the order of writes, renames and removals builds on
 * that. Recording ends by pruning the script's folder.
 */
#include "recovery/ScreenplayVersionStore.h"

#include "layout/ScreenplayMeasure.h"
#include "platform/IdFileName.h"
#include "platform/JsonWriter.h"
#include "platform/Lzfse.h"
#include "platform/PrivateFiles.h"
#include "platform/SerialExecutor.h"
#include "recovery/RecoveryLog.h"
#include "recovery/ScreenplayVersionPruning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>

namespace {

const QString modelSuffix = QStringLiteral(".qwg.lzfse");
const QString sealedVersionSuffix = QStringLiteral(".qwg.sealed");
const QString recordSuffix = QStringLiteral(".json");

QString sha256Hex(const QByteArray& bytes)
{
    // OpenSSL reports success with 1. SHA-256 fills 32 bytes, which become 64 hexadecimal digits;
    // a failure gives an empty string.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Whole milliseconds since 1970, "-", and eight hexadecimal digits of a fresh random UUID.
QString versionID(const QDateTime& at)
{
    // The first group of a UUID is eight digits long, so the cut takes no dash: an id looks like
    // 1700000000123-3f2a9c1e. The random part keeps two versions of the same millisecond from
    // sharing files.
    return QString::number(at.toMSecsSinceEpoch()) + u'-'
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

// Must be called while `file` still holds the error of the failed operation.
QString readFailure(const QFile& file)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
}

} // namespace

// The text depends on the kind alone; the technical detail stored with the error is not shown in
// it.
QString ScreenplayVersionReadError::message() const
{
    switch (kind) {
    case Kind::Read:
        return QStringLiteral("The earlier version could not be read.");
    case Kind::Decompress:
        return QStringLiteral("The earlier version is damaged.");
    case Kind::Locked:
        return QStringLiteral("Unlock your scripts on this computer to open this version.");
    case Kind::Decode:
        break;
    }
    return QStringLiteral("The earlier version is not a readable script.");
}

// The store's state that lives on its queue. The executor is the last member, so that destroying the
// queue drains the jobs while everything they touch still exists.
struct ScreenplayVersionStore::Queue {
    QString directory;
    ScreenplayVersionStore::Options options;
    // The newest version this process wrote or moved, per document id; only touched on the queue.
    QHash<QString, ScreenplayVersion> latest;
    std::shared_ptr<const ScreenplayCopySealing> sealing; // only touched on the queue
    SerialExecutor executor{QStringLiteral("versions")};

    // Gives an empty string for a refused name. Callers must test for that, since adding "/name"
    // to an empty path would point to the root of the file system.
    QString folder(const QString& documentID) const;
    QList<ScreenplayVersion> versionsOnQueue(const QString& documentID) const;
    RecordOutcome recordOnQueue(const QuirewellDocumentModel& model, ScreenplayVersion::Kind kind, const QString& title,
                                const QString& filePath, const QDateTime& at, std::optional<double> unlessWithin,
                                bool sealed);
    void prune(const QString& documentID, const QDateTime& now);
    std::expected<QuirewellDocumentModel, ScreenplayVersionReadError> sealedModel(const QString& path) const;
    void moveOnQueue(const QString& from, const QString& to);

    // Runs `job` on the queue and waits for it; called on the queue itself, it runs at once.
    template<typename F> auto runBlocking(F job) -> decltype(job())
    {
        // Submitting from the queue's own thread and waiting there would never end, as the waiting
        // job blocks the one it waits for.
        if (executor.isCurrent())
            return job();
        return executor.submit(std::move(job)).result();
    }
};

QString ScreenplayVersionStore::Queue::folder(const QString& documentID) const
{
    const QString name = ScreenplayVersionStore::folderName(documentID);
    if (!ScreenplayVersionStore::isSafeFileName(name)) { // the rule above never gives one; checked anyway
        qCCritical(lcRecovery) << "refused an unsafe version folder name";
        return {};
    }
    return directory + u'/' + name;
}

QList<ScreenplayVersion> ScreenplayVersionStore::Queue::versionsOnQueue(const QString& documentID) const
{
    const QString path = folder(documentID);
    if (path.isEmpty())
        return {};
    const QDir dir(path);
    // This filter ignores case by default, so "X.JSON" gets through as well; the suffix test in
    // the loop is the exact one.
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    QList<ScreenplayVersion> found;
    for (const QString& name : names) {
        if (!name.endsWith(recordSuffix))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto version = ScreenplayVersion::fromRecordJSON(file.readAll());
        // A record names its own files: one whose id is not its file's name is not ours to follow.
        if (!version || version->documentID != documentID || version->id + recordSuffix != name
            || (!QFileInfo::exists(dir.filePath(version->id + modelSuffix))
                && !QFileInfo::exists(dir.filePath(version->id + sealedVersionSuffix))))
            continue;
        found.append(std::move(*version));
    }
    // Callers take the first element as the newest version, so the order is part of the result.
    std::stable_sort(found.begin(), found.end(), isNewerVersion);
    return found;
}

// Decides first whether there is anything to keep, then writes the content file, then the record.
// The version appears in listings only once the record is there, so a failure on the way adds
// nothing to the history.
ScreenplayVersionStore::RecordOutcome
ScreenplayVersionStore::Queue::recordOnQueue(const QuirewellDocumentModel& model, ScreenplayVersion::Kind kind,
                                             const QString& title, const QString& filePath, const QDateTime& at,
                                             std::optional<double> unlessWithin, bool sealed)
{
    // The folder is read only when this process has no newest version in memory for the script.
    // The time window below counts from it: with `unlessWithin` at 300, a version made 240 seconds
    // earlier means a skip and one made 300 seconds earlier does not. A time before the previous
    // version gives a negative difference and is skipped too.
    std::optional<ScreenplayVersion> previous;
    if (const auto it = latest.constFind(model.id); it != latest.cend())
        previous = *it;
    else if (const QList<ScreenplayVersion> listed = versionsOnQueue(model.id); !listed.isEmpty())
        previous = listed.first();

    // The window is tested before any hashing, so frequent requests cost one comparison of dates.
    if (unlessWithin && previous
        && double(at.toMSecsSinceEpoch() - previous->createdAt.toMSecsSinceEpoch()) / 1000.0 < *unlessWithin)
        return {RecordOutcome::Kind::Skipped, std::nullopt, {}};

    // The content as a save writes it: stamped, with stats counted from the elements.
    const QDateTime now = options.now ? options.now() : QDateTime::currentDateTimeUtc();
    // This copy serves the fingerprint and the counts. The file itself is encoded from `model`
    // further down, with the same `now` and the same counter.
    QuirewellDocumentModel prepared = model;
    prepared.app = QStringLiteral("quirewell");
    prepared.stats = options.countStats(model.elements);
    prepared.updatedAt = scriptTimestamp(now);
    // Only the newest version is compared, so unchanged content is skipped, but content that goes
    // from A to B and back to A is recorded three times.
    const QString hash = ScreenplayVersionStore::contentHash(prepared);
    if (previous && previous->contentHash == hash)
        return {RecordOutcome::Kind::Skipped, std::nullopt, {}};

    ScreenplayVersion version;
    version.id = versionID(at);
    version.documentID = model.id;
    // Kept in universal time, as `fromRecordJSON` also returns it, so a version in memory equals
    // the one read back in this field.
    version.createdAt = at.toUTC();
    version.kind = kind;
    // A sealed script's title is part of what is sealed: its record names none.
    if (!sealed) {
        version.title = title;
        if (!filePath.isEmpty())
            version.fileName = QFileInfo(filePath).fileName();
    }
    version.words = prepared.stats.words;
    version.pages = prepared.stats.pages;
    version.contentHash = hash;

    // Nothing on disk has been changed up to here, so skipped requests leave no empty folder
    // behind.
    const QString path = folder(model.id);
    if (path.isEmpty())
        return {RecordOutcome::Kind::Failed, std::nullopt, QStringLiteral("unsafe folder name")};
    if (auto made = ensurePrivateFolder(path); !made)
        return {RecordOutcome::Kind::Failed, std::nullopt, made.error().message()};
    const auto encoded = model.encoded(options.countStats, now);
    if (!encoded)
        return {RecordOutcome::Kind::Failed, std::nullopt, encoded.error().describe()};
    QByteArray stored;
    if (sealed) {
        // Without a key the version fails as a whole; it is not stored in the readable form
        // instead.
        std::optional<QByteArray> sealedBytes = sealing ? sealing->seal(model.id, *encoded) : std::nullopt;
        if (!sealedBytes)
            return {RecordOutcome::Kind::Failed, std::nullopt, QStringLiteral("no key to seal the version with")};
        stored = std::move(*sealedBytes);
    } else {
        stored = Lzfse::encode(*encoded);
    }
    // The suffix is the only mark of how the content is stored, as the record does not say.
    // Reading and moving choose their path by which file exists.
    const QString modelPath = path + u'/' + version.id + (sealed ? sealedVersionSuffix : modelSuffix);
    if (auto written = writePrivateFile(modelPath, stored); !written)
        return {RecordOutcome::Kind::Failed, std::nullopt, written.error().message()};
    // An empty record is turned into a write error, so both ways of failing reach the same
    // cleanup.
    const QByteArray record = version.recordJSON();
    auto written = record.isEmpty() ? std::expected<void, PrivateFileError>(std::unexpected(PrivateFileError{}))
                                    : writePrivateFile(path + u'/' + version.id + recordSuffix, record);
    if (!written) {
        // A model file without its record would never be listed nor pruned.
        QFile::remove(modelPath);
        return {RecordOutcome::Kind::Failed, std::nullopt, written.error().message()};
    }

    // Remembered only after both files are written. Were it set earlier, a failed attempt would
    // make the next request with the same content look like a duplicate.
    latest.insert(model.id, version);
    // Ages are measured from the new version's own time and not from the clock, so the version
    // just written has age zero and a bucket of its own.
    prune(model.id, version.createdAt);
    return {RecordOutcome::Kind::Recorded, version, {}};
}

// Reads, opens and decodes in turn and names the step that failed. A locked key stays apart from
// damage because the user can do something about it.
std::expected<QuirewellDocumentModel, ScreenplayVersionReadError>
ScreenplayVersionStore::Queue::sealedModel(const QString& path) const
{
    using Error = ScreenplayVersionReadError;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Error{Error::Kind::Read, readFailure(file)});
    const QByteArray sealedBytes = file.readAll();
    // `readAll` has no failure value and returns what it got, so a read that broke off shows only
    // in the file's error state.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(Error{Error::Kind::Read, readFailure(file)});
    if (!sealing)
        return std::unexpected(Error{Error::Kind::Locked, QStringLiteral("nothing opens sealed versions")});
    // Any failure but a locked key is reported as `Decompress`, which tells the user that the
    // version is damaged.
    const auto bytes = sealing->open(sealedBytes);
    if (!bytes)
        return std::unexpected(
            bytes.error() == ScreenplayCopySealing::OpenFailure::Locked
                ? Error{Error::Kind::Locked, QStringLiteral("the key is locked")}
                : Error{Error::Kind::Decompress, QStringLiteral("the sealed version does not open")});
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(*bytes);
    if (!decoded)
        return std::unexpected(Error{Error::Kind::Decode, decoded.error().describe()});
    return std::move(decoded->model);
}

// Works from the same listing that callers see, so a file that is not part of a listed version is
// left alone.
void ScreenplayVersionStore::Queue::prune(const QString& documentID, const QDateTime& now)
{
    const QList<ScreenplayVersion> listed = versionsOnQueue(documentID);
    const ScreenplayCalendar calendar = options.calendar ? options.calendar() : ScreenplayCalendar::current();
    const QSet<QString> kept = ScreenplayVersionPruning::versionsToKeep(listed, now, calendar);
    const QString path = folder(documentID);
    for (const ScreenplayVersion& version : listed) {
        if (kept.contains(version.id))
            continue;
        // The record goes first, so the version leaves the listing before its content does. Both
        // content suffixes are tried, and removing a file that is not there does nothing.
        QFile::remove(path + u'/' + version.id + recordSuffix);
        QFile::remove(path + u'/' + version.id + modelSuffix);
        QFile::remove(path + u'/' + version.id + sealedVersionSuffix);
    }
}

// Moves versions one at a time, so one that fails stays usable under the old id while the others
// go on. For each, the content file is renamed, a new record is written and the old record is
// removed.
void ScreenplayVersionStore::Queue::moveOnQueue(const QString& from, const QString& to)
{
    const QString oldFolder = folder(from);
    const QString newFolder = folder(to);
    if (oldFolder.isEmpty() || newFolder.isEmpty())
        return;
    // The listing is complete before the loop starts, so files moved meanwhile do not disturb it,
    // and `version` is a copy that can be changed. The new folder is made only when there is
    // something to move.
    for (ScreenplayVersion version : versionsOnQueue(from)) {
        if (!ensurePrivateFolder(newFolder))
            break;
        // A sealed version moves sealed: it stays bound to the script it was sealed for, which it names itself.
        const QString suffix =
            QFileInfo::exists(oldFolder + u'/' + version.id + modelSuffix) ? modelSuffix : sealedVersionSuffix;
        const QString oldModel = oldFolder + u'/' + version.id + suffix;
        const QString newModel = newFolder + u'/' + version.id + suffix;
        // `QFile::rename` does not overwrite, so a file of that name in the new folder is kept and
        // this version is left where it was.
        if (!QFile::rename(oldModel, newModel))
            continue; // stays whole under the old id
        // Listings refuse a record whose document id differs from the one asked for, so the record
        // has to be written anew and not just renamed.
        version.documentID = to;
        const QByteArray record = version.recordJSON();
        if (record.isEmpty() || !writePrivateFile(newFolder + u'/' + version.id + recordSuffix, record)) {
            // Puts the content back beside its old record, which has not been touched yet, so the
            // version is listed under the old id again.
            QFile::rename(newModel, oldModel);
            continue;
        }
        // Last, because the old record is what makes the step above reversible. Until it goes it
        // does no harm, as its content file is no longer beside it and listings pass over it.
        QFile::remove(oldFolder + u'/' + version.id + recordSuffix);
    }
    // Only an empty folder goes: whatever could not move is still listed under the old id.
    QDir().rmdir(oldFolder);

    // Read again from disk because the target may have had versions of its own, and the newest of
    // both sets must be the one that later recordings compare with.
    const QList<ScreenplayVersion> moved = versionsOnQueue(to);
    if (moved.isEmpty())
        latest.remove(to);
    else
        latest.insert(to, moved.first());
    // If some versions stayed behind, the next recording under the old id finds them by listing
    // the folder.
    latest.remove(from);
}

ScreenplayVersionStore::ScreenplayVersionStore(const QString& directory, Options options)
    : m_directory(directory)
    , m_queue(std::make_shared<Queue>())
{
    // `recordOnQueue` calls the counter without a test, so it must be set; the clock and the
    // calendar may stay empty and are replaced where they are used.
    if (!options.countStats)
        options.countStats = &ScreenplayMeasure::oneOffStats;
    m_queue->directory = directory;
    m_queue->options = std::move(options);
}

ScreenplayVersionStore::~ScreenplayVersionStore() = default;

void ScreenplayVersionStore::record(const QuirewellDocumentModel& model, ScreenplayVersion::Kind kind,
                                    const QString& title, const QString& filePath, const QDateTime& at,
                                    std::optional<double> unlessWithin, RecordCompletion done, bool sealed)
{
    // The job holds its own copy of the script, so later edits by the caller do not reach the
    // version. The bare pointer is enough, since the queue drains its jobs before its other
    // members go.
    m_queue->executor.post(
        [queue = m_queue.get(), model, kind, title, filePath, at, unlessWithin, done = std::move(done), sealed] {
            const RecordOutcome outcome = queue->recordOnQueue(model, kind, title, filePath, at, unlessWithin, sealed);
            if (outcome.kind == RecordOutcome::Kind::Failed)
                qCDebug(lcRecovery) << "a version was not kept:" << outcome.failure;
            // Runs on the queue for recorded, skipped and failed requests alike, so a caller can
            // count on one answer per request.
            if (done)
                done(outcome);
        });
}

QList<ScreenplayVersion> ScreenplayVersionStore::versions(const QString& documentID) const
{
    // Waits for the jobs queued before it, so a version recorded just before this call is already
    // listed.
    return m_queue->runBlocking([queue = m_queue.get(), documentID] { return queue->versionsOnQueue(documentID); });
}

std::optional<ScreenplayVersion> ScreenplayVersionStore::newestVersionOfFile(const QString& fileName) const
{
    return m_queue->runBlocking([queue = m_queue.get(), fileName]() -> std::optional<ScreenplayVersion> {
        // An empty name matches nothing, even if a record should hold an empty one.
        if (fileName.isEmpty())
            return std::nullopt;
        std::optional<ScreenplayVersion> newest;
        // Records are not indexed by file name, so each script's folder is searched and the cost
        // grows with the number of records kept.
        const QStringList folders = QDir(queue->directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& folder : folders) {
            const QDir dir(queue->directory + u'/' + folder);
            for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
                QFile file(dir.filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const auto version = ScreenplayVersion::fromRecordJSON(file.readAll());
                // Records without a file name, as sealed versions have, differ from any name and
                // drop out here. Older candidates are dropped as well, before the disk is asked
                // whether the content file exists.
                if (!version || version->fileName != fileName || (newest && !isNewerVersion(*version, *newest)))
                    continue;
                // Found only as it would be listed: in its own script's folder, under its own name, beside its copy.
                if (folderName(version->documentID) == folder && version->id + recordSuffix == name
                    && (QFileInfo::exists(dir.filePath(version->id + modelSuffix))
                        || QFileInfo::exists(dir.filePath(version->id + sealedVersionSuffix))))
                    newest = *version;
            }
        }
        return newest;
    });
}

std::expected<QuirewellDocumentModel, ScreenplayVersionReadError>
ScreenplayVersionStore::model(const ScreenplayVersion& version) const
{
    using Result = std::expected<QuirewellDocumentModel, ScreenplayVersionReadError>;
    return m_queue->runBlocking([queue = m_queue.get(), version]() -> Result {
        const QString path = queue->folder(version.documentID);
        // The version comes from the caller, so its id is tested before it becomes part of a path.
        // The sealed suffix is one character longer than the other, so a name that fits with it
        // fits with both.
        if (path.isEmpty() || !isSafeFileName(version.id + sealedVersionSuffix))
            return std::unexpected(
                ScreenplayVersionReadError{ScreenplayVersionReadError::Kind::Read, QStringLiteral("unsafe file name")});
        const QString sealedPath = path + u'/' + version.id + sealedVersionSuffix;
        // The sealed form is looked for first; the compressed file is read only when there is
        // none.
        if (QFileInfo::exists(sealedPath))
            return queue->sealedModel(sealedPath);
        QFile file(path + u'/' + version.id + modelSuffix);
        if (!file.open(QIODevice::ReadOnly))
            return std::unexpected(
                ScreenplayVersionReadError{ScreenplayVersionReadError::Kind::Read, readFailure(file)});
        const QByteArray compressed = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::unexpected(
                ScreenplayVersionReadError{ScreenplayVersionReadError::Kind::Read, readFailure(file)});
        // Unpacking and decoding fail separately, so a damaged file and an unreadable script give
        // different messages.
        const auto bytes = Lzfse::decode(compressed);
        if (!bytes)
            return std::unexpected(
                ScreenplayVersionReadError{ScreenplayVersionReadError::Kind::Decompress, bytes.error().message()});
        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(*bytes);
        if (!decoded)
            return std::unexpected(
                ScreenplayVersionReadError{ScreenplayVersionReadError::Kind::Decode, decoded.error().describe()});
        return std::move(decoded->model);
    });
}

void ScreenplayVersionStore::moveVersions(const QString& from, const QString& to, std::function<void()> done)
{
    m_queue->executor.post([queue = m_queue.get(), from, to, done = std::move(done)] {
        // Equal ids leave nothing to move, but `done` still runs.
        if (from != to)
            queue->moveOnQueue(from, to);
        if (done)
            done();
    });
}

void ScreenplayVersionStore::setSealing(std::shared_ptr<const ScreenplayCopySealing> sealing)
{
    // Takes its place among the queued jobs, so a recording asked for earlier still uses the
    // previous sealing object.
    m_queue->executor.post(
        [queue = m_queue.get(), sealing = std::move(sealing)]() mutable { queue->sealing = std::move(sealing); });
}

void ScreenplayVersionStore::flush()
{
    m_queue->executor.flush();
}

QString ScreenplayVersionStore::folderName(const QString& documentID)
{
    // The one rule from document id to folder. `newestVersionOfFile` applies it in the other
    // direction, to test that a record lies in the folder its own document id leads to.
    return idFileName(documentID);
}

bool ScreenplayVersionStore::isSafeFileName(const QString& name)
{
    // The limit is in UTF-8 bytes, not characters: 128 letters such as "é" take 256 bytes and are
    // refused. The two dot names would mean the folder itself and its parent.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0))
        && name.toUtf8().size() <= 255;
}

// Clears the fields that may differ while the script is the same, so the same content under
// another document id or saved at another time gets the same fingerprint. That is why
// `moveOnQueue` can keep the stored hash.
QString ScreenplayVersionStore::contentHash(const QuirewellDocumentModel& model)
{
    QuirewellDocumentModel copy = model;
    copy.id.clear();
    copy.updatedAt.clear();
    copy.lineage.reset();
    // The text has to come out the same for the same content in each run, since the hash is
    // compared with hashes from earlier launches. A change of this format would make unchanged
    // scripts look new once.
    JsonWriter writer(JsonFormat::canonical());
    copy.write(writer);
    return sha256Hex(writer.finish().value_or(QByteArray()));
}
