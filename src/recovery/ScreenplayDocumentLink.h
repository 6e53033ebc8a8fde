#pragma once

#include "recovery/RecoveryDocument.h"

#include <QPointer>

#include <memory>

class ScreenplayDocument;

// An open ScreenplayDocument as the recovery area sees it. Each document has one link, kept alive by the
// document itself, so a weak reference to the link ends when the document goes.
class ScreenplayDocumentLink final : public RecoveryDocument {
public:
    // The link of `document`, made on first use; nothing for no document.
    static std::shared_ptr<RecoveryDocument> of(ScreenplayDocument* document);

    explicit ScreenplayDocumentLink(ScreenplayDocument* document);

    QuirewellDocumentModel model() const override;
    bool isEdited() const override;
    bool canEdit() const override;
    QString versionTitle() const override;
    QString displayName() const override;
    QString filePath() const override;
    bool keepsCopiesSealed() const override;
    // Refused for a shared script and for one that takes no edits now.
    bool restoreContent(const QuirewellDocumentModel& model, const QString& actionName) override;
    void showWindows() override;
    void closeEarlierVersionsWindow() override;

private:
    QPointer<ScreenplayDocument> m_document;
};
