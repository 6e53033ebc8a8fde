#pragma once

#include <QObject>

#include <functional>

class Defaults;

// The writer's switch for crash reports, on unless turned off ("crashReports.send"; a missing or
// unreadable value is on). A change takes effect at once: on starts crash reporting (when a report
// address is configured), off stops it. The application hands in what starting and stopping do.
class NativeCrashReportingPreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY changed)

public:
    static constexpr auto key = "crashReports.send";

    explicit NativeCrashReportingPreferences(Defaults& defaults, QObject* parent = nullptr);

    void setActions(std::function<void()> turnedOn, std::function<void()> turnedOff);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void changed();

private:
    Defaults& m_defaults;
    bool m_enabled = true;
    std::function<void()> m_turnedOn;
    std::function<void()> m_turnedOff;
};
