#pragma once

// What the analysis model's tests share: the writer's opt-in, recorded usage events and an event-loop wait.
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include "platform/Defaults.h"
#include "platform/NativeAnalytics.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>

// The Listen and Analysis opt-in itself, over defaults in a temporary folder. It decides on this computer
// alone until a test has it follow an account.
struct TestOptIn {
    QTemporaryDir folder;
    Defaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NativeListenAndAnalysisPreferences preferences{defaults};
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
