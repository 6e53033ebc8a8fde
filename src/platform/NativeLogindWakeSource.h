#pragma once

#include "platform/NativeSystemConditions.h"

// Wake from sleep as logind tells it: the signal PrepareForSleep of org.freedesktop.login1.Manager on the
// system bus says true as the computer goes to sleep and false once it has woken. Without a system bus
// (a container, a test) nothing is ever signalled. Main thread only.
class NativeLogindWakeSource final : public NativeSystemWakeSource {
    Q_OBJECT

public:
    using NativeSystemWakeSource::NativeSystemWakeSource;
    ~NativeLogindWakeSource() override;

    void start() override;
    void stop() override;

public Q_SLOTS:
    // logind's signal: `sleeping` true before sleep, false after waking; a wake is signalled only
    // while started.
    void prepareForSleep(bool sleeping);

private:
    bool m_watching = false;
    bool m_connected = false;
};
