/*
 * Carries out storage calls for a script kept as a local file: autosaves go to the host, while
 * following the file and settling a change found on disk go to the watch, which shares that host.
 */
#include "document/ScriptFileStorage.h"

#include "document/ScriptFileWatch.h"

ScriptFileStorage::ScriptFileStorage(ScriptStorageHost& host)
    : ScriptStorage(host)
    , m_watch(std::make_unique<ScriptFileWatch>(host))
{}

// Defined here, where ScriptFileWatch is a complete type, because deleting through the unique_ptr
// needs one.
ScriptFileStorage::~ScriptFileStorage() = default;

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

void ScriptFileStorage::watchFile()
{
    m_watch->follow();
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>>
ScriptFileStorage::settleChangeOnDisk(QString path, bool autosave, SaveAgain saveAgain)
{
    return m_watch->settleChangeOnDisk(std::move(path), autosave, std::move(saveAgain));
}
