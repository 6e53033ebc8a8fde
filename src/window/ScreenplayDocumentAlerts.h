#pragma once

#include "model/ScreenplayDocumentPrompts.h"

class QWidget;

// The document framework's questions and alerts as message boxes and file dialogs: a sheet on the
// document's first window, or application-modal when it has none. Each question is awaited without
// blocking the event loop.
class ScreenplayDocumentAlerts final : public ScreenplayDocumentPrompts {
public:
    QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument& document) override;
    QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument& document) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(ScreenplayDocument& document) override;
    void presentError(ScreenplayDocument* document, const ScreenplayDocumentError& error) override;

    // The window a document's questions are shown on, or none.
    static QWidget* windowOf(const ScreenplayDocument* document);
};
