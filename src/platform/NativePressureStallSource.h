#pragma once

#include "platform/NativeSystemConditions.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

// Memory pressure from the kernel's pressure stall information ("/proc/pressure/memory"): the share of
// the last ten seconds in which some task, or every task, waited for memory.
//
// Where the kernel lets this process arm a trigger on the file, the kernel wakes the source when tasks
// stall on memory for a tenth of a two-second window, and the source then reads the file every two
// seconds until the level is normal again; elsewhere it reads the file every five seconds. Without the
// file (a kernel without it) the level stays normal. Main thread only.
class NativePressureStallSource final : public NativeMemoryPressureSource {
    Q_OBJECT

public:
    static constexpr auto defaultPath = "/proc/pressure/memory";
    // Shares of the last ten seconds, in percent: some task waited (warning), every task waited (critical).
    static constexpr double warningShare = 10;
    static constexpr double criticalShare = 10;

    explicit NativePressureStallSource(QString path = QString::fromLatin1(defaultPath), QObject* parent = nullptr);
    ~NativePressureStallSource() override;

    void start() override;
    void stop() override;

    // Whether a kernel trigger wakes the source (false: it reads the file on a timer); while started.
    bool usesTrigger() const { return m_triggerFd >= 0; }

    // The level a reading of the file says: critical when every task waited for memory at least
    // criticalShare percent of the last ten seconds ("full avg10"), warning when some task did for at
    // least warningShare percent ("some avg10"), else normal. None when the reading has no "some" line
    // with an avg10 number; a missing "full" line counts as no wait.
    static std::optional<NativeMemoryPressureLevel> level(QByteArrayView contents);

private:
    void armTrigger();
    void triggered();
    void read(bool triggeredNow);
    void publish(NativeMemoryPressureLevel level);

    const QString m_path;
    bool m_watching = false;
    int m_triggerFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_timer;
    NativeMemoryPressureLevel m_level = NativeMemoryPressureLevel::normal;
};
