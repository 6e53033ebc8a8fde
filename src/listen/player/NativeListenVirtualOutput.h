#pragma once

#include "listen/player/NativeListenOutput.h"

#include <QList>

#include <memory>

class NativeScheduled;
class NativeSharedClock;

// An output without a sound device: every 10 ms of a clock it pulls 441 frames from the mixer, so the
// player time follows the clock. Tests drive it with a manual clock; it keeps what it pulled. Given a
// buffer, it holds that much audio ahead of what it plays, as a sound device does: it pulls the buffer
// full on start and after a flush, then a period each period, and plays the oldest period it holds.
class NativeListenVirtualOutput final : public NativeListenOutput {
public:
    static constexpr double period = 0.01;

    explicit NativeListenVirtualOutput(NativeSharedClock& clock, bool available = true, double bufferSeconds = 0);
    ~NativeListenVirtualOutput() override;

    bool isRunning() const override { return m_running; }
    bool start(NativeListenMixer& mixer) override;
    void flush() override;
    double queuedSeconds() const override;
    // Every frame pulled so far.
    const QList<float>& pulled() const { return m_pulled; }
    // Every frame played so far, in the order it was heard.
    const QList<float>& heard() const { return m_heard; }

private:
    void pull();
    void fill();

    NativeSharedClock& m_clock;
    bool m_available;
    bool m_running = false;
    NativeListenMixer* m_mixer = nullptr;
    std::shared_ptr<NativeScheduled> m_next;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QList<float> m_pulled;
    double m_bufferSeconds = 0;
    QList<float> m_held;
    QList<float> m_heard;
};
