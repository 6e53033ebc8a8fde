/*
 * Lays out the crash-report switch and the diagnostics button and ties them to a preference and a
 * callback. A click on the switch stores the choice, and the preference's changed signal sets the
 * box again, so a change made elsewhere shows here as well.
 */
#include "settings/window/CrashReportSettingsSection.h"

#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "settings/window/SettingsForm.h"

#include <QLabel>
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

CrashReportSettingsSection::CrashReportSettingsSection(NativeCrashReportingPreferences& preferences,
                                                       std::function<void()> showDiagnostics, QWidget* parent)
    : QWidget(parent)
    , m_preferences(&preferences)
{
    setObjectName(QStringLiteral("crashReportSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_toggle = new QCheckBox(tr("Send crash reports"), this);
    column->addWidget(m_toggle);
    column->addWidget(SettingsForm::secondaryText(
        QStringLiteral("When Quirewell crashes, it sends where in its own code the crash happened, so it can be fixed. "
                       "Crash reports never include your scripts, titles or file names."),
        this));
    m_button = new QPushButton(tr("Send Diagnostics…"), this);
    QWidget* row =
        SettingsForm::labelledRow(tr("Show support what's going wrong, without your scripts."), m_button, this);
    column->addWidget(row);

    m_toggle->setChecked(preferences.isEnabled());
    // clicked is not emitted by setChecked(), so the changed handler below can update the box
    // without starting a loop of writes.
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences)
            m_preferences->setEnabled(on);
    });
    connect(&preferences, &NativeCrashReportingPreferences::changed, this, [this] {
        if (m_preferences)
            m_toggle->setChecked(m_preferences->isEnabled());
    });
    // The lambda owns the callback for as long as the connection lasts. Calling an empty
    // std::function throws, so the test makes the button do nothing when none was given.
    connect(m_button, &QPushButton::clicked, this, [showDiagnostics = std::move(showDiagnostics)] {
        if (showDiagnostics)
            showDiagnostics();
    });
}
