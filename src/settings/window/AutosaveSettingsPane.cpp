/*
 * Builds the auto-save page and keeps its controls in step with the stored preferences. A click on
 * the switch or a new interval goes to AutosavePreferences, whose changed signal runs refresh(),
 * and that reads the values back into the controls. The access controller's stateChanged runs the
 * same refresh(), because the cloud section's visibility depends on the account state. Both
 * objects are held through QPointer, so the handlers test them before use.
 */
#include "settings/window/AutosaveSettingsPane.h"

#include "recovery/AutosaveIntervalControl.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/ScreenplayStores.h"
#include "service/NativeAccessController.h"
#include "settings/NativeAutoSaveSettingsSection.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

QString AutosaveSettingsPane::explanation(bool enabled)
{
    if (enabled)
        return QStringLiteral("Quirewell saves into your script file at this interval, and when you close it.");
    return QStringLiteral(
        "Your script file changes only when you choose Save. Closing a script with unsaved changes asks first.");
}

QString AutosaveSettingsPane::keptIn()
{
    // The folder the recovery copies and earlier versions are written to, with the home folder as "~".
    const QString folder = QDir::cleanPath(ScreenplayStores::defaultDirectory());
    // cleanPath() gives both paths forward slashes and no trailing slash, which the prefix test
    // below relies on.
    const QString home = QDir::cleanPath(QDir::homePath());
    // The slash in the test keeps a neighbouring folder from matching: with home /home/me,
    // /home/me2/x does not match. /home/me/x does, and mid(8) leaves "/x", so the row reads "~/x".
    if (folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return QDir::toNativeSeparators(folder);
}

AutosaveSettingsPane::AutosaveSettingsPane(AutosavePreferences& preferences,
                                           NativeCloudSyncPreferences& cloudPreferences, NativeAccessController& access,
                                           QWidget* parent)
    : SettingsForm(parent)
    , m_preferences(&preferences)
    , m_access(&access)
{
    setObjectName(QStringLiteral("autosaveSettingsPane"));
    // Added before the other sections so that it stands at the top of the form; refresh() decides
    // whether it shows.
    m_cloudSection = new NativeAutoSaveSettingsSection(cloudPreferences, widget());
    addWidget(m_cloudSection);

    QVBoxLayout* rows = addSection(tr("Saving files on this computer"));
    m_toggle = new QCheckBox(tr("Save changes to the file automatically"), widget());
    rows->addWidget(m_toggle);
    m_interval = new AutosaveIntervalControl(tr("Auto-save interval"), preferences.intervalMinutes(), widget());
    rows->addWidget(m_interval);
    m_explanation = secondaryText({}, widget());
    rows->addWidget(m_explanation);

    rows = addSection(tr("Unsaved changes and earlier versions"));
    rows->addWidget(plainText(QStringLiteral("Whatever you type is kept on this computer within seconds, apart from "
                                             "your script file. If Quirewell or your computer stops before you save, "
                                             "those changes are offered back the next time Quirewell opens."),
                              widget()));
    rows->addWidget(plainText(QStringLiteral("Earlier versions of each script are kept too: when you open it, each "
                                             "time you save, and every 10 minutes while you write. Choose File › "
                                             "Browse Earlier Versions to go back."),
                              widget()));
    rows->addWidget(labelledRow(tr("Kept in"), keptIn(), widget()));
    rows->addWidget(secondaryText(tr("This is always on, works offline, and never leaves your computer."), widget()));

    rows = addSection(tr("Local storage"));
    rows->addWidget(labelledRow(tr("New screenplay folder"), QStringLiteral("~/Documents/Quirewell"), widget()));
    rows->addWidget(secondaryText(QStringLiteral("Imported Final Draft and Fountain files remain separate from their "
                                                 "source and need a Quirewell save location before they can save in "
                                                 "place."),
                                  widget()));

    // clicked comes from the user's action and not from setChecked(), so refresh() can set the box
    // without storing the value again.
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences)
            m_preferences->setEnabled(on);
    });
    connect(m_interval, &AutosaveIntervalControl::minutesChanged, this, [this](int minutes) {
        if (m_preferences)
            m_preferences->setIntervalMinutes(minutes);
    });
    connect(&preferences, &AutosavePreferences::changed, this, &AutosaveSettingsPane::refresh);
    connect(&access, &NativeAccessController::stateChanged, this, &AutosaveSettingsPane::refresh);
    // The connections carry only later changes, so this first call sets the switch, the
    // explanation and the cloud section's visibility.
    refresh();
}

void AutosaveSettingsPane::refresh()
{
    if (!m_preferences)
        return;
    const bool on = m_preferences->isEnabled();
    m_toggle->setChecked(on);
    {
        // While the control is blocked, no minutesChanged reaches the handler that stores the
        // interval, so showing a value cannot write it back.
        const QSignalBlocker quiet(m_interval);
        m_interval->setMinutes(m_preferences->intervalMinutes());
    }
    // With auto-save off the interval stays on view, still showing its stored value, but cannot be
    // changed.
    m_interval->setEnabled(on);
    m_explanation->setText(explanation(on));
    // Any state other than a signed-in account hides the section, and so does an access controller
    // that has been destroyed.
    m_cloudSection->setVisible(m_access && m_access->state().kind == NativeAccessState::Kind::account);
}
