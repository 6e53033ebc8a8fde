/*
 * Sorts the patches of a change by the top-level document key they fall under and records what
 * they touched, so that ShownLines::update can re-read the named lines instead of the whole list.
 * The constructor folds patches in through take in their given order, which matters because an
 * insert registers a new line and later patches fill it in through followNewLine. Where a list
 * change or a line's identity cannot be worked out, replaced is raised, which makes update ask for
 * a rebuild. add joins a later touch to an earlier one, so its order counts too.
 */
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
    // A string prop is not enough: an action outside these four gives no key, and take then falls
    // back to a coarser mark or records no field.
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
    // An empty path means the patch acts on the root itself, so the top-level key is the patch's
    // own prop; otherwise it is the first step of the path.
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
            // One step down, the patch acts on the map of cards, so its own key names the card;
            // deeper down, the card is the second path step.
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
            if (patch.action == AutomergePatch::Action::Insert) {
                // An inserted map is new: what it holds comes in the patches after this one.
                for (const AutomergeValue& value : patch.values) {
                    const auto* map = std::get_if<AutomergeObject>(&value);
                    // A map that is already followed keeps its content; inserting again would wipe
                    // what earlier patches wrote.
                    if (map && map->type == AutomergeObjectType::Map && !newLines.contains(map->id))
                        newLines.insert(map->id, NewLineContent());
                }
            }
        } else {
            AutomergeObjectId line;
            std::optional<QString> field;
            // With two path steps (the list key, then the entry) the patch acts on the line map
            // itself. Deeper, the third step holds the line map and the field: a splice at
            // "elements", 4, "text" gives path[2].object as the line and "text" as the field.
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
            // This comes on top of the records below: a line dropped from newLines still stands in
            // lines, so update reads it from the document instead.
            if (newLines.contains(line))
                followNewLine(patch, line);
            const bool isSettle = field && (*field == u"versions" || *field == u"chosen");
            const bool isText = field && *field == u"text";
            const bool isId = field && *field == u"id";
            // An empty lookup or a null object counts as unidentified and ends in a rebuild.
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

void PatchTouch::followNewLine(const AutomergePatch& patch, const AutomergeObjectId& line)
{
    NewLineContent& content = newLines[line];
    // This destroys the entry that content refers to, so every use returns at once.
    const auto forget = [&] { newLines.remove(line); };
    if (patch.path.size() == 2) {
        // Into the map itself: a plain value or a new text, each key written once.
        const auto* key = std::get_if<QString>(&patch.prop);
        if (patch.action != AutomergePatch::Action::Put || patch.conflict || !key || patch.values.size() != 1
            || content.values.contains(*key) || content.texts.contains(*key))
            return forget();
        const AutomergeValue& value = patch.values.first();
        if (const auto* object = std::get_if<AutomergeObject>(&value)) {
            if (object->type != AutomergeObjectType::Text || newTexts.contains(object->id))
                return forget();
            content.texts.insert(*key, {object->id, QString()});
            newTexts.insert(object->id, {line, *key});
        } else {
            content.values.insert(*key, value);
        }
        return;
    }
    // Into one of its texts: text inserted within what the patches wrote so far.
    const auto owner = newTexts.constFind(patch.object);
    // The third step exists here: take passes paths of two steps or more, and two has returned
    // above.
    const auto* key = std::get_if<QString>(&patch.path[2].prop);
    const auto* index = std::get_if<qint64>(&patch.prop);
    if (patch.path.size() != 3 || patch.action != AutomergePatch::Action::SpliceText || !patch.marks.isEmpty()
        || owner == newTexts.cend() || owner->first != line || !key || owner->second != *key || !index)
        return forget();
    auto text = content.texts.find(*key);
    // An index equal to the size appends: in a text of 2 units, 0 to 2 are accepted and 3 makes
    // the line forgotten. The text is also looked up in content because newTexts keeps its entry
    // after a line is forgotten.
    if (text == content.texts.end() || text->first != patch.object || *index < 0 || *index > text->second.size())
        return forget();
    text->second.insert(*index, patch.text);
}

void PatchTouch::add(const PatchTouch& other)
{
    // Lines the other patches wrote into are no longer as these patches left them.
    for (const AutomergeObjectId& line : std::as_const(other.lines))
        newLines.remove(line);
    // This must follow the removal above: take lists the other touch's new lines in its lines as
    // well, so the reverse order would throw them out again.
    for (auto it = other.newLines.cbegin(); it != other.newLines.cend(); ++it)
        newLines.insert(it.key(), it.value());
    for (auto it = other.newTexts.cbegin(); it != other.newTexts.cend(); ++it)
        newTexts.insert(it.key(), it.value());
    for (auto it = other.lines.cbegin(); it != other.lines.cend(); ++it)
        lines.insert(it.key(), it.value());
    for (auto it = other.settle.cbegin(); it != other.settle.cend(); ++it)
        settle.insert(it.key(), it.value());
    for (auto it = other.text.cbegin(); it != other.text.cend(); ++it)
        text.insert(it.key(), it.value());
    for (auto it = other.ids.cbegin(); it != other.ids.cend(); ++it)
        ids.insert(it.key(), it.value());
    // Appended last, since each index counts in the list as the earlier changes left it.
    listChanges.append(other.listChanges);
    unidentifiedText.append(other.unidentifiedText);
    cards.unite(other.cards);
    replaced = replaced || other.replaced;
    settleAll = settleAll || other.settleAll;
    fields = fields || other.fields;
    membership = membership || other.membership;
    boardReplaced = boardReplaced || other.boardReplaced;
}
