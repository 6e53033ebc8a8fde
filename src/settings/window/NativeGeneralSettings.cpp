/*
 * Builds the general page and ties its one check box to NativeIntelligencePreferences in both
 * directions; the other rows are fixed text.
 */
#include "settings/window/NativeGeneralSettings.h"

#include "layout/scriptassist/NativeIntelligencePreferences.h"

#include <QLabel>
#include <QCheckBox>
#include <QVBoxLayout>

NativeGeneralSettings::NativeGeneralSettings(NativeIntelligencePreferences& intelligence, QWidget* parent)
    : SettingsForm(parent)
    , m_intelligence(&intelligence)
{
    QVBoxLayout* rows = addSection(tr("Intelligence"));
    m_toggle = new QCheckBox(tr("Use what you have written so far"), widget());
    rows->addWidget(m_toggle);
    rows->addWidget(secondaryText(tr("Suggests the characters already in your scene before the rest. Turn this off "
                                     "and the editor works exactly as it did before."),
                                  widget()));
    rows = addSection(tr("Local documents"));
    rows->addWidget(labelledRow(tr("Screenplay folder"), QStringLiteral("~/Documents/Quirewell"), widget()));
    rows->addWidget(secondaryText(tr("Cloud access is optional and never blocks local launch or editing."), widget()));

    // Set before the connection below, so showing the stored value does not call setEnabled().
    m_toggle->setChecked(intelligence.isEnabled());
    // toggled also fires when enabledChanged sets the box, so a change made elsewhere calls
    // setEnabled() once more with the same value. It ends there, because setChecked() emits
    // nothing when the state is already right.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        if (m_intelligence)
            m_intelligence->setEnabled(on);
    });
    connect(&intelligence, &NativeIntelligencePreferences::enabledChanged, m_toggle, &QCheckBox::setChecked);
}
