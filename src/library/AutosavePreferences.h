#pragma once

#include <QObject>

class Defaults;

// Whether open scripts are saved into their files automatically, and how often. Saving in place is
// in force only once the first-run question has been answered and the stored choice is on. One
// application-wide instance; main thread only.
class AutosavePreferences : public QObject {
    Q_OBJECT

public:
    static constexpr auto enabledKey = "quirewell.autosave.enabled";
    static constexpr auto intervalMinutesKey = "quirewell.autosave.intervalMinutes";
    static constexpr auto onboardingCompletedKey = "quirewell.autosave.onboardingCompleted";
    static constexpr int minimumInterval = 1;
    static constexpr int maximumInterval = 120;

    // The application's instance, over the standard defaults.
    static AutosavePreferences& shared();

    explicit AutosavePreferences(Defaults& defaults, QObject* parent = nullptr);

    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool isEnabled() const { return m_enabled; }
    int intervalMinutes() const { return m_intervalMinutes; }
    // Whether open scripts are saved in place now.
    bool savesInPlace() const { return m_onboardingCompleted && m_enabled; }

    // The answer to the first-run question: stores the interval (kept within 1 to 120 minutes) and
    // the choice, and marks the question answered.
    void completeOnboarding(bool enabled, int intervalMinutes);

Q_SIGNALS:
    // The stored choice changed; the document controller applies it.
    void changed();

private:
    void store();

    Defaults& m_defaults;
    bool m_onboardingCompleted = false;
    bool m_enabled = true;
    int m_intervalMinutes = 15;
};
