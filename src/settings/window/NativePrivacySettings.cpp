/*
 * Builds the form from the objects in Sections, leaving out the part of any object that is null,
 * so the matching accessor then returns null. The constructor does all the work, and since
 * SettingsForm appends, the order of its blocks is the order on screen. The analytics checkbox is
 * tied here to its preferences in both directions; the other three parts are widgets that receive
 * their own object.
 */
#include "settings/window/NativePrivacySettings.h"

#include "crypto_screens/EncryptionSettingsSection.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "settings/window/CrashReportSettingsSection.h"
#include "settings/window/ListenAndAnalysisSettingsSection.h"

#include <QLabel>
#include <QCheckBox>
#include <QVBoxLayout>

QString NativePrivacySettings::analyticsExplanation()
{
    return QStringLiteral("Quirewell records only typed product events, such as app launch, sign-in and export "
                          "format. Screenplay text, titles, filenames, notes, file paths, and session recordings are "
                          "never collected.");
}

NativePrivacySettings::NativePrivacySettings(const Sections& sections, QWidget* parent)
    : SettingsForm(parent)
    , m_analyticsPreferences(sections.analytics)
{
    setObjectName(QStringLiteral("privacySettings"));
    if (sections.encryption) {
        m_encryption = new EncryptionSettingsSection(*sections.encryption, sections.showLibrary, widget());
        addWidget(m_encryption);
    }
    if (sections.listenAndAnalysis) {
        QVBoxLayout* rows = addSection(tr("Listen and Analysis"));
        m_listen = new ListenAndAnalysisSettingsSection(*sections.listenAndAnalysis, widget());
        rows->addWidget(m_listen);
    }
    if (sections.analytics) {
        QVBoxLayout* rows = addSection(tr("Product analytics"));
        m_analytics = new QCheckBox(tr("Share anonymous usage analytics"), widget());
        // Starts from the stored choice, so opening the tab changes nothing.
        m_analytics->setChecked(sections.analytics->isEnabled());
        rows->addWidget(m_analytics);
        rows->addWidget(secondaryText(analyticsExplanation(), widget()));
        // Listens to clicked rather than toggled: setChecked below emits toggled but not clicked,
        // so a value coming from the preferences is not written back to them.
        connect(m_analytics, &QCheckBox::clicked, this, [this](bool on) {
            if (m_analyticsPreferences)
                m_analyticsPreferences->setEnabled(on);
        });
        // Keeps the box in step when the choice changes elsewhere. The guarded pointer turns both
        // handlers into no-ops once the preferences object is gone.
        connect(sections.analytics, &NativeAnalyticsPreferences::changed, this, [this] {
            if (m_analyticsPreferences)
                m_analytics->setChecked(m_analyticsPreferences->isEnabled());
        });
    }
    if (sections.crashReports) {
        QVBoxLayout* rows = addSection(tr("Crash reports and diagnostics"));
        m_crash = new CrashReportSettingsSection(*sections.crashReports, sections.showDiagnostics, widget());
        rows->addWidget(m_crash);
    }
}
