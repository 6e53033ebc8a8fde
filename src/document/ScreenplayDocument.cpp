// The document's state, its creation, its windows and how it reads a file of each type.
#include "document/ScreenplayDocument.h"

#include "document/CloudScriptStorage.h"
#include "document/ScriptFileStorage.h"
#include "document/SharedScriptStorage.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentPendingSaves.h"
#include "document/ScriptFileOnDisk.h"
#include "model/ScriptFileLimits.h"
#include "platform/Async.h"
#include "platform/BoundedFileRead.h"
#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUndoStack>

namespace {

// Progress reports of an import, handed from the importer's thread to the main thread in order.
class ImportProgressReports {
public:
    void add(int done, int total)
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append({done, total});
    }
    QList<std::pair<int, int>> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_pending, {});
    }

private:
    QMutex m_mutex;
    QList<std::pair<int, int>> m_pending;
};

struct FileContents {
    QByteArray data;
    std::optional<QDateTime> modified;
    std::optional<ScriptFileStamp> stamp; // the file as read, for noticing a later change by another program
    QString error;        // empty when read
    bool refused = false; // too large, or no regular file: not a script, whatever it holds
};

FileContents readWholeFile(const QString& path)
{
    expectOffMainThread("reading a script file");
    FileContents contents;
    // Stamped before the read, so that a write landing during it is noticed later rather than missed.
    contents.stamp = ScriptFileStamp::of(path);
    auto bytes = readBoundedFile(path, maximumScriptFileBytes);
    if (!bytes) {
        contents.error = bytes.error().detail;
        contents.refused = bytes.error().kind != BoundedReadError::Kind::Unreadable;
        return contents;
    }
    contents.data = std::move(*bytes);
    if (contents.stamp)
        contents.stamp->digest = ScriptFileStamp::digestOf(contents.data);
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    if (modified.isValid())
        contents.modified = modified.toUTC();
    return contents;
}

QString outOfMemory()
{
    return QStringLiteral("not enough memory to read it");
}

std::optional<ScreenplayDocumentError> readFailure(const QString& path, const FileContents& contents)
{
    if (contents.error.isEmpty())
        return std::nullopt;
    if (contents.refused) {
        ScriptFileError error = ScriptFileError::corruptFile();
        error.detail = contents.error;
        return ScreenplayDocumentError::notAScript(error, path);
    }
    return ScreenplayDocumentError::unreadable(path, contents.error);
}

// The file's name without its last extension, as titles of versions and imported scripts use it.
QString nameWithoutExtension(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

bool ScreenplayDocument::canConcurrentlyReadDocuments(const QString& typeName)
{
    return typeName == u"PDF Screenplay" || typeName == u"Word Screenplay";
}

ScreenplayDocument::ScreenplayDocument(ScreenplayDocumentServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_pendingSaves(std::make_shared<PendingSaves>())
    , m_onDisk(std::make_shared<ScriptFileOnDisk>())
    , m_measure(m_services.measure)
    , m_fileType(nativeTypeName())
    , m_scriptStorage(std::make_unique<ScriptFileStorage>(storageHost()))
    , m_undoStack(new QUndoStack(this))
{
    if (!m_measure.isValid())
        qCWarning(lcDocument) << "document made without a page and word measure; stats will read zero";
    m_model = QuirewellDocumentModel::blank(QStringLiteral("Untitled Screenplay"), now());
}

ScreenplayDocument::~ScreenplayDocument()
{
    // The windows below may still write held edits into the script as they go: the storage stays.
    m_scriptStorage->detach();
    // Windows belong to the document; a document that goes without close() still takes them along.
    for (const QPointer<QObject>& window : std::as_const(m_windows))
        delete window.data();
    delete m_titlePageWindow.data();
    delete m_navigatorWindow.data();
    delete m_earlierVersionsWindow.data();
}

QDateTime ScreenplayDocument::now() const
{
    return m_services.clock ? m_services.clock->now() : QDateTime::currentDateTimeUtc();
}

void ScreenplayDocument::during(QLatin1StringView operation, const std::function<void()>& work)
{
    if (m_services.watchdog)
        m_services.watchdog->during(operation, work);
    else
        work();
}

void ScreenplayDocument::recordFailure(const QString& errorName)
{
    qCWarning(lcDocument) << "document failure:" << errorName;
    if (m_services.supportLog)
        m_services.supportLog->record(errorName, now());
}

ScreenplayRecoveryRecording* ScreenplayDocument::recovery()
{
    if (!m_recovery && m_services.stores.recovery) {
        QPointer<ScreenplayDocument> self(this);
        m_recovery = m_services.stores.recovery->makeRecorder(
            QUuid::createUuid(), 2.0, 5.0, [self]() -> std::optional<ScreenplayRecoverySnapshot> {
                if (self && self->m_scriptStorage->documentKeepsChanges())
                    self->writePendingEdits();
                if (!self || !self->isEdited())
                    return std::nullopt;
                // A private cloud script is sealed everywhere else on this computer: so are its copies here.
                return ScreenplayRecoverySnapshot{self->m_model, self->versionTitle(), self->m_filePath,
                                                  self->m_scriptStorage->keepsCopiesSealed()};
            },
            [self](std::optional<DiskRefusal> refused) {
                if (self)
                    self->showUnkeptRecoveryCopy(refused);
            });
    }
    return m_recovery.get();
}

namespace {

const QString unkeptCopyNotice = QStringLiteral("No recovery copy of this script can be kept");

} // namespace

void ScreenplayDocument::showUnkeptRecoveryCopy(std::optional<DiskRefusal> refused)
{
    const bool showing = m_storageNotice && m_storageNotice->startsWith(unkeptCopyNotice);
    if (!refused) {
        if (showing)
            setStorageNotice(std::nullopt);
        return;
    }
    // Another notice says something the writer must still read; this one waits for the next refusal.
    if (m_storageNotice && !showing)
        return;
    QString why;
    switch (*refused) {
    case DiskRefusal::NoSpace: why = QStringLiteral(": the disk is full."); break;
    case DiskRefusal::NoPermission: why = QStringLiteral(": Quirewell’s data folder can’t be written."); break;
    case DiskRefusal::FolderGone: why = QStringLiteral(": Quirewell’s data folder is gone."); break;
    case DiskRefusal::ReadOnlyDisk: why = QStringLiteral(": the disk is read-only."); break;
    case DiskRefusal::Other: why = QStringLiteral("."); break;
    }
    setStorageNotice(unkeptCopyNotice + why
                     + QStringLiteral(" If Quirewell quits now, the changes not saved are lost. Quirewell keeps trying."));
}

void ScreenplayDocument::recordVersion(const QuirewellDocumentModel& model, ScreenplayVersionKind kind,
                                       const QString& title, const QString& filePath,
                                       std::optional<double> unlessWithin)
{
    const auto& versions = m_services.stores.versions;
    if (!versions)
        return;
    // The outcome arrives on the store's queue, after this document may be gone: only the thread-safe
    // support log is captured.
    std::shared_ptr<SupportLogRecording> supportLog = m_services.supportLog;
    std::shared_ptr<NativeSharedClock> clock = m_services.clock;
    // A private cloud script is sealed everywhere else on this computer: its versions are kept sealed too.
    versions->record({model, kind, title, filePath, now(), unlessWithin, m_scriptStorage->keepsCopiesSealed()},
                     [supportLog, clock](const ScreenplayVersionOutcome& outcome) {
                         if (outcome.kind != ScreenplayVersionOutcome::Kind::Failed)
                             return;
                         qCWarning(lcDocument) << "a version could not be recorded:" << outcome.failure;
                         if (supportLog)
                             supportLog->record(QStringLiteral("document.version_record_failed"),
                                                clock ? clock->now() : QDateTime::currentDateTimeUtc());
                     });
}

// --- State ---

void ScreenplayDocument::setInitialModel(QuirewellDocumentModel model)
{
    publish(replaceModel(std::move(model), ScriptChange::Origin::Opened));
}

void ScreenplayDocument::setImportNotice(std::optional<QString> notice)
{
    m_importNotice = std::move(notice);
    Q_EMIT changed();
}

void ScreenplayDocument::setStorageNotice(std::optional<QString> notice)
{
    m_storageNotice = std::move(notice);
    Q_EMIT changed();
}

void ScreenplayDocument::setStorage(NativeScriptStorage storage)
{
    rebuildStorage(storage);
    Q_EMIT changed();
}

void ScreenplayDocument::setCloudSync(std::shared_ptr<DocumentCloudBinding> binding)
{
    m_cloudSync = std::move(binding);
    Q_EMIT changed();
}

void ScreenplayDocument::setSharedWindow(std::shared_ptr<DocumentSharedWindow> binding)
{
    m_sharedWindow = std::move(binding);
    rebuildStorage(storage());
    Q_EMIT changed();
}

void ScreenplayDocument::rebuildStorage(NativeScriptStorage place)
{
    // The one place that tells the kinds apart: every other question goes to the storage. A cloud script
    // made a cloud script again keeps its storage, and with it a seal already due.
    std::unique_ptr<ScriptStorage> next;
    if (m_sharedWindow)
        next = std::make_unique<SharedScriptStorage>(storageHost(), m_sharedWindow, place);
    else if (place == NativeScriptStorage::Cloud && dynamic_cast<CloudScriptStorage*>(m_scriptStorage.get()))
        return;
    else if (place == NativeScriptStorage::Cloud)
        next = std::make_unique<CloudScriptStorage>(storageHost());
    else
        next = std::make_unique<ScriptFileStorage>(storageHost());
    m_scriptStorage = std::move(next);
}

void ScreenplayDocument::setSharedEditor(std::shared_ptr<DocumentSharedEditor> binding)
{
    m_sharedEditor = std::move(binding);
}

void ScreenplayDocument::setSharedFields(std::shared_ptr<DocumentSharedFields> binding)
{
    m_sharedFields = std::move(binding);
}

void ScreenplayDocument::setShareProgress(std::optional<NativeShareProgress> progress)
{
    // What a first share copies is what the writer sees, a card being edited with it.
    if (progress && progress->kind == NativeShareProgress::Kind::Sharing && !m_shareFreeze.isFrozen())
        writePendingEdits();
    m_shareProgress = std::move(progress);
    m_shareFreeze.setFrozen(m_shareProgress && m_shareProgress->kind == NativeShareProgress::Kind::Sharing);
    Q_EMIT changed();
}

void ScreenplayDocument::setMovingStorage(bool moving)
{
    if (m_movingStorage == moving)
        return;
    // The copy that moves is taken next: it holds a card being edited.
    if (moving)
        writePendingEdits();
    m_movingStorage = moving;
    Q_EMIT changed();
}

void ScreenplayDocument::freezeForFollow(bool frozen)
{
    const bool wanted = frozen || (m_shareProgress && m_shareProgress->kind == NativeShareProgress::Kind::Sharing);
    if (m_shareFreeze.isFrozen() == wanted)
        return;
    if (wanted)
        writePendingEdits();
    m_shareFreeze.setFrozen(wanted);
    Q_EMIT changed();
}

QString ScreenplayDocument::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    if (!m_filePath.isEmpty())
        return QFileInfo(m_filePath).fileName();
    return QStringLiteral("Untitled");
}

void ScreenplayDocument::setDisplayName(const QString& name)
{
    m_displayName = name;
    Q_EMIT changed();
}

QString ScreenplayDocument::versionTitle() const
{
    return m_filePath.isEmpty() ? m_model.meta.title : nameWithoutExtension(m_filePath);
}

// --- Reading ---

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::read(QString path, QString typeName)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const QString type = typeName.toLower();
    const bool native = extension != u"fdx" && !type.contains(u"final draft") && extension != u"pdf"
        && extension != u"docx" && extension != u"fountain" && extension != u"txt" && !type.contains(u"fountain");
    if (!native)
        co_return co_await readImport(std::move(path), extension, type);

    QPointer<ScreenplayDocument> self(this);
    // Reading and decoding touch only their own values, so both run off the main thread.
    struct Read {
        FileContents contents;
        std::optional<std::expected<QuirewellDocumentModel::Decoded, ScriptFileError>> decoded;
    };
    auto job = [path] {
        Read read{readWholeFile(path), std::nullopt};
        if (read.contents.error.isEmpty()) {
            try {
                read.decoded = QuirewellDocumentModel::decodeReportingRepairs(read.contents.data);
            } catch (const std::bad_alloc&) {
                read.contents.error = outOfMemory();
            }
            read.contents.data.clear();
        }
        return read;
    };
    // Jobs are named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto reading = runInBackground(std::move(job));
    Read result = co_await reading;
    if (!self)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the document closed")));
    if (auto failure = readFailure(path, result.contents))
        co_return std::unexpected(*failure);
    if (!*result.decoded)
        co_return std::unexpected(ScreenplayDocumentError::notAScript(result.decoded->error(), path));

    std::optional<ScriptChange> opened;
    during(QLatin1StringView("document_open"), [&] {
        opened = replaceModel(std::move(result.decoded->value().model), ScriptChange::Origin::Opened);
        m_repairedBeatIDsOnOpen = result.decoded->value().repairedBeatIDs;
        m_filePath = path;
        if (!typeName.isEmpty())
            m_fileType = typeName;
        m_lastSuccessfulSaveAt = result.contents.modified;
    });
    if (result.contents.stamp)
        m_onDisk->note(path, *result.contents.stamp);
    recordVersion(m_model, ScreenplayVersionKind::Opened, nameWithoutExtension(path), path, std::nullopt);
    publish(opened.value_or(ScriptChange{}));
    co_return {};
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::readImport(QString path,
                                                                                        QString extension,
                                                                                        QString type)
{
    std::shared_ptr<ScriptImporting> importers = m_services.importers;
    if (!importers)
        co_return std::unexpected(ScreenplayDocumentError::unsupportedType(path));

    enum class Reader { Fdx, FileImport, Fountain };
    const Reader reader = extension == u"fdx" || (type.contains(u"final draft")) ? Reader::Fdx
        : extension == u"pdf" || extension == u"docx"                            ? Reader::FileImport
                                                                                 : Reader::Fountain;
    QPointer<ScreenplayDocument> self(this);
    // The importer reports from its own thread; the document hears of it on the main thread, every report
    // before the import's end, even when the import ends before the main thread got to its reports.
    auto reports = std::make_shared<ImportProgressReports>();
    auto deliverReports = [self, reports] {
        for (const auto& [done, total] : reports->take())
            if (self)
                Q_EMIT self->importProgressed(done, total);
    };
    ScriptImporting::Progress progress = [reports, deliverReports](int done, int total) {
        reports->add(done, total);
        MainThread::post(deliverReports);
    };
    auto job = [importers, path, reader,
                progress]() -> std::expected<ScriptImporting::Imported, ScreenplayDocumentError> {
            try {
                if (reader == Reader::FileImport)
                    return importers->fileImport(path, progress);
                const FileContents contents = readWholeFile(path);
                if (auto failure = readFailure(path, contents))
                    return std::unexpected(*failure);
                auto model = reader == Reader::Fdx ? importers->fdx(contents.data, path)
                                                   : importers->fountain(contents.data, path);
                if (!model)
                    return std::unexpected(model.error());
                return ScriptImporting::Imported{std::move(*model), QString()};
            } catch (const std::bad_alloc&) {
                return std::unexpected(ScreenplayDocumentError::unreadable(path, outOfMemory()));
            }
        };
    // A Word or PDF import may take a while: its progress shows from the start, before a page is done.
    if (reader == Reader::FileImport)
        Q_EMIT importProgressed(0, 0);
    auto importing = runInBackground(std::move(job));
    auto imported = co_await importing;
    deliverReports();
    if (!self)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the document closed")));
    if (!imported)
        co_return std::unexpected(imported.error());

    std::optional<ScriptChange> opened;
    during(QLatin1StringView("document_open"), [&] {
        opened = replaceModel(std::move(imported->model), ScriptChange::Origin::Opened);
        if (reader == Reader::FileImport)
            m_importNotice = imported->notice;
        m_importedSourcePath = path;
    });
    publish(opened.value_or(ScriptChange{}));
    co_return {};
}

// --- Windows ---

void ScreenplayDocument::makeWindowControllers()
{
    m_windowControllersMade = true;
    std::optional<QString> importedName;
    if (!m_importedSourcePath.isEmpty())
        importedName = nameWithoutExtension(m_importedSourcePath);

    if (!m_importedSourcePath.isEmpty()) {
        // An import saves as a new native file, never over the file it came from.
        m_filePath.clear();
        m_fileType = nativeTypeName();
        m_displayName = importedName.value_or(m_model.meta.title) + QStringLiteral(".qwg");
        updateChangeCount(ChangeKind::Done);
    } else if (m_repairedBeatIDsOnOpen) {
        updateChangeCount(ChangeKind::Done);
    }
    m_repairedBeatIDsOnOpen = false;
    adoptRandomIdentityIfNeeded(false);

    if (m_services.windows) {
        if (QObject* window = m_services.windows->makeWindow(*this, importedName)) {
            m_windows.append(window);
            m_scriptStorage->observeWindow(window);
        }
    }
    if (m_services.analytics)
        m_services.analytics->capture(QStringLiteral("editor_opened"),
                                      {{QStringLiteral("source"), QStringLiteral("local")}});
    watchFile();
    Q_EMIT changed();
}

QList<QObject*> ScreenplayDocument::windows() const
{
    QList<QObject*> result;
    for (const QPointer<QObject>& window : m_windows) {
        if (window)
            result.append(window.data());
    }
    return result;
}

void ScreenplayDocument::setReadingWindow(ReadingWindow kind, QObject* window)
{
    QPointer<QObject>& slot = kind == ReadingWindow::TitlePage ? m_titlePageWindow
        : kind == ReadingWindow::Navigator                     ? m_navigatorWindow
                                                               : m_earlierVersionsWindow;
    if (slot && slot != window)
        releaseWindow(slot.data());
    slot = window;
}

QObject* ScreenplayDocument::readingWindow(ReadingWindow kind) const
{
    switch (kind) {
    case ReadingWindow::TitlePage:
        return m_titlePageWindow.data();
    case ReadingWindow::Navigator:
        return m_navigatorWindow.data();
    case ReadingWindow::EarlierVersions:
        break;
    }
    return m_earlierVersionsWindow.data();
}
