#pragma once

// Fakes the analysis model's tests share: the opt-in, the usage events and an event-loop wait.
#include "analysis/NativeListenAndAnalysisConsent.h"

#include "platform/NativeAnalytics.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

class FakeConsent final : public NativeListenAndAnalysisConsent {
public:
    bool enabled = true;
    bool confirms = true;
    int asked = 0;
    bool isEnabled() const override { return enabled; }
    QCoro::Task<bool> confirmForSending() override
    {
        ++asked;
        co_return enabled && confirms;
    }
};

class RecordingAnalytics final : public NativeAnalytics {
public:
    struct Event {
        QString name;
        NativeAnalyticsProperties properties;
    };
    QList<Event> events;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        events.append({event, properties});
    }
    QStringList names() const
    {
        QStringList out;
        for (const Event& e : events)
            out.append(e.name);
        return out;
    }
};

// Runs the event loop until `done` holds, for at most 20 s of real time (answers from the child service).
inline bool eventually(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
