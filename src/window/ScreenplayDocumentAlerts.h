#pragma once

#include "document/ScreenplayDocumentPrompts.h"

class QDialog;
class QWidget;

// The document framework's questions and alerts as message boxes and file dialogs: a sheet on the
// document's first window, or application-modal when it has none. Each question is awaited without
// blocking the event loop.
class ScreenplayDocumentAlerts final : public ScreenplayDocumentPrompts {
public:
    QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument& document) override;
    QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument& document) override;
    QCoro::Task<DiskAnswer> askAboutChangeOnDisk(ScreenplayDocument& document) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(ScreenplayDocument& document) override;
    void presentError(ScreenplayDocument* document, const ScreenplayDocumentError& error) override;
    QCoro::Task<bool> offerSaveAs(ScreenplayDocument& document, const ScreenplayDocumentError& error) override;

    // What the save panel proposes for a script without a file: its display name (with ".qwg"); for an
    // imported script, a path in the screenplay folder whose name no file there has yet.
    static QString proposedSavePath(const ScreenplayDocument& document);
    // The window a document's questions are shown on, or none.
    static QWidget* windowOf(const ScreenplayDocument* document);

    // Opens `dialog` and waits, without blocking the event loop, until it is answered (its result), or
    // gone with the window it was shown on (nothing). The dialog is deleted afterwards.
    static QCoro::Task<std::optional<int>> resultOf(QDialog* dialog);
    // A save panel titled `title` on `parent` (application-modal without one) for files of `nameFilter`,
    // ending in `suffix`, that suggests `suggestedName`; the chosen path, or nothing when the writer
    // cancelled. A bare name is proposed in the folder file dialogs start in, and the folder chosen is
    // where the next one starts.
    static QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* parent, QString title, QString nameFilter,
                                                              QString suffix, QString suggestedName);
};
