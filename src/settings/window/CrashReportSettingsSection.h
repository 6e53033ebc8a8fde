#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class NativeCrashReportingPreferences;
class QCheckBox;
class QPushButton;

// "Crash reports and diagnostics": the crash-report switch, and the button that opens the Send
// Diagnostics window (the same action as the Help menu's command).
class CrashReportSettingsSection : public QWidget {
    Q_OBJECT

public:
    CrashReportSettingsSection(NativeCrashReportingPreferences& preferences, std::function<void()> showDiagnostics,
                               QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_toggle; }
    QPushButton* diagnosticsButton() const { return m_button; }

private:
    QPointer<NativeCrashReportingPreferences> m_preferences;
    QCheckBox* m_toggle = nullptr;
    QPushButton* m_button = nullptr;
};
