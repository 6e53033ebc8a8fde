#pragma once

#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeSpring.h"
#include "window/NativeToolbarActionLabel.h"

#include <QPointer>

#include <functional>

// The toolbar's Changes button: opens the Changes panel (running `onOpen` first, which closes the
// window's other side pane) or closes it; active while the panel is open.
class NativeChangesToolbarButton : public NativeToolbarActionLabel {
    Q_OBJECT

public:
    NativeChangesToolbarButton(NativeAttributionModel& model, std::function<void()> onOpen, QWidget* parent = nullptr);

    // Follows another model (the window's session was replaced), showing its flag.
    void setModel(NativeAttributionModel& model);
    NativeAttributionModel* model() const { return m_model; }

    // The spring the click toggles the panel in.
    static constexpr NativeSpring toggleSpring{0.32, 0.86};

private:
    QPointer<NativeAttributionModel> m_model;
    std::function<void()> m_onOpen;
};
