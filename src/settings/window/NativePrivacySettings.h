#pragma once

#include "settings/window/SettingsForm.h"

#include <QPointer>

#include <functional>

class CrashReportSettingsSection;
class EncryptionSettingsSection;
class ListenAndAnalysisSettingsSection;
class NativeAnalyticsPreferences;
class NativeCrashReportingPreferences;
class NativeEncryptionController;
class NativeListenAndAnalysisPreferences;
class QCheckBox;

// The Privacy tab: every choice about what leaves the computer, in this order: encryption of cloud
// scripts, Listen and Analysis, anonymous usage analytics, crash reports. The encryption section
// appears when there is an encryption controller, the Listen and Analysis one when there is an opt-in.
class NativePrivacySettings : public SettingsForm {
    Q_OBJECT

public:
    struct Sections {
        NativeEncryptionController* encryption = nullptr;
        std::function<void()> showLibrary;
        NativeListenAndAnalysisPreferences* listenAndAnalysis = nullptr;
        NativeAnalyticsPreferences* analytics = nullptr;
        NativeCrashReportingPreferences* crashReports = nullptr;
        std::function<void()> showDiagnostics;
    };

    static QString analyticsExplanation();

    explicit NativePrivacySettings(const Sections& sections, QWidget* parent = nullptr);

    EncryptionSettingsSection* encryptionSection() const { return m_encryption; }
    ListenAndAnalysisSettingsSection* listenSection() const { return m_listen; }
    QCheckBox* analyticsToggle() const { return m_analytics; }
    CrashReportSettingsSection* crashSection() const { return m_crash; }

private:
    QPointer<NativeAnalyticsPreferences> m_analyticsPreferences;
    EncryptionSettingsSection* m_encryption = nullptr;
    ListenAndAnalysisSettingsSection* m_listen = nullptr;
    QCheckBox* m_analytics = nullptr;
    CrashReportSettingsSection* m_crash = nullptr;
};
