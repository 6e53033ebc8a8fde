#pragma once

#include <QObject>

#include <memory>

// What the system says about itself that the main-thread watchdog puts into crash reports: how hard
// memory is pressed, and that the computer woke from sleep. Each is a source that is started and stopped
// by whoever listens, and says what it sees by a signal on the main thread.
//
// The application's sources are the system's (the kernel's pressure stall information and logind's
// sleep signal); a test puts fakes in their place before the application is made.

enum class NativeMemoryPressureLevel {
    normal,
    warning,
    critical
};

class NativeMemoryPressureSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts watching, on the main thread; a second start while watching does nothing. The level is
    // normal until the first change is signalled.
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void levelChanged(NativeMemoryPressureLevel level);
};

class NativeSystemWakeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // The computer has just woken from sleep.
    void woke();
};

namespace NativeSystemConditions {

// The sources in use: the system's own unless another was set. Main thread only.
std::shared_ptr<NativeMemoryPressureSource> memoryPressure();
std::shared_ptr<NativeSystemWakeSource> wake();

// Puts another source in place of the system's (none: the system's again); listeners take it at
// their next start.
void setMemoryPressure(std::shared_ptr<NativeMemoryPressureSource> source);
void setWake(std::shared_ptr<NativeSystemWakeSource> source);

} // namespace NativeSystemConditions
