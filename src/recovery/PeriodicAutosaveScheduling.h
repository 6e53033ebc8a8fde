#pragma once

// What AutosavePreferences asks of the periodic autosave: start it with an interval in seconds, or stop it.
class PeriodicAutosaveScheduling {
public:
    virtual ~PeriodicAutosaveScheduling() = default;
    virtual void configure(bool enabled, double interval) = 0;
};
