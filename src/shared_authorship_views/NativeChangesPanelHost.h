#pragma once

#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeChangesPanel.h"
#include "shared_authorship_views/NativeSpring.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class ScreenplayDocument;
class ScreenplayWindowCommands;

// The Changes panel's slot in the window's main row: the panel while the model wants it and no other
// side pane is open, else nothing (no width). Another pane opening closes the panel. The window tells
// it the caret's element and whether another pane is open. A change made inside an animation scope (the
// toolbar button's toggle) moves the panel in from the trailing edge while it fades in, or out while it
// fades out, on that scope's spring; any other change (Close, the other pane) is at once. Main thread.
class NativeChangesPanelHost : public QWidget {
    Q_OBJECT

public:
    // The panel posts its scenes' go-to commands to `commands` (none: nowhere).
    NativeChangesPanelHost(NativeAttributionModel& model, ScreenplayDocument& document,
                           ScreenplayWindowCommands* commands, QWidget* parent = nullptr);

    // Shows another model (the window's session was replaced): the panel goes at once and follows the new
    // model's flag from then on.
    void setModel(NativeAttributionModel& model);
    NativeAttributionModel* model() const { return m_model; }
    void setSelectedElementID(std::optional<qint64> id);
    void setOtherPanelOpen(bool open);
    bool otherPanelOpen() const { return m_otherPanelOpen; }
    // The panel when shown, also while it moves in or out; else none.
    NativeChangesPanel* panel() const { return m_panel; }
    // How far the panel is in: 0 gone, 1 wholly shown (a spring may pass 1 a little on the way).
    double shownFraction() const { return m_shown; }
    // The panel's opacity now.
    double panelOpacity() const;
    // The running move, for tests to stop at a moment of their choosing.
    QVariantAnimation& motion() { return m_motion; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void update();
    void place(double fraction);
    void settle();

    QPointer<NativeAttributionModel> m_model;
    QPointer<ScreenplayDocument> m_document;
    QPointer<ScreenplayWindowCommands> m_commands;
    std::optional<qint64> m_selected;
    bool m_otherPanelOpen = false;
    QPointer<NativeChangesPanel> m_panel;
    QPointer<QGraphicsOpacityEffect> m_fade;
    double m_shown = 0;
    // The move: linear time from 0 to 1, through the spring from `m_from` to `m_to`.
    QVariantAnimation m_motion;
    NativeSpring m_spring;
    double m_from = 0;
    double m_to = 0;
};
