// The document's state, its creation, its storage, its windows, its read of a file, what the writer may do,
// its status and counts, its identity, and its side of a cloud script.
#include "document/ScreenplayDocument.h"

#include "document/CloudScriptStorage.h"
#include "document/DocumentLogging.h"
#include "document/ScriptPendingSaves.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileReader.h"
#include "document/ScriptFileStorage.h"
#include "document/ScriptSaveCommands.h"
#include "document/SharedScriptStorage.h"
#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"
#include "platform/NativeSharedClock.h"
#include "platform/PlatformWords.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLocale>
#include <QUndoStack>

namespace {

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
    , m_counts(m_services.measure,
               {[this]() -> const ScreenplayElementList& { return m_model.elements; },
                [this](const ScreenplayElementList& counted, const QuirewellStats& stats) {
                    // Counts of elements that have changed since would be stale; the stats are not an edit.
                    if (sameLines(m_model.elements, counted) && m_model.stats != stats) {
                        m_model.stats = stats;
                        Q_EMIT changed();
                    }
                }})
    , m_scriptStorage(std::make_unique<ScriptFileStorage>(storageHost()))
    , m_copies(m_services,
               {[self = QPointer<ScreenplayDocument>(this)]() -> std::optional<ScreenplayRecoverySnapshot> {
                    if (self && self->m_scriptStorage->documentKeepsChanges())
                        self->m_heldEdits.writeAll();
                    if (!self || !self->isEdited())
                        return std::nullopt;
                    return ScreenplayRecoverySnapshot{self->m_model, self->versionTitle(), self->m_filePath,
                                                      self->m_scriptStorage->keepsCopiesSealed()};
                },
                [self = QPointer<ScreenplayDocument>(this)](std::optional<DiskRefusal> refused) {
                    if (self)
                        self->m_notices.showUnkeptRecoveryCopy(refused);
                },
                [this] { return m_scriptStorage->keepsCopiesSealed(); }})
    , m_pendingSaves(std::make_shared<ScriptPendingSaves>())
    , m_saveCommands(std::make_unique<ScriptSaveCommands>(*this))
    , m_onDisk(std::make_shared<ScriptFileOnDisk>())
    , m_fileType(nativeTypeName())
    , m_history(this,
                {[this]() -> const ScreenplayElementList& { return m_model.elements; },
                 [this](const ScreenplayElementList& elements) { replaceElements(elements); }},
                [this](quint64 state) {
                    // A step replayed with nothing to change still returns the script to its state.
                    const bool wasEdited = isEdited();
                    m_history.moveTo(state);
                    if (wasEdited != isEdited()) {
                        Q_EMIT editedChanged(isEdited());
                        Q_EMIT changed();
                    }
                })
{
    if (!m_counts.measure().isValid())
        qCWarning(lcDocument) << "document made without a page and word measure; stats will read zero";
    m_model = QuirewellDocumentModel::blank(QStringLiteral("Untitled Screenplay"), now());
}

ScreenplayDocument::~ScreenplayDocument()
{
    // The windows below may still write held edits into the script as they go: the storage stays.
    m_scriptStorage->detach();
    // Windows belong to the document, and write into it as they go: they go while it is whole.
    m_windows.deleteAll();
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

// --- State ---

void ScreenplayDocument::setInitialModel(QuirewellDocumentModel model)
{
    publish(replaceModel(std::move(model), ScriptChange::Origin::Opened));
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
    // The old storage's watch of the file and an open question about it go with it.
    m_scriptStorage = std::move(next);
    m_scriptStorage->watchFile();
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
        m_heldEdits.writeAll();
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
        m_heldEdits.writeAll();
    m_movingStorage = moving;
    Q_EMIT changed();
}

void ScreenplayDocument::freezeForFollow(bool frozen)
{
    const bool wanted = frozen || (m_shareProgress && m_shareProgress->kind == NativeShareProgress::Kind::Sharing);
    if (m_shareFreeze.isFrozen() == wanted)
        return;
    if (wanted)
        m_heldEdits.writeAll();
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
    QPointer<ScreenplayDocument> self(this);
    ScriptFileReader::Progress progress = [self](int done, int total) {
        if (self)
            Q_EMIT self->importProgressed(done, total);
    };
    auto reading = ScriptFileReader::read(path, typeName, m_services.importers, std::move(progress));
    std::expected<ScriptFileRead, ScreenplayDocumentError> read = co_await reading;
    if (!self)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the document closed")));
    if (!read)
        co_return std::unexpected(read.error());

    std::optional<ScriptChange> opened;
    during(QLatin1StringView("document_open"), [&] {
        opened = replaceModel(std::move(read->model), ScriptChange::Origin::Opened);
        if (read->imported) {
            m_importedSourcePath = path;
            if (read->importNotice)
                m_notices.setImportNotice(read->importNotice);
            return;
        }
        m_repairedBeatIDsOnOpen = read->repairedBeatIDs;
        m_filePath = path;
        if (!typeName.isEmpty())
            m_fileType = typeName;
        m_lastSuccessfulSaveAt = read->modified;
    });
    if (!read->imported) {
        if (read->stamp)
            m_onDisk->note(path, *read->stamp);
        m_copies.recordVersion(m_model, ScreenplayVersionKind::Opened, nameWithoutExtension(path), path, std::nullopt);
    }
    publish(opened.value_or(ScriptChange{}));
    // The file, its save time and an import's notice came with it.
    Q_EMIT changed();
    co_return {};
}

// The document's side of its file changed on disk: the look itself is the file storage's (ScriptFileWatch).
void ScreenplayDocument::showVersionOnDisk(QuirewellDocumentModel model, std::optional<QDateTime> modified)
{
    // The writer's words stay within reach: the version they had is kept before the file's replaces it.
    if (isEdited())
        m_copies.recordVersion(m_model, ScreenplayVersionKind::BeforeRestoring, versionTitle(), m_filePath, std::nullopt);
    std::optional<ScriptChange> change;
    during(QLatin1StringView("document_open"), [&] {
        m_history.undoStack()->clear();
        change = replaceModel(std::move(model), ScriptChange::Origin::FileOnDisk);
        m_lastSuccessfulSaveAt = modified;
    });
    m_history.startNewState();
    applySavedState(m_history.state());
    if (ScreenplayRecoveryRecording* recorder = m_copies.recovery())
        recorder->discard();
    m_copies.recordVersion(m_model, ScreenplayVersionKind::Opened, versionTitle(), m_filePath, std::nullopt);
    publish(change.value_or(ScriptChange{}));
    // The file's save time came with it.
    Q_EMIT changed();
}

QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> ScreenplayDocument::askAboutChangeOnDisk()
{
    // Held while the writer reads the question, whatever becomes of the document meanwhile.
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    if (!prompts)
        co_return ScreenplayDocumentPrompts::DiskAnswer::Cancel;
    co_return co_await prompts->askAboutChangeOnDisk(*this);
}

void ScreenplayDocument::presentError(const ScreenplayDocumentError& error)
{
    if (m_services.prompts)
        m_services.prompts->presentError(this, error);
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
            m_windows.addMain(window);
            m_scriptStorage->observeWindow(window);
        }
    }
    if (m_services.analytics)
        m_services.analytics->capture(QStringLiteral("editor_opened"),
                                      {{QStringLiteral("source"), QStringLiteral("local")}});
    m_scriptStorage->watchFile();
    Q_EMIT changed();
}

// What the writer may do with the script, and the save-status text.
NativeDocumentAccessPolicy ScreenplayDocument::accessPolicy() const
{
    return m_scriptStorage->accessPolicy(m_shareFreeze.isFrozen() || m_movingStorage);
}

bool ScreenplayDocument::canSaveCopy() const
{
    return m_scriptStorage->canSaveCopy(accessPolicy());
}

QString ScreenplayDocument::saveStatusText() const
{
    if (const std::optional<QString> label = m_scriptStorage->statusLabel())
        return *label;
    if (isEdited())
        return QStringLiteral("Edited");
    if (m_lastSuccessfulSaveAt)
        return QStringLiteral("Saved ")
            + QLocale().toString(m_lastSuccessfulSaveAt->toLocalTime().time(), QLocale::ShortFormat);
    if (m_filePath.isEmpty())
        return QStringLiteral("Not saved yet");
    return QStringLiteral("Saved locally");
}

// Identity: whether a script file's id is replaced, by what, and how the new id reaches the file and the
// stores that key their data by it.
bool ScreenplayDocument::canWriteIdentityNow() const
{
    return !isEdited() && !m_filePath.isEmpty() && !m_fileType.isEmpty();
}

bool ScreenplayDocument::adoptRandomIdentityIfNeeded(bool force)
{
    const QString oldID = m_model.id;
    if (NativeDocumentIdentity::isRandom(oldID))
        return false;
    // A cloud script's id is the cloud's own.
    if (!m_scriptStorage->mayChooseIdentity())
        return false;
    const std::shared_ptr<NativeDocumentLineage>& lineage = m_services.identity.lineage;
    if (!lineage)
        return false;

    const NativeDocumentLineage::Resolution resolution = lineage->resolve(oldID);
    QString newID;
    std::optional<QList<QuirewellLineageEntry>> newLineage;
    switch (resolution.kind) {
    case NativeDocumentLineage::Resolution::Kind::Keep:
        return false;
    case NativeDocumentLineage::Resolution::Kind::Fresh:
        // Without `force` a fresh id waits until it can reach the file at once, so that a script opened
        // twice before it is saved does not get two ids.
        if (!force && !canWriteIdentityNow())
            return false;
        newID = NativeDocumentIdentity::freshID();
        newLineage = m_model.lineage;
        break;
    case NativeDocumentLineage::Resolution::Kind::Adopt:
        newID = resolution.id;
        newLineage = QuirewellLineageEntry::merged({m_model.lineage, resolution.lineage});
        break;
    }

    const bool writeNow = canWriteIdentityNow();
    m_model.id = newID;
    Q_EMIT changed();
    m_model.lineage = std::move(newLineage);
    Q_EMIT changed();
    qCInfo(lcDocument) << "script id replaced" << (force ? "(forced)" : "");

    moveKeptUnderID(oldID, newID);

    if (writeNow) {
        // On a later turn: the caller may be building the window, and the writer may edit before then.
        QMetaObject::invokeMethod(this, [this] {
            if (!canWriteIdentityNow())
                return;
            QCoro::connect(save(m_filePath, m_fileType, SaveOperation::Save), this, [](const auto&) {
                // A failed save leaves the new id in memory; the next successful save writes it.
            });
        }, Qt::QueuedConnection);
    }
    return true;
}

// The document's side of a cloud script: what its storage seals, switching between the cloud and a file,
// and what the sync object asks of its host. The seal timer is the cloud storage's (CloudScriptStorage).
namespace {

constexpr double autosavedVersionInterval = 600;

} // namespace

ScreenplayDocument* DocumentCloudBinding::host() const
{
    return static_cast<ScreenplayDocument*>(m_host.data());
}

void DocumentCloudBinding::setHost(ScreenplayDocument* host)
{
    if (m_host == host)
        return;
    m_host = host;
    hostChanged();
}

void ScreenplayDocument::cloudDocumentChanged(const QDateTime& at)
{
    m_scriptStorage->changeCounted(at);
}

void ScreenplayDocument::sealCloudChanges(std::function<void()> then)
{
    m_scriptStorage->keepNow(std::move(then));
}

void ScreenplayDocument::sealModel(const std::function<void(const QuirewellDocumentModel&)>& take)
{
    if (displayName() != m_model.meta.title)
        setDisplayName(m_model.meta.title);
    m_copies.recordVersion(m_model, ScreenplayVersionKind::Autosaved, m_model.meta.title, {}, autosavedVersionInterval);
    take(m_model);
}

QCoro::Task<void> ScreenplayDocument::flushCloudChanges()
{
    if (!m_cloudSync)
        co_return;
    m_scriptStorage->keepNow();
    auto draining = m_scriptStorage->drained();
    co_await draining;
}

void ScreenplayDocument::detachFromCloud()
{
    m_scriptStorage->detach();
    // A sync object already handed to another document keeps that host.
    if (m_cloudSync && m_cloudSync->host() == this)
        m_cloudSync->setHost(nullptr);
}

void ScreenplayDocument::becomeCloudScript(std::shared_ptr<DocumentCloudBinding> sync)
{
    m_cloudSync = std::move(sync);
    rebuildStorage(NativeScriptStorage::Cloud);
    if (m_cloudSync)
        m_cloudSync->setHost(this);
    m_filePath.clear();
    m_onDisk->forget();
    if (m_fileType.isEmpty())
        m_fileType = nativeTypeName();
    m_displayName = m_model.meta.title;
    Q_EMIT changed();
    updateChangeCount(ChangeKind::Cleared);
}

void ScreenplayDocument::becomeLocal(const QString& path, bool recordingRecent)
{
    detachFromCloud();
    m_cloudSync.reset();
    rebuildStorage(NativeScriptStorage::ThisMac);
    m_fileType = nativeTypeName();
    m_filePath = path;
    m_displayName.clear();
    // Just written by the caller: a later change by another program is told from this stat.
    if (std::optional<ScriptFileStamp> written = ScriptFileStamp::of(path))
        m_onDisk->note(path, *written);
    m_scriptStorage->watchFile();
    updateChangeCount(ChangeKind::Cleared);
    if (recordingRecent)
        recordRecentScreenplay(path);
    m_lastSuccessfulSaveAt = now();
    Q_EMIT changed();
    m_copies.recordVersion(m_model, ScreenplayVersionKind::Saved, versionTitle(), path, std::nullopt);
}

void ScreenplayDocument::adoptNewIdentity(const QString& id)
{
    const QString oldID = m_model.id;
    if (id == oldID)
        return;
    m_model.id = id;
    Q_EMIT changed();
    moveKeptUnderID(oldID, id);
}

void ScreenplayDocument::moveKeptUnderID(const QString& oldID, const QString& newID)
{
    // The versions, writing history and Listen settings are kept under the script's id: they go with it.
    if (const auto& versions = m_services.stores.versions)
        versions->moveVersions(oldID, newID);
    if (const auto& history = m_services.identity.writingHistory)
        history->moveHistory(oldID, newID);
    if (const auto& listen = m_services.identity.listenSettings)
        listen->moveSaved(oldID, newID);
}

void ScreenplayDocument::applyCloudModel(const QuirewellDocumentModel& model)
{
    during(QLatin1StringView("cloud_apply"), [&] { applyCloudModelNow(model); });
}

void ScreenplayDocument::applyCloudModelNow(const QuirewellDocumentModel& model)
{
    // A model from the cloud never changes the script's id.
    QuirewellDocumentModel next = model;
    next.id = m_model.id;
    if (next == m_model)
        return;
    m_history.undoStack()->clear();
    const ScriptChange change = replaceModel(std::move(next), ScriptChange::Origin::Cloud);
    const bool renamed = displayName() != m_model.meta.title;
    if (renamed)
        m_displayName = m_model.meta.title;
    publish(change);
    if (renamed)
        Q_EMIT changed();
}

void ScreenplayDocument::cloudCopyWasRemoved()
{
    detachFromCloud();
    m_cloudSync.reset();
    rebuildStorage(NativeScriptStorage::ThisMac);
    m_notices.setStorageNotice(withPlatformWords(QStringLiteral(
        "This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this Mac.")));
    updateChangeCount(ChangeKind::Done);
}
