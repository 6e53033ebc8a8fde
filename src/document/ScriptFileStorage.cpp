#include "document/ScriptFileStorage.h"

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScriptFileStorage::autosave()
{
    // The host outlives its storage's calls: the task it answers holds what it needs.
    auto saving = m_host.autosaveToFile();
    co_return co_await saving;
}

QCoro::Task<bool> ScriptFileStorage::prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway)
{
    Q_UNUSED(askToCloseAnyway);
    co_return true;
}
