#pragma once

#include <QObject>

#include <functional>

class Defaults;

// The writer's consent to share anonymous usage events, off until given. Every assignment (also of
// the same value) stores it under "analytics.shareAnonymousUsage" and then hands it to the capture
// point. Main thread.
class NativeAnalyticsPreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY changed)

public:
    static constexpr auto key = "analytics.shareAnonymousUsage";
    using Consent = std::function<void(bool)>;

    NativeAnalyticsPreferences(Defaults& defaults, Consent consent, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void changed();

private:
    Defaults& m_defaults;
    Consent m_consent;
    bool m_enabled = false;
};
