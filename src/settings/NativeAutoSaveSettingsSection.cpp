/*
 * Ties one switch and its explanatory line to the preference for how new scripts are stored. A
 * request from the switch is written to the preference, the preference announces the change, and
 * refresh() then sets both the switch and the text from the stored value. A change made elsewhere
 * takes the same path, so the two widgets agree with the preference and with each other.
 */
#include "settings/NativeAutoSaveSettingsSection.h"

#include "document/NativeCloudSyncPreferences.h"
#include "window/NativeSwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString NativeAutoSaveSettingsSection::title()
{
    return QStringLiteral("AutoSave to Quirewell Cloud");
}

QString NativeAutoSaveSettingsSection::switchTitle()
{
    return QStringLiteral("Turn on AutoSave for new scripts");
}

// Static and free of widget state, so the wording for either value can be had without building the
// section.
QString NativeAutoSaveSettingsSection::explanation(bool newScriptsUseAutoSave)
{
    if (newScriptsUseAutoSave)
        return QStringLiteral("New scripts live in Quirewell Cloud and save themselves as you type, encrypted so only "
                              "you can read them. Turn AutoSave off for any script with the switch in its toolbar.");
    return QStringLiteral("New scripts start as files on this computer. Turn AutoSave on for any script with the "
                          "switch in its toolbar.");
}

NativeAutoSaveSettingsSection::NativeAutoSaveSettingsSection(NativeCloudSyncPreferences& preferences, QWidget* parent)
    : QWidget(parent)
    , m_preferences(&preferences)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(title(), this);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* row = new QHBoxLayout;
    auto* name = new QLabel(switchTitle(), this);
    row->addWidget(name);
    row->addStretch();
    m_toggle = new NativeSwitchToggle(NativeSwitchToggle::Size::Regular, this);
    // The visible title is a separate label, so the switch needs the name itself for screen
    // readers.
    m_toggle->setAccessibleName(switchTitle());
    name->setBuddy(m_toggle);
    row->addWidget(m_toggle);
    column->addLayout(row);

    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    QPalette colors = m_explanation->palette();
    // The secondary colour is the label's own text colour at 60 percent opacity, fixed when the
    // section is built.
    QColor secondary = colors.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    colors.setColor(QPalette::WindowText, secondary);
    m_explanation->setPalette(colors);
    column->addWidget(m_explanation);

    // This handler does not set the switch itself; refresh() does so once the preference reports
    // its change. If the preference object is gone, the request is dropped.
    connect(m_toggle, &NativeSwitchToggle::toggleRequested, this, [this](bool value) {
        if (m_preferences)
            m_preferences->setNewScriptsUseAutoSave(value);
    });
    connect(&preferences, &NativeCloudSyncPreferences::newScriptsUseAutoSaveChanged, this,
            &NativeAutoSaveSettingsSection::refresh);
    // Brings the switch and the text to the stored value before the first change signal.
    refresh();
}

void NativeAutoSaveSettingsSection::refresh()
{
    if (!m_preferences)
        return;
    const bool on = m_preferences->newScriptsUseAutoSave();
    m_toggle->setChecked(on);
    m_explanation->setText(explanation(on));
}
