#pragma once

#include "platform/NativeSystemConditions.h"

// The system's memory pressure and sleep as a test tells them: each says what the test gives it, and
// only while started, as the system's sources do.
class FakeMemoryPressureSource final : public NativeMemoryPressureSource {
public:
    void start() override { m_started = true; }
    void stop() override { m_started = false; }
    bool isStarted() const { return m_started; }

    void report(NativeMemoryPressureLevel level)
    {
        if (m_started)
            Q_EMIT levelChanged(level);
    }

private:
    bool m_started = false;
};

class FakeSystemWakeSource final : public NativeSystemWakeSource {
public:
    void start() override { m_started = true; }
    void stop() override { m_started = false; }
    bool isStarted() const { return m_started; }

    void wakeUp()
    {
        if (m_started)
            Q_EMIT woke();
    }

private:
    bool m_started = false;
};
