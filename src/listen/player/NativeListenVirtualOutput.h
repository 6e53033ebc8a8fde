#pragma once

#include "listen/player/NativeListenOutput.h"

#include <QList>

#include <memory>

class NativeScheduled;
class NativeSharedClock;

// An output without a sound device: every 10 ms of a clock it pulls 441 frames from the mixer, so the
// player time follows the clock. Tests drive it with a manual clock; it keeps what it pulled.
class NativeListenVirtualOutput final : public NativeListenOutput {
public:
    static constexpr double period = 0.01;

    explicit NativeListenVirtualOutput(NativeSharedClock& clock, bool available = true);
    ~NativeListenVirtualOutput() override;

    bool isRunning() const override { return m_running; }
    bool start(NativeListenMixer& mixer) override;
    // Every frame pulled so far.
    const QList<float>& pulled() const { return m_pulled; }

private:
    void pull();

    NativeSharedClock& m_clock;
    bool m_available;
    bool m_running = false;
    NativeListenMixer* m_mixer = nullptr;
    std::shared_ptr<NativeScheduled> m_next;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QList<float> m_pulled;
};
