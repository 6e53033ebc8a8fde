/*
 * Creates and deletes the panel as the conditions for showing it change, and sets its own width to
 * match. The model's signal and setOtherPanelOpen() both lead to update(), while the selected
 * element is stored here so that a panel made later starts with it.
 */
#include "shared/authorship/views/NativeChangesPanelHost.h"

#include "document/ScreenplayDocument.h"
#include "shared/authorship/attribution/NativeAttributionModel.h"
#include "shared/authorship/views/NativeChangesPanel.h"

#include <QHBoxLayout>

NativeChangesPanelHost::NativeChangesPanelHost(NativeAttributionModel& model, ScreenplayDocument& document,
                                               QWidget* parent)
    : QWidget(parent), m_model(&model), m_document(&document)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(&model, &NativeAttributionModel::panelOpenChanged, this, &NativeChangesPanelHost::update);
    // A model that is already open sends no signal for it, so the first state is read here.
    update();
}

void NativeChangesPanelHost::setSelectedElementID(std::optional<qint64> id)
{
    m_selected = id;
    if (m_panel)
        m_panel->setSelectedElementID(id);
}

void NativeChangesPanelHost::setOtherPanelOpen(bool open)
{
    const bool opened = open && !m_otherPanelOpen;
    // Stored before the model is told to close, because its signal can call update(), which reads
    // this flag.
    m_otherPanelOpen = open;
    if (opened && m_model)
        m_model->setPanelOpen(false);
    update();
}

void NativeChangesPanelHost::update()
{
    const bool shows = m_model && m_document && m_model->panelOpen() && !m_otherPanelOpen;
    if (shows && !m_panel) {
        m_panel = new NativeChangesPanel(*m_model, *m_document, this);
        m_panel->setSelectedElementID(m_selected);
        layout()->addWidget(m_panel);
        m_panel->show();
    } else if (!shows && m_panel) {
        // Deleting the widget also clears the QPointer and removes it from the layout, so the next
        // showing builds a new panel.
        delete m_panel.data();
    }
    setFixedWidth(shows ? NativeChangesPanel::panelWidth : 0);
}
