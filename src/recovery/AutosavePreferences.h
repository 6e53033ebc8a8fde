#pragma once

#include <QObject>

class Defaults;
class PeriodicAutosaveScheduling;

// Whether open scripts are saved into their own files automatically, and how often, kept in the defaults
// and applied to the periodic autosave and to AutosaveInPlace. The stored choice counts only once the
// first-run question has been answered; until then saving in place is off. Recovery copies do not depend
// on it: with saving in place off, an autosave writes the recovery copy instead of the file.
//
// Every write stores and applies at once. Main thread only.
class AutosavePreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(int intervalMinutes READ intervalMinutes WRITE setIntervalMinutes NOTIFY intervalMinutesChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted NOTIFY onboardingCompletedChanged)

public:
    static constexpr auto enabledKey = "quirewell.autosave.enabled";
    static constexpr auto intervalMinutesKey = "quirewell.autosave.intervalMinutes";
    static constexpr auto onboardingCompletedKey = "quirewell.autosave.onboardingCompleted";
    static constexpr int minimumInterval = 1;
    static constexpr int maximumInterval = 120;
    static constexpr int defaultInterval = 15;

    // Reads the stored choice and applies it. With `appliesToDocuments` false it only keeps and stores.
    AutosavePreferences(Defaults& defaults, bool appliesToDocuments, PeriodicAutosaveScheduling* scheduler,
                        QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int intervalMinutes() const { return m_intervalMinutes; }
    // Kept within 1 to 120 minutes; observers may see the value as given just before the clamped one.
    void setIntervalMinutes(int minutes);
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    // The autosave period in seconds, 0 when autosave is off.
    double effectiveDelay() const { return m_enabled ? m_intervalMinutes * 60.0 : 0.0; }

    // The answer to the first-run question.
    void completeOnboarding(bool enabled, int intervalMinutes);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void intervalMinutesChanged(int minutes);
    void onboardingCompletedChanged(bool completed);
    // Any of the three changed.
    void changed();

private:
    void storeAndApply();
    void apply();

    Defaults& m_defaults;
    const bool m_appliesToDocuments;
    PeriodicAutosaveScheduling* m_scheduler;
    bool m_enabled = false;
    int m_intervalMinutes = defaultInterval;
    bool m_onboardingCompleted = false;
};
