#include "app/QuirewellAutosaveDocuments.h"

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentPrompts.h"

#include <QPointer>

namespace {

QCoro::Task<void> autosaveAndReport(QPointer<ScreenplayDocument> document, AutosaveDocuments::Done done)
{
    auto saving = document->autosave();
    const auto saved = co_await std::move(saving);
    if (saved)
        done(std::nullopt);
    else
        done(AutosaveDocuments::Failure{saved.error().message, false});
}

} // namespace

QuirewellAutosaveDocuments::QuirewellAutosaveDocuments(ControllerLookup controller)
    : m_controller(std::move(controller))
{
}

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
    if (const std::shared_ptr<ScreenplayDocumentPrompts>& prompts = script->services().prompts)
        prompts->presentError(script, ScreenplayDocumentError{ScreenplayDocumentError::Kind::WriteFailed,
                                                              failure.message, failure.message});
}
