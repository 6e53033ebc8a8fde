#pragma once

#include "settings/window/SettingsForm.h"

#include <QPointer>

class AutosaveIntervalControl;
class AutosavePreferences;
class NativeAccessController;
class NativeAutoSaveSettingsSection;
class NativeCloudSyncPreferences;
class QCheckBox;
class QLabel;

// The Auto-Save tab: saving open script files in place and how often, what is kept regardless, and
// where scripts go by default; while a writer is signed in it begins with the cloud AutoSave section.
class AutosaveSettingsPane : public SettingsForm {
    Q_OBJECT

public:
    static QString explanation(bool enabled);
    // Where recovery copies and earlier versions are kept, as the "Kept in" row names it.
    static QString keptIn();

    AutosaveSettingsPane(AutosavePreferences& preferences, NativeCloudSyncPreferences& cloudPreferences,
                         NativeAccessController& access, QWidget* parent = nullptr);

    NativeAutoSaveSettingsSection* cloudSection() const { return m_cloudSection; }
    QCheckBox* toggle() const { return m_toggle; }
    AutosaveIntervalControl* interval() const { return m_interval; }
    QLabel* explanationLabel() const { return m_explanation; }

private:
    void refresh();

    QPointer<AutosavePreferences> m_preferences;
    QPointer<NativeAccessController> m_access;
    NativeAutoSaveSettingsSection* m_cloudSection = nullptr;
    QCheckBox* m_toggle = nullptr;
    AutosaveIntervalControl* m_interval = nullptr;
    QLabel* m_explanation = nullptr;
};
