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
//
// It answers the window-command notifications (ScreenplayWindowCommands) addressed to its document:
// the view mode, zoom and switches it keeps for the editor, and the panes and windows it is asked for.
class ScreenplayDocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr double minimumZoom = 75;
    static constexpr double maximumZoom = 300;

    ScreenplayDocumentWindow(ScreenplayDocument& document, std::optional<QString> importedName);
    ~ScreenplayDocumentWindow() override;

    ScreenplayDocument* document() const { return m_document; }
    // The script's editor, the window's central view, and its view state.
    NativeScreenplayEditor* editor() const { return m_editor; }
    ScreenplayEditorSession* editorSession() const { return m_session.get(); }

    // The view the editor shows: "normal", "page", "speed" or "beatBoard".
    QString viewMode() const { return m_viewMode; }
    // The editor's zoom in percent, 75 to 300.
    double zoom() const { return m_zoom; }
    bool showsSceneStrip() const { return m_showsSceneStrip; }
    bool showsRuler() const { return m_showsRuler; }
    bool showsScriptNotes() const { return m_showsScriptNotes; }

    // Sets the zoom, kept between 75 and 300 percent.
    void setZoom(double percent);

Q_SIGNALS:
    // The view mode, zoom or a switch changed.
    void viewChanged();
    // A command asked for a pane or a window of this script: the navigator, the title page, the writing
    // stats, Analysis, Listen or the Script Assist settings (by the command's name).
    void paneRequested(const QString& command);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshTitle();
    void answer(const QString& command, QObject* object, const QVariantMap& userInfo);

    QPointer<ScreenplayDocument> m_document;
    std::optional<QString> m_importedName;
    std::unique_ptr<ScreenplayEditorSession> m_session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> m_editorDocument;
    NativeScreenplayEditor* m_editor = nullptr;
    bool m_closeCheckRunning = false;
    QString m_viewMode = QStringLiteral("page");
    double m_zoom = 100;
    bool m_showsSceneStrip = true;
    bool m_showsRuler = true;
    bool m_showsScriptNotes = true;
};
