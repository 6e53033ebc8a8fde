#pragma once

#include "shared/authorship/attribution/NativeAttributionModel.h"
#include "shared/authorship/views/NativeChangesPanel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ScreenplayDocument;

// The Changes panel's slot in the window's main row: the panel while the model wants it and no other
// side pane is open, else nothing (no width). Another pane opening closes the panel. The window tells
// it the caret's element and whether another pane is open. Main thread.
class NativeChangesPanelHost : public QWidget {
    Q_OBJECT

public:
    NativeChangesPanelHost(NativeAttributionModel& model, ScreenplayDocument& document, QWidget* parent = nullptr);

    void setSelectedElementID(std::optional<qint64> id);
    void setOtherPanelOpen(bool open);
    bool otherPanelOpen() const { return m_otherPanelOpen; }
    // The panel when shown, else none.
    NativeChangesPanel* panel() const { return m_panel; }

private:
    void update();

    QPointer<NativeAttributionModel> m_model;
    QPointer<ScreenplayDocument> m_document;
    std::optional<qint64> m_selected;
    bool m_otherPanelOpen = false;
    QPointer<NativeChangesPanel> m_panel;
};
