#include "document/ScriptSaveCommands.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScreenplayDocumentServices.h"
#include "document/ScriptPartHost.h"
#include "document/ScriptTypeName.h"

#include <QPointer>

QCoro::Task<bool> ScriptSaveCommands::save(SaveOperation operation)
{
    if (operation == SaveOperation::AutosaveInPlace)
        operation = SaveOperation::Save;
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_host.services().prompts;
    // The commands go with their document: `this` is alive while it is.
    QPointer<QObject> self(m_host.scriptContext());
    const SaveOperation asked = operation;

    QString path = operation == SaveOperation::Save ? m_host.filePath() : QString();
    QString typeName = m_host.fileType();
    if (path.isEmpty()) {
        if (!prompts) {
            qCWarning(lcDocument) << "nobody can be asked where to save a script";
            co_return false;
        }
        auto choosing = prompts->chooseSaveLocation(m_host.askedAbout());
        const std::optional<QString> chosen = co_await choosing;
        if (!self || !chosen)
            co_return false;
        path = *chosen;
        // What the panel saves is always a script file of this program's own.
        typeName = nativeScriptTypeName();
        if (operation == SaveOperation::Save)
            operation = SaveOperation::SaveAs;
    }
    auto saving = m_host.save(path, typeName, operation);
    const auto saved = co_await saving;
    if (!self)
        co_return bool(saved);
    if (!saved) {
        if (!prompts)
            co_return false;
        // A change on disk was put to the writer already: their answer stands, with no message after it.
        if (saved.error().kind == ScreenplayDocumentError::Kind::ChangedOnDisk)
            co_return false;
        auto answering = answerFailure(saved.error(),
                                       asked == SaveOperation::SaveTo ? SaveOperation::SaveTo : SaveOperation::SaveAs);
        co_return co_await answering;
    }
    co_return true;
}

QCoro::Task<bool> ScriptSaveCommands::answerFailure(ScreenplayDocumentError error, SaveOperation elsewhere)
{
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_host.services().prompts;
    QPointer<QObject> self(m_host.scriptContext());
    if (!prompts)
        co_return false;
    // The script stays edited in its window; when the disk refused the bytes the writer may put it
    // somewhere that takes them.
    if (error.kind != ScreenplayDocumentError::Kind::WriteFailed) {
        prompts->presentError(&m_host.askedAbout(), error);
        co_return false;
    }
    auto offering = prompts->offerSaveAs(m_host.askedAbout(), error);
    const bool chosen = co_await offering;
    if (!self || !chosen)
        co_return false;
    auto savingElsewhere = save(elsewhere);
    co_return co_await savingElsewhere;
}

QCoro::Task<bool> ScriptSaveCommands::askBeforeClosing()
{
    if (!m_host.isEdited())
        co_return true;
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_host.services().prompts;
    if (!prompts) {
        // Nobody can be asked whether to keep the changes, so they are not thrown away.
        qCWarning(lcDocument) << "an edited document can't ask whether to save; it stays open";
        co_return false;
    }
    QPointer<QObject> self(m_host.scriptContext());
    const ScreenplayDocumentPrompts::SaveAnswer answer = co_await prompts->askToSaveChanges(m_host.askedAbout());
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

    QString path = m_host.filePath();
    if (path.isEmpty()) {
        const std::optional<QString> chosen = co_await prompts->chooseSaveLocation(m_host.askedAbout());
        if (!self || !chosen)
            co_return false;
        path = *chosen;
    }
    const SaveOperation operation = path == m_host.filePath() ? SaveOperation::Save : SaveOperation::SaveAs;
    auto saved = co_await m_host.save(path, m_host.fileType(), operation);
    if (!self)
        co_return false;
    // The file was changed by another program and the writer answered: it closes once it shows the file.
    if (!saved && saved.error().kind == ScreenplayDocumentError::Kind::ChangedOnDisk)
        co_return !m_host.isEdited();
    // The window stays open unless the script is saved somewhere else the writer chooses.
    if (!saved) {
        auto answering = answerFailure(saved.error(), SaveOperation::SaveAs);
        co_return co_await answering;
    }
    co_return true;
}
