#pragma once

class NativeListenMixer;

// Where the mixer's stream goes: the computer's audio output, or a sink of tests that pulls frames on a
// manual clock. start() answers false when there is no output to start. An output pulls ahead of what it
// plays; the player takes what is heard as the mixer's time less what the output holds.
class NativeListenOutput {
public:
    virtual ~NativeListenOutput() = default;
    virtual bool isRunning() const = 0;
    virtual bool start(NativeListenMixer& mixer) = 0;
    // Drops the audio pulled from the mixer but not heard yet, so that what the mixer gives next is heard
    // at once (a skip), not after the rest of what was playing.
    virtual void flush() {}
    // Seconds of audio pulled from the mixer and not heard yet.
    virtual double queuedSeconds() const { return 0; }
};
