#pragma once

#include <QDateTime>

// The service's notion of now: the system time until a test sets it, then still until it is set or
// advanced again, so that expiry and polling intervals follow a test's manual clock.
class ServiceClock {
public:
    qint64 nowMs() const { return m_frozen ? m_nowMs : QDateTime::currentMSecsSinceEpoch(); }
    void set(qint64 ms)
    {
        m_frozen = true;
        m_nowMs = ms;
    }
    void advance(qint64 ms) { set(nowMs() + ms); }

private:
    bool m_frozen = false;
    qint64 m_nowMs = 0;
};
