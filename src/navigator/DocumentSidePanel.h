#pragma once

#include "navigator/InspectorPane.h"
#include "navigator/SidePanelResize.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Defaults;
class PlayingIndicator;
class QAbstractButton;
class QToolButton;
class SidePanelTab;

// A value the window owns and the panel reads and writes.
template<typename T> struct SidePanelBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// The panel at the trailing side of a script window: a tab bar (Analysis, when offered, and Listen), a
// Close button, a draggable leading edge that sets its width, and the pane of the chosen tab below a
// divider. It knows nothing of what the panes do: it places the two views it is given. The window owns
// the chosen pane and the width and hands both in as bindings; the panel writes the pane on a tab click
// (Close writes none) and the width while its edge is dragged. Call refresh() when the window's state
// changes, and setListening() when Listen starts or stops. Main thread only.
class DocumentSidePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumWidth = 290;
    static constexpr double maximumWidth = 520;
    static constexpr double defaultWidth = 340;
    static constexpr auto widthKey = "QuirewellSidePanelWidth";

    DocumentSidePanel(SidePanelBinding<std::optional<InspectorPane>> pane, SidePanelBinding<double> width,
                      bool isListening, bool showsAnalysis, QWidget* analysis, QWidget* listen,
                      QWidget* parent = nullptr);
    ~DocumentSidePanel() override;

    // --- The rules, for the window and for tests ---

    // The stored width as the panel reads it: 340 when nothing (or no number) is stored, else kept
    // within 290 to 520. The stored value itself is left as it is.
    static double readWidth(const Defaults& defaults);
    static void storeWidth(Defaults& defaults, double width);
    // The pane the panel shows: Listen when it is chosen or when Analysis is not offered, else Analysis
    // (also while no pane is chosen and the panel is still on screen).
    static InspectorPane shownPane(std::optional<InspectorPane> pane, bool showsAnalysis);
    // Whether the Listen tab shows the playing indicator: while listening with another tab selected.
    static bool showsPlayingIndicator(bool isListening, std::optional<InspectorPane> pane);

    // --- State ---

    void refresh();
    void setListening(bool listening);
    bool isListening() const { return m_isListening; }
    bool showsAnalysis() const { return m_showsAnalysis; }
    void setReduceMotion(bool reduce);

    // --- Parts, for the window's tests and pictures ---
    QAbstractButton* analysisTab() const;
    QAbstractButton* listenTab() const;
    QToolButton* closeButton() const { return m_close; }
    QWidget* resizeHandle() const { return m_handle; }
    PlayingIndicator* playingIndicator() const { return m_indicator; }
    QWidget* shownPaneView() const;

    // The edge's drag, as the pointer drives it: travel in points since the drag began.
    void dragEdge(double translation);
    void endEdgeDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class ResizeHandle;

    void choose(std::optional<InspectorPane> pane);

    SidePanelBinding<std::optional<InspectorPane>> m_pane;
    SidePanelBinding<double> m_width;
    bool m_isListening;
    bool m_showsAnalysis;
    QPointer<QWidget> m_analysis;
    QPointer<QWidget> m_listen;
    SidePanelResize m_resize{minimumWidth, maximumWidth};
    QWidget* m_column = nullptr;
    QWidget* m_paneArea = nullptr;
    SidePanelTab* m_analysisTab = nullptr;
    SidePanelTab* m_listenTab = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_handle = nullptr;
    PlayingIndicator* m_indicator = nullptr;
};
