#pragma once

class NativeListenMixer;

// Where the mixer's stream goes: the computer's audio output, or a sink of tests that pulls frames on a
// manual clock. start() answers false when there is no output to start.
class NativeListenOutput {
public:
    virtual ~NativeListenOutput() = default;
    virtual bool isRunning() const = 0;
    virtual bool start(NativeListenMixer& mixer) = 0;
};
