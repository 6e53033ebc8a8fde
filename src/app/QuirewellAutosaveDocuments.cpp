#include "app/QuirewellAutosaveDocuments.h"

#include "document/ScreenplayDocument.h"
#include "document/ScriptSaveCommands.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentPrompts.h"

#include <QPointer>

namespace {

// The failed autosave's message, with "Save As…" beside it; the script is saved where the writer chooses.
QCoro::Task<void> offerElsewhere(QPointer<ScreenplayDocument> document,
                                 std::shared_ptr<ScreenplayDocumentPrompts> prompts, ScreenplayDocumentError error,
                                 std::shared_ptr<QSet<QObject*>> asking)
{
    QObject* const identity = document.data();
    asking->insert(identity);
    auto offering = prompts->offerSaveAs(*document, error);
    const bool elsewhere = co_await offering;
    asking->remove(identity);
    if (!document || !elsewhere)
        co_return;
    auto saving = document->saveCommands().save(ScreenplayDocument::SaveOperation::SaveAs);
    co_await saving;
}

QCoro::Task<void> autosaveAndReport(QPointer<ScreenplayDocument> document, AutosaveDocuments::Done done)
{
    auto saving = document->autosave();
    const auto saved = co_await std::move(saving);
    if (saved) {
        done(std::nullopt);
        co_return;
    }
    // Another program changed the file and the writer took its version (or the window had nothing the file
    // lacked): nothing of theirs is left unsaved, so nothing is said. Still edited (they cancelled, or were
    // asked already), the message says their changes are in the window and offers Save As….
    if (saved.error().kind == ScreenplayDocumentError::Kind::ChangedOnDisk && document && !document->isEdited()) {
        done(std::nullopt);
        co_return;
    }
    done(AutosaveDocuments::Failure{saved.error().message, false});
}

} // namespace

QuirewellAutosaveDocuments::QuirewellAutosaveDocuments(ControllerLookup controller)
    : m_controller(std::move(controller))
{}

QList<QObject*> QuirewellAutosaveDocuments::openDocuments() const
{
    QList<QObject*> documents;
    if (ScreenplayDocumentController* controller = m_controller ? m_controller() : nullptr) {
        for (ScreenplayDocument* document : controller->documents())
            documents.append(document);
    }
    return documents;
}

bool QuirewellAutosaveDocuments::hasUnautosavedChanges(QObject* document) const
{
    const auto* script = qobject_cast<const ScreenplayDocument*>(document);
    return script && !script->isClosed() && script->isEdited();
}

void QuirewellAutosaveDocuments::autosave(QObject* document, Done done)
{
    auto* script = qobject_cast<ScreenplayDocument*>(document);
    if (!script || script->isClosed()) {
        done(std::nullopt);
        return;
    }
    autosaveAndReport(script, std::move(done));
}

void QuirewellAutosaveDocuments::presentError(QObject* document, const Failure& failure)
{
    auto* script = qobject_cast<ScreenplayDocument*>(document);
    if (!script || failure.cancelled)
        return;
    // One question a script: an autosave that fails again before the writer answered asks nothing more.
    if (m_asking->contains(script))
        return;
    if (const std::shared_ptr<ScreenplayDocumentPrompts>& prompts = script->services().prompts)
        offerElsewhere(
            script, prompts,
            ScreenplayDocumentError{ScreenplayDocumentError::Kind::WriteFailed, failure.message, failure.message},
            m_asking);
}
