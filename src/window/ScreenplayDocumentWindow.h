#pragma once

#include "document/ScreenplayDocument.h"
#include "editor/NativeEditorViewMode.h"
#include "window/SidePanelHost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class NativeScreenplayEditor;
class QPropertyAnimation;
class QHBoxLayout;
class ScreenplayDocumentEditorAdapter;
class ScreenplayDocumentToolbar;
class ScreenplayDocumentView;
class ScreenplayEditorSession;
class ScreenplayStatusBar;
class ScreenplayWindowContent;
struct ScreenplayWindowServices;

// The window of one open script. It shows the document's name with an edited mark and, for an import,
// where the script came from; its close button asks the document whether it may close. The document
// owns the window and closes it when the document closes.
//
// Inside: the toolbar; the window content (notices, scene outline strip, ruler and editor or beat board)
// above the status bar; beside them the Changes panel of a shared script and the side panel with
// Analysis or Listen. The window's state and rules live in its ScreenplayDocumentView, which answers the
// window commands addressed to its document.
class ScreenplayDocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr double minimumZoom = 75;
    static constexpr double maximumZoom = 300;

    // The window and its parts read `services` (none: an empty value) for as long as they live.
    ScreenplayDocumentWindow(ScreenplayDocument& document, std::shared_ptr<const ScreenplayWindowServices> services,
                             std::optional<QString> importedName);
    ~ScreenplayDocumentWindow() override;

    ScreenplayDocument* document() const { return m_document; }
    // The script's editor and its view state.
    NativeScreenplayEditor* editor() const { return m_editor; }
    ScreenplayEditorSession* editorSession() const;
    ScreenplayDocumentView* view() const { return m_view.get(); }
    ScreenplayDocumentToolbar* toolbar() const { return m_toolbar; }
    ScreenplayWindowContent* content() const { return m_content; }
    ScreenplayStatusBar* screenplayStatusBar() const { return m_statusBar; }
    // The side panel while it is shown.
    SidePanelHost* sidePanel() const { return m_sidePanel; }

    // The view the editor shows.
    NativeEditorViewMode viewMode() const;
    // The editor's zoom in percent, 75 to 300.
    double zoom() const;
    bool showsSceneStrip() const;
    bool showsRuler() const;
    bool showsScriptNotes() const;

    // Sets the zoom, kept between 75 and 300 percent.
    void setZoom(double percent);
    // Selects an element's paragraph, scrolls it into view and gives the editor the keyboard.
    void goToElement(qint64 elementID);
    // Says over the foot of the script, for a few seconds, what was just done elsewhere (an export); a
    // newer notice takes the place of the one still shown.
    void showNotice(const QString& text);
    // Brings this window forward, restored if it was minimized, and makes it the window the keyboard goes
    // to. The document controller calls it when the script is opened again: a window already on the screen
    // is only raised by being shown again, and a minimized one not even that.
    Q_INVOKABLE void takeKeyboard();

Q_SIGNALS:
    // The view mode, zoom or a switch changed.
    void viewChanged();
    // A command asked for a pane or a window of this script: the navigator, the title page, the writing
    // stats, Analysis, Listen or the Script Assist settings (by the command's name).
    void paneRequested(const QString& command);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab goes through the window in reading order (WindowTabOrder), not in the order its parts were made.
    bool focusNextPrevChild(bool next) override;

private:
    void refreshTitle();
    void noteRequest(const QString& command, QObject* object);
    void refreshSidePanel();
    // `mayGrow`: the window may widen to the new minimum (a panel opened), else it keeps its width.
    void refreshMinimumWidth(bool mayGrow = true);
    void refreshChangesPanel();
    void refreshSheets();
    void showReadingWindow(ScriptWindows::Reading kind);

    QPointer<ScreenplayDocument> m_document;
    std::optional<QString> m_importedName;
    std::unique_ptr<ScreenplayDocumentView> m_view;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> m_editorDocument;
    NativeScreenplayEditor* m_editor = nullptr;
    ScreenplayDocumentToolbar* m_toolbar = nullptr;
    ScreenplayWindowContent* m_content = nullptr;
    ScreenplayStatusBar* m_statusBar = nullptr;
    QHBoxLayout* m_workspace = nullptr;
    QWidget* m_sidePanelSlot = nullptr;
    QPointer<SidePanelHost> m_sidePanel;
    QPropertyAnimation* m_sidePanelMotion = nullptr;
    QPointer<QWidget> m_changesPanel;
    bool m_tearingDown = false;
    int m_toolbarWidth = 0; // the toolbar's width the window's minimum last held
    QPointer<QWidget> m_writingStatsSheet;
    QPointer<QWidget> m_scriptAssistSheet;
    QPointer<QWidget> m_notice;
    bool m_closeCheckRunning = false;
};
