#include "shared/engine/PatchTouch.h"

#include "shared/model/NativeSharedScriptModel.h"

PatchTouch::PatchTouch(const QList<AutomergePatch>& patches, const NativeObjectIdentityLookup& identity)
{
    for (const auto& patch : patches)
        take(patch, identity);
}

std::optional<QString> PatchTouch::key(const AutomergePatch& patch)
{
    const auto* key = std::get_if<QString>(&patch.prop);
    if (!key)
        return std::nullopt;
    switch (patch.action) {
    case AutomergePatch::Action::Put:
    case AutomergePatch::Action::Increment:
    case AutomergePatch::Action::Conflict:
    case AutomergePatch::Action::Delete:
        return *key;
    default:
        return std::nullopt;
    }
}

void PatchTouch::take(const AutomergePatch& patch, const NativeObjectIdentityLookup& identity)
{
    const auto& path = patch.path;
    QString top;
    if (path.isEmpty()) {
        const auto named = key(patch);
        if (!named)
            return;
        top = *named;
    } else {
        const auto* first = std::get_if<QString>(&path.first().prop);
        if (!first)
            return;
        top = *first;
    }

    if (top == u"membership") {
        membership = true;
    } else if (top == u"beats") {
        if (path.isEmpty()) {
            boardReplaced = true;
        } else if (path.size() == 1) {
            if (const auto named = key(patch))
                cards.insert(*named);
            else
                boardReplaced = true;
        } else if (const auto* card = std::get_if<QString>(&path[1].prop)) {
            cards.insert(*card);
        } else {
            boardReplaced = true;
        }
    } else if (top == u"elements") {
        if (path.isEmpty()) {
            replaced = true;
        } else if (path.size() == 1) {
            if (auto change = ListChange::from(patch, identity))
                listChanges.append(std::move(*change));
            else
                replaced = true;
        } else {
            AutomergeObjectId line;
            std::optional<QString> field;
            if (path.size() == 2) {
                line = object(patch);
                field = key(patch);
                if (line.isNull())
                    return;
            } else {
                line = path[2].object;
                if (const auto* named = std::get_if<QString>(&path[2].prop))
                    field = *named;
            }
            const bool isSettle = field && (*field == u"versions" || *field == u"chosen");
            const bool isText = field && *field == u"text";
            const bool isId = field && *field == u"id";
            const auto named = identity && !line.isNull() ? identity(line) : std::nullopt;
            if (named) {
                lines.insert(*named, line);
                if (isSettle)
                    settle.insert(*named, line);
                if (isText)
                    text.insert(*named, line);
                if (isId)
                    ids.insert(*named, line);
            } else {
                replaced = true;
                if (isSettle)
                    settleAll = true;
                if (isText)
                    unidentifiedText.append(line);
            }
        }
    } else if (NativeSharedScriptModel::documentFields().contains(top)) {
        fields = true;
    }
}

void PatchTouch::add(const PatchTouch& other)
{
    for (auto it = other.lines.cbegin(); it != other.lines.cend(); ++it)
        lines.insert(it.key(), it.value());
    for (auto it = other.settle.cbegin(); it != other.settle.cend(); ++it)
        settle.insert(it.key(), it.value());
    for (auto it = other.text.cbegin(); it != other.text.cend(); ++it)
        text.insert(it.key(), it.value());
    for (auto it = other.ids.cbegin(); it != other.ids.cend(); ++it)
        ids.insert(it.key(), it.value());
    listChanges.append(other.listChanges);
    unidentifiedText.append(other.unidentifiedText);
    cards.unite(other.cards);
    replaced = replaced || other.replaced;
    settleAll = settleAll || other.settleAll;
    fields = fields || other.fields;
    membership = membership || other.membership;
    boardReplaced = boardReplaced || other.boardReplaced;
}
