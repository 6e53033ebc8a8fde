#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ScreenplayDocument;
struct ScreenplayDocumentError;

// The questions and alerts of the document framework: the save question when an edited script closes,
// the shared-script close question, the save location of an untitled script, and a failed open or save.
// The window area shows them as sheets on the document's window (or modal when it has none).
class ScreenplayDocumentPrompts {
public:
    enum class SaveAnswer { Save, DontSave, Cancel };

    virtual ~ScreenplayDocumentPrompts() = default;

    // "Do you want to save the changes…?" for an edited script that is closing.
    virtual QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument& document) = 0;
    // The shared-script close question; true when the writer chose to close.
    virtual QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument& document) = 0;
    // Where to save an untitled script; nothing when the writer cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(ScreenplayDocument& document) = 0;
    // Shows a failed open or save. `document` is null for a file that never opened.
    virtual void presentError(ScreenplayDocument* document, const ScreenplayDocumentError& error) = 0;
    // Shows a save the disk refused, offering "Save As…" to put the script somewhere else; true when the
    // writer chose it. Prompts that cannot offer it only show the error.
    virtual QCoro::Task<bool> offerSaveAs(ScreenplayDocument& document, const ScreenplayDocumentError& error)
    {
        presentError(&document, error);
        co_return false;
    }
};
