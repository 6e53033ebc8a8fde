#pragma once

#include "document/NativeShareFreeze.h"
#include "document/NativeShareProgress.h"

#include <functional>
#include <optional>

// What keeps a script from being edited for a while: a first share of it running, a move between this
// computer and the cloud, a follow into its shared form. Whatever copies the script then takes the text
// held in place (a card being edited) as it stands, so each freeze writes the held edits first. Each change
// is told through `changed`.
class ScriptFreezes {
public:
    ScriptFreezes(std::function<void()> writeHeldEdits, std::function<void()> changed)
        : m_writeHeldEdits(std::move(writeHeldEdits))
        , m_changed(std::move(changed))
    {}

    // Whether anything keeps the script from being edited now.
    bool isFrozen() const { return m_shareFreeze.isFrozen() || m_moving; }

    // The progress of a first share. While it is `Sharing` the script is frozen.
    const std::optional<NativeShareProgress>& shareProgress() const { return m_shareProgress; }
    void setShareProgress(std::optional<NativeShareProgress> progress);
    // The share's freeze, read under its lock from any thread.
    const NativeShareFreeze& shareFreeze() const { return m_shareFreeze; }
    // Set while the script moves between this computer and the cloud, so no edit falls between the copy that
    // moves and the storage it lands in.
    bool isMovingStorage() const { return m_moving; }
    void setMovingStorage(bool moving);
    // Freezes the script while it is followed into its shared form; unfreezing leaves it frozen while a
    // first share of it runs.
    void freezeForFollow(bool frozen);

private:
    bool sharing() const { return m_shareProgress && m_shareProgress->kind == NativeShareProgress::Kind::Sharing; }

    std::function<void()> m_writeHeldEdits;
    std::function<void()> m_changed;
    std::optional<NativeShareProgress> m_shareProgress;
    NativeShareFreeze m_shareFreeze;
    bool m_moving = false;
};
