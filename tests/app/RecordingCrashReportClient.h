/*
 * Stores breadcrumbs in a list behind a mutex and returns copies of it, so a test can read them
 * while another thread adds more.
 */
#pragma once

#include "app/NativeCrashReportClient.h"

#include <QList>
#include <QMutex>

// A crash-report client that keeps its breadcrumbs in memory.
class RecordingCrashReportClient final : public NativeCrashReportClient {
public:
    explicit RecordingCrashReportClient(bool canStart = true)
        : m_canStart(canStart)
    {}

    bool start() override
    {
        ++startCalls;
        // Overwrites whatever setRunning set before: with canStart false, the call is counted,
        // returns false and leaves the client not running.
        m_running = m_canStart;
        return m_running;
    }
    bool isRunning() const override { return m_running; }
    void addBreadcrumb(const NativeBreadcrumb& breadcrumb) override
    {
        QMutexLocker lock(&m_mutex);
        m_breadcrumbs.append(breadcrumb);
    }

    QList<NativeBreadcrumb> breadcrumbs() const
    {
        QMutexLocker lock(&m_mutex);
        // The copy is made while the lock is held, so later additions don't show in it.
        return m_breadcrumbs;
    }
    void setRunning(bool running) { m_running = running; }

    int startCalls = 0;

private:
    const bool m_canStart;
    bool m_running = false;
    mutable QMutex m_mutex;
    QList<NativeBreadcrumb> m_breadcrumbs;
};
