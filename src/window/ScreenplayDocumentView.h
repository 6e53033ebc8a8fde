#pragma once

#include "editor/NativeEditorViewMode.h"
#include "document/ScreenplayDocument.h"
#include "navigator/InspectorPane.h"
#include "window/ScreenplayWindowServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class Defaults;
class ScreenplayDocumentMetrics;
class ScreenplayEditorSession;

// The state of one script window and its rules, apart from the widgets that show it: the editor
// session, the Listen and Analysis tools, the side panel's pane and width, the two sheets, the window
// commands addressed to its document, and what the toolbar and status bar show. The window's widgets
// read it and call its operations; a test drives it without a window.
//
// Window commands (ScreenplayWindowCommands) reach only the view whose document is the command's
// object, compared by identity. The side panel's width is one value for all windows, kept in the
// defaults under "QuirewellSidePanelWidth", and every view follows a change of it at once.
// Main thread only.
class ScreenplayDocumentView : public QObject {
    Q_OBJECT

public:
    static constexpr auto sidePanelWidthKey = "QuirewellSidePanelWidth";
    static constexpr double defaultSidePanelWidth = 340;
    static constexpr double minimumBeatBoardZoom = 50;
    static constexpr double maximumBeatBoardZoom = 200;
    static constexpr auto toolsTurnedOffNotice = "Listen and Analysis are turned off by someone on this script.";

    // What a window may start with besides its document; windows opened by the document pass nothing.
    struct Arguments {
        std::optional<InspectorPane> inspector;
        std::unique_ptr<DocumentAnalysisModel> previewAnalysis;
        std::unique_ptr<DocumentListenModel> previewListen;
        std::optional<NativeEditorViewMode> previewViewMode;
        // Used instead of a session of the view's own; it must outlive the view.
        ScreenplayEditorSession* previewEditorSession = nullptr;
        std::unique_ptr<DocumentSharedTools> previewSharedTools;
        // The application's opt-in; the services' one (or off) when absent.
        ListenAndAnalysisSwitch* listenAndAnalysis = nullptr;
        // Where the side panel's width is kept; the standard defaults when absent.
        Defaults* defaults = nullptr;
    };

    // One toolbar button as it stands now.
    struct ToolbarButton {
        bool present = true;
        bool enabled = true;
        bool active = false;
        QString help;

        friend bool operator==(const ToolbarButton&, const ToolbarButton&) = default;
    };

    struct ToolbarState {
        ToolbarButton library;
        ToolbarButton beatBoard;
        bool viewModeAllowsBeatBoard = true;
        ToolbarButton titlePage;
        bool elementPickerEnabled = true;
        ToolbarButton writingStats;
        ToolbarButton navigator;
        ToolbarButton changes;
        ToolbarButton analysis;
        ToolbarButton listen;

        friend bool operator==(const ToolbarState&, const ToolbarState&) = default;
    };

    // The view reads `services` (none: an empty value) for as long as it lives, and hands them to the
    // window's parts.
    ScreenplayDocumentView(ScreenplayDocument& document, std::shared_ptr<const ScreenplayWindowServices> services,
                           QObject* parent = nullptr);
    ScreenplayDocumentView(ScreenplayDocument& document, std::shared_ptr<const ScreenplayWindowServices> services,
                           Arguments arguments, QObject* parent = nullptr);
    ~ScreenplayDocumentView() override;

    // What the window was given by the areas above it.
    const ScreenplayWindowServices& services() const { return *m_services; }
    // The same, for a part that keeps them past the view.
    const std::shared_ptr<const ScreenplayWindowServices>& sharedServices() const { return m_services; }

    ScreenplayDocument* document() const { return m_document; }
    ScreenplayEditorSession& editorSession() const { return *m_session; }
    DocumentListenModel& listenModel() const { return *m_listen; }
    DocumentAnalysisModel& analysisModel() const { return *m_analysis; }
    DocumentSharedTools& sharedTools() const { return *m_sharedTools; }
    ListenAndAnalysisSwitch& listenAndAnalysis() const { return *m_listenAndAnalysis; }
    // The script's local analysis, kept up to date a moment after each edit.
    ScreenplayDocumentMetrics& metrics() const { return *m_metrics; }

    // --- Side panel ---

    std::optional<InspectorPane> inspectorPane() const { return m_inspectorPane; }
    // The one place that changes the pane for the writer: closing it pauses Listen audio that is
    // sounding; switching panes leaves playback alone.
    void setPane(std::optional<InspectorPane> pane);
    // The Analysis and Listen buttons and commands: opens the pane, switches to it, or closes it when it
    // is the one open. Does nothing while Listen and Analysis are off, while a shared script blocks,
    // and, for Analysis, while the shared tools are hidden.
    void toggle(InspectorPane pane);
    // The stored width, as stored (the side panel host clamps what it shows).
    double sidePanelWidth() const;
    void setSidePanelWidth(double width);
    // The side panel is shown: a pane is chosen, the tools are on and the shared script does not block.
    bool showsSidePanel() const;
    // The Analysis pane is offered.
    bool showsAnalysis() const;
    // The Changes panel of a shared script is shown.
    bool showsChangesPanel() const;
    // The document is a shared script whose status blocks editing.
    bool isBlocking() const;

    // --- Sheets ---

    bool showsWritingStats() const { return m_showsWritingStats; }
    void setShowsWritingStats(bool shows);
    bool showsScriptAssistSettings() const { return m_showsScriptAssistSettings; }
    void setShowsScriptAssistSettings(bool shows);

    // --- Window lifetime ---

    // The window came on screen: applies the preview view mode, keeps the library window hidden, hooks
    // the tools up to the document, and from now on a change of the cloud documents' lineage has the
    // document take a random id if it needs one.
    void appeared();
    // The window left the screen: Listen stops, and lineage changes are no longer followed.
    void disappeared();

    // --- Window commands ---

    // Acts on a window command when `object` is this view's document; anything else is dropped.
    void answer(const QString& command, QObject* object, const QVariantMap& userInfo);

    // --- Status bar ---

    // The location texts at the row's start: "Page 3 of 12", the scene and the element kind, or on the
    // beat board "Beat Board" and the scene count.
    QStringList locationTexts() const;
    QString currentSceneLabel() const;
    QString saveStatusHelp() const;
    double activeZoom() const;
    void setActiveZoom(double percent);
    // "cast-list" reads Cast List.
    static QString elementKindLabel(const QString& type);

    // --- Toolbar ---

    ToolbarState toolbarState() const;
    // Switches to the beat board when the script may be edited and a board is installed.
    void showBeatBoard();
    bool beatBoardAvailable() const;

    // The document id to use with the service: a lower-case UUID, or "quirewell-" and one; none for any
    // other id.
    static std::optional<QString> serviceIdentity(const QString& documentID);

Q_SIGNALS:
    void paneChanged();
    void sidePanelWidthChanged();
    void sheetsChanged();
    // Something the toolbar shows may have changed.
    void toolbarChanged();
    // The editor should go to an element and take the keyboard.
    void goToElementRequested(qint64 elementID);
    // The window should bring the script's title-page or navigator window forward.
    void titlePageRequested();
    void navigatorRequested();

private:
    // The caret's scene as last counted: the caret's element, where it stands in the list now and the
    // headings at or above it, and the headings of the whole list. Each change of the elements moves the
    // counts by the headings its stretch took away and put in, so a keystroke looks only at the lines it
    // replaced; a change over the caret's line, or one that does not fit, leaves the caret's count to be
    // counted again.
    struct SceneCount {
        qint64 id = 0;
        qsizetype index = -1;
        int number = 0;
        qsizetype count = -1; // the elements the counts stand for; none counted when negative
        int headings = -1;    // every heading of the list; not counted when negative

        void take(const ElementSplice& splice);
    };
    mutable SceneCount m_sceneCount;
    int sceneHeadings() const;
    void turnOff();
    void hiddenChanged(bool hidden);
    void contentChanged(const ScriptChange& change);
    void documentChanged();
    void followSharedDocumentID();
    std::optional<QString> sharedDocumentID() const;

    // First, so that it goes last: the tools made from it go before it.
    std::shared_ptr<const ScreenplayWindowServices> m_services;
    QPointer<ScreenplayDocument> m_document;
    std::unique_ptr<ScreenplayEditorSession> m_ownSession;
    ScreenplayEditorSession* m_session = nullptr;
    std::unique_ptr<DocumentListenModel> m_listen;
    std::unique_ptr<DocumentAnalysisModel> m_analysis;
    std::unique_ptr<DocumentSharedTools> m_sharedTools;
    std::unique_ptr<ScreenplayDocumentMetrics> m_metrics;
    ListenAndAnalysisSwitch* m_listenAndAnalysis = nullptr;
    Defaults* m_defaults = nullptr;
    std::optional<InspectorPane> m_inspectorPane;
    std::optional<NativeEditorViewMode> m_previewViewMode;
    bool m_showsWritingStats = false;
    bool m_showsScriptAssistSettings = false;
    // Values whose changes the handlers act on.
    bool m_wasEnabled = false;
    bool m_wasBlocking = false;
    QString m_documentID;
    std::optional<QString> m_sharedDocumentID;
    QMetaObject::Connection m_lineageChanged;
};
