#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ScreenplayDocument;
struct ScreenplayDocumentError;

// The questions and alerts of the document framework: the save question when an edited script closes,
// the shared-script close question, the question about a file changed by another program, the save
// location of an untitled script, and a failed open or save. The window area shows them as sheets on the
// document's window (or modal when it has none).
class ScreenplayDocumentPrompts {
public:
    enum class SaveAnswer {
        Save,
        DontSave,
        Cancel
    };
    // What to do about a script's file that another program changed while the script was edited here.
    enum class DiskAnswer {
        KeepMine, // write the window's version over the file
        TakeDisk, // show the file's version; the window's is kept among the Earlier Versions
        Cancel,   // neither now: the window stays edited and the file as it is
    };

    virtual ~ScreenplayDocumentPrompts() = default;

    // "Do you want to save the changes…?" for an edited script that is closing.
    virtual QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument& document) = 0;
    // The shared-script close question; true when the writer chose to close.
    virtual QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument& document) = 0;
    // The file of an edited script was changed by another program: keep the window's version or take the
    // file's. Without a way to ask, neither.
    virtual QCoro::Task<DiskAnswer> askAboutChangeOnDisk(ScreenplayDocument& document)
    {
        (void)document;
        co_return DiskAnswer::Cancel;
    }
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
