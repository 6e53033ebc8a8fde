#include "document/ScriptStorage.h"

NativeDocumentAccessPolicy ScriptStorage::accessPolicy(bool frozen) const
{
    NativeDocumentAccessPolicy policy;
    policy.canEdit = !frozen;
    policy.canEditTitlePage = !frozen;
    return policy;
}

bool ScriptStorage::documentKeepsUndo(ScriptChange::Parts parts) const
{
    if (parts.testFlag(ScriptChange::Part::Elements) && m_host.sharedEditorBinding())
        return false;
    const ScriptChange::Parts fields = ScriptChange::Part::Notes | ScriptChange::Part::TitlePage
        | ScriptChange::Part::Settings | ScriptChange::Part::ScriptAssist;
    if ((parts & fields) && m_host.sharedFieldsBinding())
        return false;
    return true;
}

std::optional<qsizetype> ScriptStorage::titlePageImageLimit() const
{
    if (m_host.sharedFieldsBinding())
        return sharedTitlePageImageLimit;
    return std::nullopt;
}

void ScriptStorage::takeLocalElements(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                                      const ScreenplayElementList& next)
{
    if (DocumentSharedEditor* editor = m_host.sharedEditorBinding())
        editor->localChange(editedRange, previous, next);
}

void ScriptStorage::takeLocalFieldChange()
{
    if (DocumentSharedFields* fields = m_host.sharedFieldsBinding())
        fields->localChange();
}

QCoro::Task<void> ScriptStorage::flush()
{
    keepNow();
    auto draining = drained();
    co_await draining;
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>>
ScriptStorage::settleChangeOnDisk(QString path, bool autosave, SaveAgain saveAgain)
{
    // Without a file of its own the script has nobody to settle with: the save stays refused.
    Q_UNUSED(autosave);
    Q_UNUSED(saveAgain);
    co_return std::unexpected(ScreenplayDocumentError::changedOnDisk(path));
}
