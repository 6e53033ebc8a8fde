// Closing: the close check for each kind of storage, the close itself, the end of the document's use, and
// emptying or blocking the window of a shared script.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentPrompts.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QUndoStack>

void ScreenplayDocument::releaseWindow(QObject* window)
{
    // Closed now, deleted at the next turn of the event loop, so a window that asked for the close from
    // one of its own handlers is not deleted under it.
    if (!window)
        return;
    if (window->metaObject()->indexOfMethod("close()") >= 0)
        QMetaObject::invokeMethod(window, "close", Qt::DirectConnection);
    window->deleteLater();
}

QCoro::Task<bool> ScreenplayDocument::canClose()
{
    // Text held in place is a change like any other: the question below and the recovery copy see it.
    writePendingEdits();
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
    co_return co_await platformCanClose();
}

QCoro::Task<bool> ScreenplayDocument::platformCanClose()
{
    if (!isEdited())
        co_return true;
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    if (!prompts) {
        // Nobody can be asked whether to keep the changes, so they are not thrown away.
        qCWarning(lcDocument) << "an edited document can't ask whether to save; it stays open";
        co_return false;
    }
    QPointer<ScreenplayDocument> self(this);
    const ScreenplayDocumentPrompts::SaveAnswer answer = co_await prompts->askToSaveChanges(*this);
    if (!self)
        co_return false;
    switch (answer) {
    case ScreenplayDocumentPrompts::SaveAnswer::Cancel:
        co_return false;
    case ScreenplayDocumentPrompts::SaveAnswer::DontSave:
        co_return true;
    case ScreenplayDocumentPrompts::SaveAnswer::Save:
        break;
    }

    QString path = m_filePath;
    if (path.isEmpty()) {
        const std::optional<QString> chosen = co_await prompts->chooseSaveLocation(*this);
        if (!self || !chosen)
            co_return false;
        path = *chosen;
    }
    const SaveOperation operation = path == m_filePath ? SaveOperation::Save : SaveOperation::SaveAs;
    auto saved = co_await save(path, m_fileType, operation);
    if (!self)
        co_return false;
    // The file was changed by another program and the writer answered: it closes once it shows the file.
    if (!saved && saved.error().kind == ScreenplayDocumentError::Kind::ChangedOnDisk)
        co_return !isEdited();
    // The window stays open unless the script is saved somewhere else the writer chooses.
    if (!saved) {
        auto answering = answerFailedSave(saved.error(), SaveOperation::SaveAs);
        co_return co_await answering;
    }
    co_return true;
}

void ScreenplayDocument::close()
{
    if (m_closed)
        return;
    // Held text reaches the model while the windows holding it are whole, before anything closes.
    writePendingEdits();
    m_closed = true;
    m_scriptStorage->close();
    endSession();
    detachFromCloud();

    // Every window that reads the document goes with it: a reading window left open would take edits
    // that nothing saves.
    for (const QPointer<QObject>& window : std::as_const(m_windows))
        releaseWindow(window.data());
    m_windows.clear();
    closeReadingWindows();
    releaseWindow(m_earlierVersionsWindow.data());
    m_earlierVersionsWindow = nullptr;
    Q_EMIT closed();
}

void ScreenplayDocument::endSession()
{
    if (!m_scriptStorage->documentKeepsChanges())
        return;
    writePendingEdits();
    m_scriptStorage->endSession();
    if (isEdited())
        recordVersion(m_model, ScreenplayVersionKind::ClosedWithoutSaving, versionTitle(), m_filePath, std::nullopt);
    if (ScreenplayRecoveryRecording* recorder = recovery())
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
    closeReadingWindows();
    publish(change);
}

void ScreenplayDocument::sharedBlocked(bool signedOut)
{
    closeReadingWindows();
    if (signedOut)
        setDisplayName(QStringLiteral("A shared script"));
}

void ScreenplayDocument::closeReadingWindows()
{
    releaseWindow(m_titlePageWindow.data());
    m_titlePageWindow = nullptr;
    releaseWindow(m_navigatorWindow.data());
    m_navigatorWindow = nullptr;
}
