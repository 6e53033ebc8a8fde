/*
 * Saves a script as a copy file plus a small entry file, and later finds the pairs that other
 * launches left behind. The public methods pack their arguments into jobs; the work itself happens
 * in `Queue`, on one serial executor, so the jobs share its state without a lock. A save writes
 * the copy before the entry and a removal deletes the entry before the copy, because the search
 * starts from entries. The search skips whatever it cannot use and deletes nothing.
 */
#include "recovery/ScreenplayRecoveryStore.h"

#include "layout/ScreenplayMeasure.h"
#include "platform/PrivateFiles.h"
#include "platform/SerialExecutor.h"
#include "recovery/RecoveryLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString copySuffix = QStringLiteral(".qwg");
const QString sealedSuffix = QStringLiteral(".qwg.sealed");
const QString entrySuffix = QStringLiteral(".json");

} // namespace

// The executor is the last member, so that destroying the queue drains the jobs while everything they
// touch still exists.
struct ScreenplayRecoveryStore::Queue {
    QString directory;
    QUuid launchID;
    ScriptStatsCounter countStats;
    // May be empty; a save then stamps the system clock's UTC time.
    std::function<QDateTime()> now;
    RecoveryProcess process;
    std::shared_ptr<const ScreenplayCopySealing> sealing; // only touched on the queue
    SerialExecutor executor{QStringLiteral("recovery")};

    // Saves, removals and searches must all build names here: a search finds the copy through the
    // id inside the entry, not through the entry's own file name.
    QString path(const QUuid& id, const QString& suffix) const
    {
        return directory + u'/' + ScreenplayRecoveryEntry::fileBaseName(id) + suffix;
    }

    struct SaveFailure {
        QString message;
        std::optional<DiskRefusal> refusal; // none: not the disk's doing (no key to seal with, say)
    };
    std::expected<void, SaveFailure> saveOnQueue(const QuirewellDocumentModel& model, const QUuid& id,
                                                 const QString& title, const QString& filePath,
                                                 const QDateTime& changedAt, bool sealed) const;
    Interrupted interruptedOnQueue(const RunningTest& isStillRunning) const;
};

// Encoding and sealing come first, so a script that cannot be encoded, or has no key, fails before
// anything on disk is touched.
std::expected<void, ScreenplayRecoveryStore::Queue::SaveFailure>
ScreenplayRecoveryStore::Queue::saveOnQueue(const QuirewellDocumentModel& model, const QUuid& id, const QString& title,
                                            const QString& filePath, const QDateTime& changedAt, bool sealed) const
{
    // Keeps the disk's refusal beside the message, since `save` tells its `outcome` only about
    // failures that carry one.
    const auto refused = [](const PrivateFileError& error) {
        return std::unexpected(SaveFailure{error.message(), error.refusal});
    };
    auto bytes = model.encoded(countStats, now ? now() : QDateTime::currentDateTimeUtc());
    if (!bytes)
        return std::unexpected(SaveFailure{bytes.error().message(), std::nullopt});
    if (sealed) {
        // Having no sealing object is the same failure as a seal that yields nothing; a sealed
        // script never falls back to the plain form.
        std::optional<QByteArray> sealedBytes = sealing ? sealing->seal(model.id, *bytes) : std::nullopt;
        if (!sealedBytes) // an earlier sealed copy stays, as any copy does that could not be replaced
            return std::unexpected(SaveFailure{QStringLiteral("There is no key to seal the copy with."), std::nullopt});
        bytes = std::move(*sealedBytes);
    }
    const QuirewellStats stats = countStats(model.elements);

    ScreenplayRecoveryEntry entry;
    entry.id = id;
    entry.documentID = model.id;
    // A sealed script's title is part of what is sealed; it is read back from the copy.
    entry.title = sealed ? QString() : title;
    entry.filePath = filePath;
    // Entries keep whole seconds; the copy in memory says what reading it back will say.
    entry.changedAt = QDateTime::fromSecsSinceEpoch(changedAt.toSecsSinceEpoch(), Qt::UTC);
    entry.words = stats.words;
    entry.pages = stats.pages;
    // Lets searches by this launch pass over the copies it wrote itself.
    entry.launchID = launchID;
    entry.process = process;

    if (auto folder = ensurePrivateFolder(directory); !folder)
        return refused(folder.error());
    if (auto written = writePrivateFile(path(id, sealed ? sealedSuffix : copySuffix), *bytes); !written)
        return refused(written.error());
    // The copy in its other form goes once this one is whole: a script that became sealed leaves no
    // unsealed copy behind, and whichever form is on disk is the newest.
    QFile::remove(path(id, sealed ? copySuffix : sealedSuffix));
    const QByteArray json = entry.json();
    if (json.isEmpty())
        return std::unexpected(SaveFailure{QStringLiteral("The recovery entry could not be encoded."), std::nullopt});
    // The entry comes last: a first save cut short before this point leaves a copy that no search
    // lists, rather than an entry that points to nothing.
    if (auto written = writePrivateFile(path(id, entrySuffix), json); !written)
        return refused(written.error());
    return {};
}

ScreenplayRecoveryStore::Interrupted
ScreenplayRecoveryStore::Queue::interruptedOnQueue(const RunningTest& isStillRunning) const
{
    const QDir dir(directory);
    if (!dir.exists())
        return {};
    Interrupted interrupted;
    QList<RecoveredScreenplay>& found = interrupted.work;
    // The entries lead the search, so a copy file without one is not seen. The listing order is
    // left open here and settled by the sort at the end.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (!name.endsWith(entrySuffix, Qt::CaseSensitive))
            continue;
        QFile entryFile(dir.filePath(name));
        if (!entryFile.open(QIODevice::ReadOnly))
            continue;
        auto entry = ScreenplayRecoveryEntry::fromJSON(entryFile.readAll());
        if (!entry || entry->launchID == launchID)
            continue;
        // Without a test, each launch other than this one counts as ended and its copies are
        // listed.
        if (isStillRunning && isStillRunning(entry->process))
            continue;
        const QString sealedPath = path(entry->id, sealedSuffix);
        // The form on disk decides how the copy is read, as the entry does not say whether it is
        // sealed. The plain copy is opened only when there is no sealed one.
        const bool sealed = QFileInfo::exists(sealedPath);
        QFile copyFile(sealed ? sealedPath : path(entry->id, copySuffix));
        if (!copyFile.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = copyFile.readAll();
        if (sealed) {
            // Having no sealing object is treated like a locked key, so such copies are counted as
            // waiting instead of vanishing from the result.
            auto opened = sealing ? sealing->open(bytes) : std::unexpected(ScreenplayCopySealing::OpenFailure::Locked);
            if (!opened) {
                // Only a locked key is counted, because unlocking can still bring that copy back.
                // A copy that fails to open for another reason is left out uncounted.
                if (opened.error() == ScreenplayCopySealing::OpenFailure::Locked)
                    ++interrupted.waitingForKey;
                continue;
            }
            bytes = std::move(*opened);
        }
        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(bytes);
        if (!decoded)
            continue;
        // The entry of a sealed copy was written without a title, so callers get the one kept
        // inside the opened script.
        if (sealed && entry->title.isEmpty())
            entry->title = decoded->model.meta.title;
        found.append(RecoveredScreenplay{std::move(*entry), std::move(decoded->model), sealed});
    }
    // Change times have whole seconds, so ties are possible; the stable sort leaves tied copies in
    // the order they were listed.
    std::stable_sort(found.begin(), found.end(), [](const RecoveredScreenplay& a, const RecoveredScreenplay& b) {
        return a.entry.changedAt > b.entry.changedAt;
    });
    return interrupted;
}

ScreenplayRecoveryStore::ScreenplayRecoveryStore(const QString& directory, const QUuid& launchID, Options options)
    : m_directory(directory)
    , m_launchID(launchID)
    , m_queue(std::make_shared<Queue>())
{
    // Plain assignments are enough here, as no job has been posted yet that could read these
    // fields on the queue.
    m_queue->directory = directory;
    m_queue->launchID = launchID;
    m_queue->countStats =
        options.countStats ? std::move(options.countStats) : ScriptStatsCounter(&ScreenplayMeasure::oneOffStats);
    m_queue->now = std::move(options.now);
    m_queue->process = options.process ? *options.process : RecoveryProcess::current();
}

ScreenplayRecoveryStore::~ScreenplayRecoveryStore() = default;

void ScreenplayRecoveryStore::save(const QuirewellDocumentModel& model, const QUuid& id, const QString& title,
                                   const QString& filePath, const QDateTime& changedAt, std::function<void()> done,
                                   bool sealed, Outcome outcome)
{
    // The job owns copies of all arguments, since the caller's may be gone when it runs. The bare
    // queue pointer stays valid because destroying the queue first drains its jobs; a shared
    // pointer here could make a job the last owner and destroy the executor from its own thread.
    m_queue->executor.post([queue = m_queue.get(), model, id, title, filePath, changedAt, done = std::move(done),
                            sealed, outcome = std::move(outcome)] {
        const auto saved = queue->saveOnQueue(model, id, title, filePath, changedAt, sealed);
        if (!saved)
            qCWarning(lcRecovery).noquote() << "Quirewell could not keep a recovery copy: " + saved.error().message;
        // Success passes nothing and a disk failure passes its refusal. Other failures only reach
        // the log, yet `done` below runs for them too.
        if (outcome && (saved || saved.error().refusal))
            outcome(saved ? std::nullopt : saved.error().refusal);
        if (done)
            done();
    });
}

void ScreenplayRecoveryStore::remove(const QUuid& id, std::function<void()> done)
{
    m_queue->executor.post([queue = m_queue.get(), id, done = std::move(done)] {
        // With the entry gone first, a removal cut short leaves at most a copy that no search
        // lists. Both forms are tried, as the caller does not say which one exists.
        QFile::remove(queue->path(id, entrySuffix));
        QFile::remove(queue->path(id, copySuffix));
        QFile::remove(queue->path(id, sealedSuffix));
        if (done)
            done();
    });
}

QList<RecoveredScreenplay> ScreenplayRecoveryStore::interruptedWork(RunningTest isStillRunning) const
{
    return interruptedWorkAndWaiting(std::move(isStillRunning)).work;
}

ScreenplayRecoveryStore::Interrupted
ScreenplayRecoveryStore::interruptedWorkAndWaiting(RunningTest isStillRunning) const
{
    auto job = [queue = m_queue.get(), isStillRunning = std::move(isStillRunning)] {
        return queue->interruptedOnQueue(isStillRunning);
    };
    // A callback such as `done` already runs on the queue. Submitting from there and waiting would
    // block the one thread that could run the job.
    if (m_queue->executor.isCurrent())
        return job();
    return m_queue->executor.submit(std::move(job)).result();
}

void ScreenplayRecoveryStore::setSealing(std::shared_ptr<const ScreenplayCopySealing> sealing)
{
    // Posting keeps the change in order with the saves: one queued earlier still uses the previous
    // sealing object.
    m_queue->executor.post(
        [queue = m_queue.get(), sealing = std::move(sealing)]() mutable { queue->sealing = std::move(sealing); });
}

void ScreenplayRecoveryStore::flush()
{
    m_queue->executor.flush();
}
