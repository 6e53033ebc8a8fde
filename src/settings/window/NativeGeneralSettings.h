#pragma once

#include "settings/window/SettingsForm.h"

#include <QPointer>

class NativeIntelligencePreferences;
class QCheckBox;

// The General tab: whether character completion puts the scene's characters first, and where local
// scripts live (a fixed text, the library's default folder).
class NativeGeneralSettings : public SettingsForm {
    Q_OBJECT

public:
    explicit NativeGeneralSettings(NativeIntelligencePreferences& intelligence, QWidget* parent = nullptr);

    QCheckBox* intelligenceToggle() const { return m_toggle; }

private:
    QPointer<NativeIntelligencePreferences> m_intelligence;
    QCheckBox* m_toggle = nullptr;
};
