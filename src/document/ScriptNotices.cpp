/*
 * Keeps three independent banner texts and calls `m_changed` after storing one, so a listener
 * reads the new value.
 */
#include "document/ScriptNotices.h"

#include "document/ScriptKeptCopies.h"

void ScriptNotices::setImportNotice(std::optional<QString> notice)
{
    m_import = std::move(notice);
    m_changed();
}

void ScriptNotices::setTitlePageNotice(std::optional<QString> notice)
{
    if (m_titlePage == notice)
        return;
    m_titlePage = std::move(notice);
    m_changed();
}

void ScriptNotices::setStorageNotice(std::optional<QString> notice)
{
    m_storage = std::move(notice);
    m_changed();
}

void ScriptNotices::showUnkeptRecoveryCopy(std::optional<DiskRefusal> refused)
{
    // The storage notice is one slot shared by several messages, so this one is recognised by its
    // opening words; whatever the refusal reason, a kept copy then clears only this message.
    const bool showing = m_storage && m_storage->startsWith(ScriptKeptCopies::unkeptNoticeStart());
    if (!refused) {
        if (showing)
            setStorageNotice(std::nullopt);
        return;
    }
    // Another notice says something the writer must still read; this one waits for the next refusal.
    if (m_storage && !showing)
        return;
    setStorageNotice(ScriptKeptCopies::unkeptNotice(*refused));
}
