#pragma once

#include "recovery/RecoveryDocument.h"

#include <QPointer>

class ScreenplayDocumentController;

// The application's document controller as the recovery area opens documents with it.
class DocumentControllerOpening final : public RecoveryDocumentOpening {
public:
    explicit DocumentControllerOpening(ScreenplayDocumentController* controller);

    void openFile(const QString& path, Opened done) override;
    std::shared_ptr<RecoveryDocument> openUntitled(const QuirewellDocumentModel& model,
                                                   const QString& displayName) override;

private:
    QPointer<ScreenplayDocumentController> m_controller;
};
