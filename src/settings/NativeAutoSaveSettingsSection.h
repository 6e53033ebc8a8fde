#pragma once

#include <QPointer>
#include <QWidget>

class NativeCloudSyncPreferences;
class NativeSwitchToggle;
class QLabel;

// The settings section "AutoSave to Quirewell Cloud": one switch deciding whether new scripts start in
// the cloud, and a line beneath saying what that means. Writes straight into the preference, which
// stores it; follows the preference when it changes elsewhere.
class NativeAutoSaveSettingsSection : public QWidget {
    Q_OBJECT

public:
    static QString title();
    static QString switchTitle();
    // The line beneath the switch for each value.
    static QString explanation(bool newScriptsUseAutoSave);

    explicit NativeAutoSaveSettingsSection(NativeCloudSyncPreferences& preferences, QWidget* parent = nullptr);

    NativeSwitchToggle* toggle() const { return m_toggle; }
    QLabel* explanationLabel() const { return m_explanation; }

private:
    void refresh();

    QPointer<NativeCloudSyncPreferences> m_preferences;
    NativeSwitchToggle* m_toggle = nullptr;
    QLabel* m_explanation = nullptr;
};
