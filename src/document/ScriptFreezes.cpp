#include "document/ScriptFreezes.h"

void ScriptFreezes::setShareProgress(std::optional<NativeShareProgress> progress)
{
    // What a first share copies is what the writer sees, a card being edited with it.
    if (progress && progress->kind == NativeShareProgress::Kind::Sharing && !m_shareFreeze.isFrozen())
        m_writeHeldEdits();
    m_shareProgress = std::move(progress);
    m_shareFreeze.setFrozen(sharing());
    m_changed();
}

void ScriptFreezes::setMovingStorage(bool moving)
{
    if (m_moving == moving)
        return;
    // The copy that moves is taken next: it holds a card being edited.
    if (moving)
        m_writeHeldEdits();
    m_moving = moving;
    m_changed();
}

void ScriptFreezes::freezeForFollow(bool frozen)
{
    const bool wanted = frozen || sharing();
    if (m_shareFreeze.isFrozen() == wanted)
        return;
    if (wanted)
        m_writeHeldEdits();
    m_shareFreeze.setFrozen(wanted);
    m_changed();
}
