/*
 * Mirrors the model's open flag as the button's active look and turns a click into a change of
 * that flag. The look is set from the model at construction, on its signal, on a click and when
 * the model is swapped.
 */
#include "shared_authorship_views/NativeChangesToolbarButton.h"

#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAnimationScope.h"

NativeChangesToolbarButton::NativeChangesToolbarButton(NativeAttributionModel& model, std::function<void()> onOpen,
                                                       QWidget* parent)
    : NativeToolbarActionLabel(QStringLiteral("Changes"), QStringLiteral("clock.arrow.circlepath"), parent)
    , m_model(&model)
    , m_onOpen(std::move(onOpen))
{
    setToolTip(QStringLiteral("Changes"));
    setActive(model.panelOpen());
    connect(&model, &NativeAttributionModel::panelOpenChanged, this, &NativeChangesToolbarButton::setActive);
    connect(this, &QToolButton::clicked, this, [this] {
        // The look follows the model, not the click.
        setActive(m_model && m_model->panelOpen());
        if (!m_model)
            return;
        const bool opening = !m_model->panelOpen();
        if (opening && m_onOpen)
            m_onOpen();
        // m_onOpen can run any code, so the model is checked again before it is used.
        if (!m_model)
            return;
        // The panel springs in or out with the toggle.
        const NativeAnimationScope animated(toggleSpring);
        // The scope has to be alive during this call, since the panel's host reads the current
        // spring when the flag changes.
        m_model->setPanelOpen(opening);
    });
}

void NativeChangesToolbarButton::setModel(NativeAttributionModel& model)
{
    if (m_model == &model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = &model;
    setActive(model.panelOpen());
    connect(&model, &NativeAttributionModel::panelOpenChanged, this, &NativeChangesToolbarButton::setActive);
}
