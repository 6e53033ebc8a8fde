// Saving and closing: the snapshot taken when a save begins, the saves in flight, the atomic write on the
// save queue, what a successful save records, the autosave, change counting, the close check, the close, the
// end of the document's use, and emptying or blocking the window of a shared script.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScriptPendingSaves.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptSaveCommands.h"
#include "platform/Async.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPromise>
#include <QUndoStack>

int ScreenplayDocument::pendingSaveCount() const
{
    return m_pendingSaves->count();
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>>
ScreenplayDocument::save(QString path, QString typeName, SaveOperation operation)
{
    // A shared script's text lives in its shared engine: only a copy may be saved, and only while the
    // session allows it.
    if (!m_scriptStorage->maySave(operation == SaveOperation::SaveTo, canSaveCopy()))
        co_return std::unexpected(ScreenplayDocumentError::noPermission(path));
    // Another window's script lives in that file: writing this one over it would lose the other's work
    // at its next save, or this one's.
    if (const auto* controller = qobject_cast<const ScreenplayDocumentController*>(parent())) {
        const ScreenplayDocument* holder = controller->documentForPath(path);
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
        co_return self && closeAnyway;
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
        m_copies.recordVersion(m_model, ScreenplayVersionKind::ClosedWithoutSaving, versionTitle(), m_filePath, std::nullopt);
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
