#include "document/ScriptStorage.h"

NativeDocumentAccessPolicy ScriptStorage::accessPolicy(bool frozen) const
{
    NativeDocumentAccessPolicy policy;
    policy.canEdit = !frozen;
    policy.canEditTitlePage = !frozen;
    return policy;
}

QCoro::Task<void> ScriptStorage::flush()
{
    keepNow();
    auto draining = drained();
    co_await draining;
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScriptStorage::settleChangeOnDisk(QString path, bool autosave,
                                                                                            SaveAgain saveAgain)
{
    // Without a file of its own the script has nobody to settle with: the save stays refused.
    Q_UNUSED(autosave);
    Q_UNUSED(saveAgain);
    co_return std::unexpected(ScreenplayDocumentError::changedOnDisk(path));
}
