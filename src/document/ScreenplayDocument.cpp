// One open script: its state, creation and storage, its windows and its read of a file; every edit of its
// content (the element list, restores of a whole model, script notes, element geometry, and the parts' edits:
// the cards, title page, settings), each applied as one change with one undo step (ScriptEditHistory), and the
// stamping of the model after every edit; saving (the snapshot a save begins with, the atomic write on the
// save queue, what a successful save records), the autosave and the change count; what the writer may do,
// its status and counts; the close check, the close and the end of its use; its moves between this computer
// and the cloud.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScriptChange.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileReader.h"
#include "document/ScriptFileStamp.h"
#include "document/ScriptFileStorage.h"
#include "document/ScriptMove.h"
#include "document/ScriptPendingSaves.h"
#include "document/ScriptSaveCommands.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"
#include "platform/Defaults.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLocale>
#include <QPromise>
#include <QUndoStack>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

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
    , m_saveCommands(std::make_unique<ScriptSaveCommands>(static_cast<ScriptPartHost&>(*this)))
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

void ScreenplayDocument::setScriptID(const QString& id)
{
    m_model.id = id;
    Q_EMIT changed();
}

void ScreenplayDocument::setScriptLineage(std::optional<QList<QuirewellLineageEntry>> lineage)
{
    m_model.lineage = std::move(lineage);
    Q_EMIT changed();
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
        m_copies.recordVersion(m_model, ScreenplayVersionKind::BeforeRestoring, versionTitle(), m_filePath,
                               std::nullopt);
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

// --- Editing ---

ScriptChange::Origin ScreenplayDocument::editOrigin() const
{
    return m_history.originOfChange(ScriptChange::Origin::Editing);
}

ScriptChange ScreenplayDocument::apply(ScriptChange change)
{
    change.applyTo(m_model);
    return change;
}

ScriptChange ScreenplayDocument::replaceModel(QuirewellDocumentModel model, ScriptChange::Origin origin)
{
    ScriptChange change = ScriptChange::between(m_model, model, origin);
    m_model = std::move(model);
    return change;
}

void ScreenplayDocument::publish(const ScriptChange& change)
{
    // The content alone: a view redoes what the change replaced, and nothing that only follows changed().
    if (change.parts)
        Q_EMIT contentChanged(change);
}

void ScreenplayDocument::replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange,
                                         UndoJoin join)
{
    const bool keepsUndo = m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Elements);
    // Unit for unit: a composed letter replaced by its decomposed form is a change.
    if (sameLines(elements, m_model.elements))
        return;

    const ScreenplayElementList previous = m_model.elements;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofElements(previous, elements, editOrigin()));
    prepareModelForSave();
    if (m_services.writingStats)
        m_services.writingStats->record(m_model.id, m_model.stats.words, m_model.stats.pages, now(),
                                        writingStatsTimeoutMinutes());
    updateChangeCount(ChangeKind::Done);
    if (keepsUndo)
        m_history.pushElements(change.elements, stateBefore, join);
    publish(change);
    m_scriptStorage->takeLocalElements(editedRange, previous, m_model.elements);
}

void ScreenplayDocument::showSharedModel(QuirewellDocumentModel model)
{
    if (model == m_model)
        return;
    // A shared script's model comes without its counts: they are the shown lines', counted here, or a
    // script opened and closed untouched would send its summary as an empty one.
    const bool uncounted = model.elements != m_model.elements || model.stats != m_model.stats;
    publish(replaceModel(std::move(model), ScriptChange::Origin::OtherWriter));
    if (uncounted)
        m_counts.recountSoon();
}

void ScreenplayDocument::restoreContent(const QuirewellDocumentModel& model, const QString& actionName)
{
    if (!m_scriptStorage->documentKeepsChanges())
        return;
    // A restore never changes the script's identity or creation time.
    QuirewellDocumentModel restored = model;
    restored.id = m_model.id;
    restored.createdAt = m_model.createdAt;
    if (restored == m_model)
        return;

    const QuirewellDocumentModel previous = m_model;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = replaceModel(restored, m_history.originOfChange(ScriptChange::Origin::Restore));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    m_history.push(
        actionName, stateBefore, [this, previous, actionName] { restoreContent(previous, actionName); },
        [this, restored, actionName] { restoreContent(restored, actionName); });
    publish(change);
}

void ScreenplayDocument::replaceScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (notes == m_model.notes)
        return;
    const QList<ScreenplayScriptNote> previous = m_model.notes;
    editField(
        ScriptChange::ofNotes(notes, editOrigin()), [this, previous] { replaceScriptNotes(previous); },
        [this, notes] { replaceScriptNotes(notes); });
}

void ScreenplayDocument::updateElementGeometry(qint64 id, double indentLeft, double elementWidth,
                                               double firstLineIndent)
{
    if (!accessPolicy().canEdit)
        return;
    ScreenplayElementList elements = m_model.elements;
    // Found through the list's reading side, so that only the element's own chunk is copied.
    const auto found = std::find_if(elements.cbegin(), elements.cend(),
                                    [id](const ScreenplayElement& element) { return element.id() == id; });
    if (found == elements.cend())
        return;
    if (found->indentLeft() == indentLeft && found->elementWidth() == elementWidth
        && found->firstLineIndent() == firstLineIndent)
        return;
    // The setters refuse values that are infinite or not numbers; such a value leaves its field as it was.
    ScreenplayElement& element = elements[found.index()];
    element.setIndentLeft(indentLeft);
    element.setElementWidth(elementWidth);
    element.setFirstLineIndent(firstLineIndent);
    replaceElements(elements);
}

void ScreenplayDocument::prepareModelForSave()
{
    m_model.app = QStringLiteral("quirewell");
    m_model.updatedAt = scriptTimestamp(now());
    m_model.stats = m_counts.count(m_model.elements);
}

void ScreenplayDocument::editField(const ScriptChange& change, std::function<void()> undo, std::function<void()> redo)
{
    const quint64 stateBefore = m_history.state();
    apply(change);
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(change.parts))
        m_history.push({}, stateBefore, std::move(undo), std::move(redo));
    publish(change);
    m_scriptStorage->takeLocalFieldChange();
}

void ScreenplayDocument::addUndoStep(std::function<void()> undo, std::function<void()> redo)
{
    m_history.push({}, m_history.state(), std::move(undo), std::move(redo));
}

void ScreenplayDocument::heldTextChanged()
{
    // Nothing is told while the document keeps no changes of its own or has closed. Neither copy reads the
    // held text now: the recovery snapshot and the seal write it when they run.
    if (!m_scriptStorage->documentKeepsChanges() || m_closed)
        return;
    const QDateTime at = now();
    if (ScreenplayRecoveryRecording* recorder = m_copies.recovery())
        recorder->documentChanged(at);
    m_scriptStorage->heldEditChanged(at);
}

int ScreenplayDocument::writingStatsTimeoutMinutes() const
{
    const std::optional<qint64> stored = m_services.defaults
        ? m_services.defaults->intValue(QStringLiteral("quirewell.writingStats.timeoutMinutes"))
        : std::nullopt;
    if (!stored || *stored <= 0)
        return 3;
    return int(std::clamp<qint64>(*stored, 1, 30));
}

// --- Saving and closing ---

int ScreenplayDocument::pendingSaveCount() const
{
    return m_pendingSaves->count();
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::save(QString path, QString typeName,
                                                                                   SaveOperation operation)
{
    // A shared script's text lives in its shared engine: only a copy may be saved, and only while the
    // session allows it.
    if (!m_scriptStorage->maySave(operation == SaveOperation::SaveTo, canSaveCopy()))
        co_return std::unexpected(ScreenplayDocumentError::noPermission(path));
    // Another window's script lives in that file: writing this one over it would lose the other's work
    // at its next save, or this one's.
    if (m_services.openScriptAt) {
        const ScreenplayDocument* holder = m_services.openScriptAt(path);
        if (holder && holder != this)
            co_return std::unexpected(ScreenplayDocumentError::openElsewhere(path));
    }
    std::shared_ptr<SerialExecutor> queue = m_services.saveQueue;
    if (!queue) {
        qCWarning(lcDocument) << "document has no save queue";
        co_return std::unexpected(ScreenplayDocumentError::writeFailed(path, QStringLiteral("no save queue")));
    }

    m_heldEdits.writeAll();
    const QuirewellDocumentModel snapshot = m_model;
    const QUuid id = m_pendingSaves->add(snapshot);
    const quint64 stateAtStart = m_history.state();
    const QDateTime stamp = now();

    QPointer<ScreenplayDocument> self(this);
    std::shared_ptr<ScriptPendingSaves> pending = m_pendingSaves;
    // A save of the script's own file writes over the file only as it was read or last saved here: a change
    // another program made meanwhile is put to the writer first (the storage's settleChangeOnDisk).
    std::shared_ptr<ScriptFileOnDisk> onDisk = operation == SaveOperation::SaveTo ? nullptr : m_onDisk;
    ++m_savesRunning;
    auto job = [pending, path, measure = m_counts.measure(), fallback = snapshot, stamp, onDisk]() mutable {
        return pending->writeOldest(path, measure, fallback, stamp, onDisk);
    };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto writing = runOn(*queue, std::move(job));
    auto written = co_await writing;
    pending->remove(id);
    if (!self)
        co_return written;
    --m_savesRunning;
    if (!written && written.error().kind == ScreenplayDocumentError::Kind::ChangedOnDisk) {
        auto settling = m_scriptStorage->settleChangeOnDisk(
            path, operation == SaveOperation::AutosaveInPlace,
            [this, path, typeName, operation] { return save(path, typeName, operation); });
        co_return co_await settling;
    }

    if (written && operation != SaveOperation::SaveTo) {
        if (path != m_filePath) {
            m_filePath = path;
            m_displayName.clear();
        }
        m_scriptStorage->watchFile();
        if (!typeName.isEmpty())
            m_fileType = typeName;
        applySavedState(stateAtStart);
        recordRecentScreenplay(path);
        m_lastSuccessfulSaveAt = now();
        Q_EMIT changed();
        const bool autosaved = operation == SaveOperation::AutosaveInPlace;
        m_copies.recordVersion(snapshot, autosaved ? ScreenplayVersionKind::Autosaved : ScreenplayVersionKind::Saved,
                               QFileInfo(path).completeBaseName(), path,
                               autosaved ? std::optional<double>(300) : std::nullopt);
        if (ScreenplayRecoveryRecording* recorder = m_copies.recovery()) {
            // Edits made while the file was written are not in it: the recovery copy must still cover them.
            if (isEdited())
                recorder->documentChanged(now());
            else
                recorder->discard();
        }
    }
    Q_EMIT changed();
    co_return written;
}

QCoro::Task<bool> ScreenplayDocument::saveCommand()
{
    return m_saveCommands->save(SaveOperation::Save);
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::autosave()
{
    auto saving = m_scriptStorage->autosave();
    co_return co_await saving;
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::autosaveToFile()
{
    m_heldEdits.writeAll();
    const bool inPlace = m_services.autosavesInPlace && m_services.autosavesInPlace();
    if (!inPlace) {
        if (isEdited()) {
            if (ScreenplayRecoveryRecording* recorder = m_copies.recovery())
                recorder->recordNow();
        }
        co_return {};
    }
    // Saving in place needs a file of the script's own; an untitled script is kept by its recovery copy.
    if (!isEdited() || m_filePath.isEmpty())
        co_return {};

    // Nobody waits on an autosave to show its failure, so it goes to the support log.
    std::shared_ptr<SupportLogRecording> supportLog = m_services.supportLog;
    std::shared_ptr<NativeSharedClock> clock = m_services.clock;
    auto saved = co_await save(m_filePath, m_fileType, SaveOperation::AutosaveInPlace);
    if (!saved) {
        qCWarning(lcDocument) << "autosave in place failed:" << saved.error().detail;
        if (supportLog)
            supportLog->record(QStringLiteral("document.autosave_failed"),
                               clock ? clock->now() : QDateTime::currentDateTimeUtc());
    }
    co_return saved;
}

void ScreenplayDocument::updateChangeCount(ChangeKind kind)
{
    // A shared script's changes live in its shared engine: it never shows as edited.
    if (!m_scriptStorage->documentKeepsChanges())
        return;
    const bool wasEdited = isEdited();
    if (kind == ChangeKind::Cleared)
        m_history.savedNow();
    else
        m_history.changed();
    if (wasEdited != isEdited()) {
        Q_EMIT editedChanged(isEdited());
        Q_EMIT changed(); // the save status moved with the edited mark
    }

    const QDateTime at = now();
    if (ScreenplayRecoveryRecording* recorder = m_copies.recovery()) {
        if (isEdited())
            recorder->documentChanged(at);
        else
            recorder->discard();
    }
    m_scriptStorage->changeCounted(at);
}

void ScreenplayDocument::applySavedState(quint64 state)
{
    const bool wasEdited = isEdited();
    m_history.saved(state);
    if (wasEdited != isEdited()) {
        Q_EMIT editedChanged(isEdited());
        Q_EMIT changed(); // the save status moved with the edited mark
    }
}

void ScreenplayDocument::recordRecentScreenplay(const QString& path)
{
    if (m_services.recentFiles)
        m_services.recentFiles->record(path);
    Q_EMIT fileRecorded(path);
}

// Closing: the close check for each kind of storage, the close itself, the end of the document's use, and
// emptying or blocking the window of a shared script.
QCoro::Task<bool> ScreenplayDocument::canClose()
{
    // Text held in place is a change like any other: the question below and the recovery copy see it.
    m_heldEdits.writeAll();
    QPointer<ScreenplayDocument> self(this);
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    // The storage first: a shared script's session may ask the writer, a cloud script seals its last edits.
    auto preparing = m_scriptStorage->prepareToClose([this, self, prompts]() -> QCoro::Task<bool> {
        if (!self || !prompts)
            co_return false;
        const bool closeAnyway = co_await prompts->askToCloseAnyway(*this);
        co_return self&& closeAnyway;
    });
    const bool mayGoOn = co_await preparing;
    if (!self || !mayGoOn)
        co_return false;
    auto asking = m_saveCommands->askBeforeClosing();
    co_return co_await asking;
}

void ScreenplayDocument::close()
{
    if (m_closed)
        return;
    // Held text reaches the model while the windows holding it are whole, before anything closes.
    m_heldEdits.writeAll();
    m_closed = true;
    m_scriptStorage->close();
    endSession();
    m_scriptStorage->detach();

    // Every window that reads the document goes with it: a reading window left open would take edits
    // that nothing saves.
    m_windows.closeAll();
    Q_EMIT closed();
}

void ScreenplayDocument::endSession()
{
    if (!m_scriptStorage->documentKeepsChanges())
        return;
    m_heldEdits.writeAll();
    m_scriptStorage->endSession();
    if (isEdited())
        m_copies.recordVersion(m_model, ScreenplayVersionKind::ClosedWithoutSaving, versionTitle(), m_filePath,
                               std::nullopt);
    if (ScreenplayRecoveryRecording* recorder = m_copies.recovery())
        recorder->discard();
}

void ScreenplayDocument::clearSharedScript()
{
    QuirewellDocumentModel emptied = QuirewellDocumentModel::blank(QStringLiteral("A shared script"), now());
    emptied.id = m_model.id;
    emptied.elements.clear();
    m_history.undoStack()->clear();
    const ScriptChange change = replaceModel(std::move(emptied), ScriptChange::Origin::OtherWriter);
    m_displayName = QStringLiteral("A shared script");
    m_windows.closeReading();
    publish(change);
    Q_EMIT changed();
}

void ScreenplayDocument::sharedBlocked(bool signedOut)
{
    m_windows.closeReading();
    if (signedOut)
        setDisplayName(QStringLiteral("A shared script"));
}
