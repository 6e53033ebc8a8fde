// The document's state, its creation, its storage, its windows, its read of a file, what the writer may do,
// its status and counts, and its moves between this computer and the cloud.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScriptPendingSaves.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileReader.h"
#include "document/ScriptFileStamp.h"
#include "document/ScriptFileStorage.h"
#include "document/ScriptMove.h"
#include "document/ScriptSaveCommands.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"
#include "platform/NativeSharedClock.h"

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

// --- State ---

void ScreenplayDocument::setInitialModel(QuirewellDocumentModel model)
{
    publish(replaceModel(std::move(model), ScriptChange::Origin::Opened));
}

void ScreenplayDocument::setStorage(std::unique_ptr<ScriptStorage> storage)
{
    takeStorage(std::move(storage));
    Q_EMIT changed();
}

void ScreenplayDocument::takeStorage(std::unique_ptr<ScriptStorage> next)
{
    if (!next)
        next = std::make_unique<ScriptFileStorage>(storageHost());
    // The old storage's watch of the file and an open question about it go with it.
    m_scriptStorage = std::move(next);
    m_scriptStorage->watchFile();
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
    m_identity.adoptRandomIdentityIfNeeded(false);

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
    return m_scriptStorage->accessPolicy(m_freezes.isFrozen());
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

// The script's moves between this computer and the cloud, and what its storage hands it or asks of it.
namespace {

constexpr double autosavedVersionInterval = 600;

} // namespace

void ScreenplayDocument::moveStorage(ScriptMove move)
{
    // The storage left behind stops its timer and lets go of its sync object; one the move keeps (a cloud
    // script made a cloud script again) keeps a seal already due.
    // A storage that outlives moves beneath it (a shared script's) takes the new place, and the storage
    // the move brought goes.
    const NativeScriptStorage place = move.storage ? move.storage->place() : NativeScriptStorage::ThisComputer;
    if (!move.keepsStorage && !m_scriptStorage->staysThroughMove(place)) {
        m_scriptStorage->detach();
        takeStorage(std::move(move.storage));
    }
    m_scriptStorage->attach();

    const bool written = move.file && !move.file->isEmpty();
    if (move.file) {
        m_filePath = *move.file;
        // Just written by the mover: a later change by another program is told from this stat.
        if (!written)
            m_onDisk->forget();
        else if (std::optional<ScriptFileStamp> stamp = ScriptFileStamp::of(m_filePath))
            m_onDisk->note(m_filePath, *stamp);
        m_scriptStorage->watchFile();
        // A file just written is native; a script without one keeps its type, native when it had none.
        if (written || m_fileType.isEmpty())
            m_fileType = nativeTypeName();
        // Named after its file, else after its title.
        m_displayName = written ? QString() : m_model.meta.title;
    }
    if (move.notice)
        m_notices.setStorageNotice(move.notice);
    if (written) {
        if (move.recordingRecent)
            recordRecentScreenplay(m_filePath);
        m_lastSuccessfulSaveAt = now();
    }
    Q_EMIT changed();
    updateChangeCount(move.notice ? ChangeKind::Done : ChangeKind::Cleared);
    if (written)
        m_copies.recordVersion(m_model, ScreenplayVersionKind::Saved, versionTitle(), m_filePath, std::nullopt);
}

void ScreenplayDocument::takeModelFromElsewhere(QuirewellDocumentModel model, ScriptChange::Origin origin)
{
    m_history.undoStack()->clear();
    const ScriptChange change = replaceModel(std::move(model), origin);
    const bool renamed = displayName() != m_model.meta.title;
    if (renamed)
        m_displayName = m_model.meta.title;
    publish(change);
    if (renamed)
        Q_EMIT changed();
}

void ScreenplayDocument::takeTitleAsName()
{
    if (!m_model.meta.title.isEmpty() && displayName() != m_model.meta.title)
        setDisplayName(m_model.meta.title);
}

void ScreenplayDocument::sealModel(const std::function<void(const QuirewellDocumentModel&)>& take)
{
    if (displayName() != m_model.meta.title)
        setDisplayName(m_model.meta.title);
    m_copies.recordVersion(m_model, ScreenplayVersionKind::Autosaved, m_model.meta.title, {}, autosavedVersionInterval);
    take(m_model);
}
