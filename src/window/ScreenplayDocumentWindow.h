#pragma once

#include "model/ScreenplayDocument.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

// The window of one open script. It shows the document's name with an edited mark and, for an import,
// where the script came from; its close button asks the document whether it may close. The document
// owns the window and closes it when the document closes.
class ScreenplayDocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    ScreenplayDocumentWindow(ScreenplayDocument& document, std::optional<QString> importedName);
    ~ScreenplayDocumentWindow() override;

    ScreenplayDocument* document() const { return m_document; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshTitle();

    QPointer<ScreenplayDocument> m_document;
    std::optional<QString> m_importedName;
    bool m_closeCheckRunning = false;
};
