#pragma once

#include <QObject>

class Defaults;

// The writing-insights switch, kept in the user's defaults under "quirewell-native-intelligence-v1"
// (absent, or not a Boolean, reads as on). Every assignment is stored, also one that keeps the value.
// The application's assembly owns the application's switch. Main thread only.
class NativeIntelligencePreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static constexpr char key[] = "quirewell-native-intelligence-v1";

    explicit NativeIntelligencePreferences(Defaults& defaults, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    // Before every assignment, as observers of the switch expect.
    void aboutToChange();
    void enabledChanged(bool enabled);

private:
    Defaults& m_defaults;
    bool m_enabled = true;
};
