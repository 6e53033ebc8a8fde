#pragma once

#include "model/ScreenplayDocument.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class NativeScreenplayEditor;
class ScreenplayDocumentEditorAdapter;
class ScreenplayEditorSession;

// The window of one open script. It shows the document's name with an edited mark and, for an import,
// where the script came from; its close button asks the document whether it may close. The document
// owns the window and closes it when the document closes.
class ScreenplayDocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    ScreenplayDocumentWindow(ScreenplayDocument& document, std::optional<QString> importedName);
    ~ScreenplayDocumentWindow() override;

    ScreenplayDocument* document() const { return m_document; }
    // The script's editor, the window's central view, and its view state.
    NativeScreenplayEditor* editor() const { return m_editor; }
    ScreenplayEditorSession* editorSession() const { return m_session.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshTitle();

    QPointer<ScreenplayDocument> m_document;
    std::optional<QString> m_importedName;
    std::unique_ptr<ScreenplayEditorSession> m_session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> m_editorDocument;
    NativeScreenplayEditor* m_editor = nullptr;
    bool m_closeCheckRunning = false;
};
