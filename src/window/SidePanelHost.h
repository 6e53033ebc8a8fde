#pragma once

#include "navigator/InspectorPane.h"

#include <QWidget>

#include <functional>
#include <optional>

class DocumentListenPlayer;
class DocumentSidePanel;

// The thin host of a script window's side panel (DocumentSidePanel), at the window's trailing edge while
// a pane is open. It hands the panel the window's pane, the side-panel width (one stored value for every
// window, read within 290…520 points: a stored value outside that range shows clamped and stays stored
// until the writer resizes) and whether Listen audio is sounding, derived from the Listen player. It
// keeps no state.
class SidePanelHost : public QWidget {
    Q_OBJECT

public:
    struct Bindings {
        std::function<std::optional<InspectorPane>()> pane;
        std::function<void(std::optional<InspectorPane>)> setPane;
        std::function<double()> width;
        std::function<void(double)> setWidth;
        std::function<bool()> showsAnalysis;
        std::function<QWidget*(QWidget* parent)> analysis;
        std::function<QWidget*(QWidget* parent)> listen;
    };

    SidePanelHost(DocumentListenPlayer& player, Bindings bindings, QWidget* parent = nullptr);

    // The width the panel shows for a stored width.
    static double shownWidth(double stored);
    bool isListening() const;
    DocumentSidePanel* panel() const { return m_panel; }
    // Brings the panel in line with the pane, the width and the player.
    void refresh();

private:
    DocumentListenPlayer& m_player;
    DocumentSidePanel* m_panel = nullptr;
};
