/*
 * Compares a local draft with a shared Automerge script and turns the difference into a plan: the
 * lines before, the lines after and the document fields. A marker stored at the document root
 * under the draft's fingerprint ends the work early. Otherwise the draft is set against the script
 * at its root, the script now, and the base the draft began from, with the root lines standing in
 * when no base is given. The after list is built first, because lines skipped there must also stay
 * out of the before list. Fields go through stillToWrite, a three-way merge in which a shared
 * change wins over the draft's.
 */
#include "shared/model/NativeStrandedDrafts.h"

#include "model/NativeTitlePage.h"
#include "platform/JsonFields.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedKeyOrder.h"
#include "shared/model/SharedText.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace NativeStrandedDrafts {

namespace {

using JsonFields::member;
using NativeElementEdits::sameValue;

template<typename T> NativeStrandedResult<T> planFailed(SharedModelError error)
{
    return std::unexpected(NativeStrandedFailure(std::move(error)));
}

// An element's fields without its id: F(x).
JSONObject fieldsOf(const ScreenplayElement& line)
{
    JSONValue value = json(line);
    JSONObject* object = value.as<JSONObject>();
    // A line whose JSON is not an object counts as having no fields.
    if (!object)
        return {};
    object->remove(QStringLiteral("id"));
    return std::move(*object);
}

bool sameText(const ScreenplayElement& a, const ScreenplayElement& b)
{
    return sameUnits(a.text(), b.text());
}
bool sameContent(const ScreenplayElement& a, const ScreenplayElement& b)
{
    // Shared storage settles it at once, and differing text settles it before either line is
    // turned into JSON. Ids are left out, so the same line under another id still matches.
    return a.sharesStorageWith(b) || (sameText(a, b) && fieldsOf(a) == fieldsOf(b));
}

JSONValue planObjectOrEmpty(const std::optional<JSONValue>& value)
{
    // Absent and null both become an empty object, so settings can be merged key by key even when
    // one side has none.
    if (!value || value->isNull())
        return JSONObject();
    return *value;
}

// The ids a "pending" list holds: exact whole numbers within 64 bits, in order.
QList<qint64> pendingIds(const JSONArray& items)
{
    QList<qint64> ids;
    for (const JSONValue& item : items) {
        // The upper bound is exclusive because 2^63 is a double but not a qint64, and casting it
        // would be undefined. So 7.0 gives 7, while 7.5 and 9223372036854775808 are dropped and
        // the rest of the list is kept.
        const double* number = item.as<double>();
        if (number && std::isfinite(*number) && *number == std::trunc(*number) && *number >= -9223372036854775808.0
            && *number < 9223372036854775808.0)
            ids.append(qint64(*number));
    }
    return ids;
}

// No value means the marker holds no list at all, which callers can tell from a list that is
// present but empty.
std::optional<QList<qint64>> pendingOf(const JSONValue& marker)
{
    const JSONObject* object = marker.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto pending = member(*object, QStringLiteral("pending"));
    if (!pending || !pending->is<JSONArray>())
        return std::nullopt;
    return pendingIds(*pending->as<JSONArray>());
}

SharedResult<QList<ScreenplayElement>> shownLines(const AutomergeDocument& doc)
{
    auto shown = NativeSharedScriptModel::visibleElements(doc);
    if (!shown)
        return std::unexpected(shown.error());
    QList<ScreenplayElement> lines;
    lines.reserve(shown->size());
    for (const NativeVisibleElement& line : *shown)
        lines.append(line.element);
    return lines;
}

// A current line untouched since the root, and the id of the line shown before it.
struct Anchor {
    ScreenplayElement line;
    // Empty for the first line shown; it then matches a draft line that has no shown line before
    // it.
    std::optional<qint64> previous;
};

// Without a base: the shared order stands, and the draft's other lines follow the nearest kept line
// before them in the draft.
QList<ScreenplayElement> inSharedOrder(const QList<ScreenplayElement>& after, const QList<ScreenplayElement>& before)
{
    QSet<qint64> beforeIds;
    for (const ScreenplayElement& line : before)
        beforeIds.insert(line.id());
    QHash<qint64, ScreenplayElement> replacements;
    QList<ScreenplayElement> leading;
    QHash<qint64, QList<ScreenplayElement>> groups;
    std::optional<qint64> lastKept;
    for (const ScreenplayElement& line : after) {
        // A second draft line with an id already taken falls through and is placed as an addition
        // after the last kept line.
        if (beforeIds.contains(line.id()) && !replacements.contains(line.id())) {
            replacements.insert(line.id(), line);
            lastKept = line.id();
        } else if (lastKept) {
            groups[*lastKept].append(line);
        } else {
            leading.append(line);
        }
    }
    QList<ScreenplayElement> ordered = leading;
    QSet<qint64> placed;
    for (const ScreenplayElement& line : before) {
        // A later line of a repeated id is a line of its own that the draft cannot name: it stays.
        if (placed.contains(line.id())) {
            ordered.append(line);
            continue;
        }
        placed.insert(line.id());
        if (auto replacement = replacements.constFind(line.id()); replacement != replacements.cend())
            ordered.append(*replacement);
        // For an id without a group, take returns an empty list and nothing is added. It also
        // removes the group, so its lines are placed once.
        ordered.append(groups.take(line.id()));
    }
    return ordered;
}

} // namespace

NativeStrandedResult<NativeStrandedPlanned> plan(AutomergeDocument& doc, const QuirewellDocumentModel& draft,
                                                 const std::optional<QuirewellDocumentModel>& base)
{
    // 1-2. An earlier import left its marker.
    const QString marker = markerPrefix.toString() + fingerprint(draft);
    // The key depends on the draft's fingerprint, so the same draft met again finds its marker and
    // no second plan is made for it.
    auto stored = doc.get(AutomergeObjectId::root(), marker);
    if (!stored)
        return planFailed<NativeStrandedPlanned>(stored.error());
    if (*stored) {
        auto value = NativeSharedScriptModel::plain(doc, **stored);
        if (!value)
            return planFailed<NativeStrandedPlanned>(value.error());
        return NativeStrandedPlanned::recorded(pendingOf(*value));
    }

    // 3. The script as shared, as it is now, and as the draft began.
    auto root = rootHeads(doc);
    if (!root)
        return std::unexpected(root.error());
    // A separate document at the root heads lets the root's lines be read while doc stays at its
    // current state.
    auto fork = SharedAutomerge::fork(doc, *root);
    if (!fork)
        return planFailed<NativeStrandedPlanned>(fork.error());
    auto rootLines = shownLines(*fork);
    if (!rootLines)
        return planFailed<NativeStrandedPlanned>(rootLines.error());
    auto currentLines = shownLines(doc);
    if (!currentLines)
        return planFailed<NativeStrandedPlanned>(currentLines.error());
    const QList<ScreenplayElement>& baseLines = base ? base->elements.toList() : *rootLines;
    const QHash<qint64, ScreenplayElement> rootById = firstById(*rootLines);
    const QHash<qint64, ScreenplayElement> currentById = firstById(*currentLines);
    const QHash<qint64, ScreenplayElement> baseById = firstById(baseLines);
    QSet<qint64> draftIds;
    for (const ScreenplayElement& line : draft.elements)
        draftIds.insert(line.id());

    // 4. Lines the shared script shows untouched since its root.
    QList<Anchor> anchors;
    for (qsizetype i = 0; i < currentLines->size(); ++i) {
        const ScreenplayElement& line = (*currentLines)[i];
        if (auto was = rootById.constFind(line.id()); was != rootById.cend() && *was == line)
            anchors.append({line, i > 0 ? std::optional<qint64>((*currentLines)[i - 1].id()) : std::nullopt});
    }

    // 5. The draft's lines.
    QHash<qint64, qint64> renamed;
    QSet<qint64> skipped;
    QList<ScreenplayElement> after;
    QList<qint64> conflicts;
    qint64 added = 0;
    // Walks back from a draft position to the nearest line the shared script shows now, reading
    // ids through renamed. The draft must therefore be handled from front to back, so that earlier
    // matches are already recorded.
    const auto shownBefore = [&](qsizetype position) -> std::optional<qint64> {
        for (qsizetype i = position - 1; i >= 0; --i) {
            const qint64 id = renamed.value(draft.elements[i].id(), draft.elements[i].id());
            if (currentById.contains(id))
                return id;
        }
        return std::nullopt;
    };
    const auto alreadyAdded = [&](const ScreenplayElement& line, qsizetype position) {
        const std::optional<qint64> previous = shownBefore(position);
        for (auto it = anchors.begin(); it != anchors.end(); ++it) {
            if (it->previous == previous && sameContent(it->line, line)) {
                renamed.insert(line.id(), it->line.id());
                anchors.erase(it);
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < draft.elements.size(); ++i) {
        const ScreenplayElement& mine = draft.elements[i];
        const auto b = baseById.constFind(mine.id());
        const auto s = currentById.constFind(mine.id());
        const auto r = rootById.constFind(mine.id());
        const bool hasRoot = r != rootById.cend();
        // The base does not know this id, so the draft added the line. If the shared script
        // already shows it, it goes into neither list; otherwise it is in after alone and reads as
        // an insertion.
        if (b == baseById.cend()) {
            if ((s != currentById.cend() && sameContent(*s, mine)) || alreadyAdded(mine, i))
                continue;
            after.append(mine);
            ++added;
        } else if (s == currentById.cend()) {
            // The shared script no longer shows this line. If the draft left it as the base had
            // it, the shared deletion stands, and skipped keeps it out of before as well, so no
            // edit arises from it.
            if (sameContent(mine, *b) || alreadyAdded(mine, i)) {
                skipped.insert(mine.id());
                continue;
            }
            after.append(mine);
            // A line the root already had is being put back, so it does not count as added.
            if (!hasRoot)
                ++added;
        } else {
            const JSONObject d = fieldsOf(mine);
            const JSONObject was = fieldsOf(*b);
            const JSONObject now = fieldsOf(*s);
            // Starts from the draft's fields and puts the base value back wherever the shared
            // script already agrees with the draft, which leaves nothing to write for that key.
            // With base 1, draft 2 and shared 2 the merged value is 1, equal to before; with
            // shared 1 it stays 2.
            JSONObject merged = d;
            for (const QString& key : contentKeys({d, was})) {
                if (!sameValue(member(d, key), member(now, key)))
                    continue;
                if (const auto value = member(was, key))
                    merged.insert(key, *value);
                else
                    merged.remove(key);
            }
            // If the merged fields do not form an element, the draft's line is used whole.
            ScreenplayElement line = element(merged, mine.id()).value_or(mine);
            if (!sameText(line, *b)) {
                // The draft's text is taken only with a base, and only if the line is not in the
                // root or its text is the same in base, root and shared script. Otherwise the base
                // text goes back, so the plan changes no text there, and the id is reported as a
                // conflict.
                const bool taken = base && (!hasRoot || (sameText(*r, *b) && sameText(*s, *r)));
                if (!taken) {
                    line.setText(b->text());
                    conflicts.append(mine.id());
                }
            }
            after.append(line);
        }
    }

    // 7. The lines as the edit treats them before.
    QList<ScreenplayElement> before;
    // A line in before but not in after reads as a deletion, so leaving a line out here is what
    // keeps it in the shared script.
    for (const ScreenplayElement& line : baseLines) {
        if (skipped.contains(line.id()))
            continue;
        if (draftIds.contains(line.id())) {
            before.append(line);
            continue;
        }
        // The draft deleted it: only a line the shared script still shows as the base had it goes.
        if (!base || !currentById.contains(line.id()))
            continue;
        if (auto r = rootById.constFind(line.id()); r != rootById.cend() && !sameText(*r, line))
            continue;
        before.append(line);
    }

    // 8-9.
    if (!base)
        after = inSharedOrder(after, before);
    std::optional<NativeStrandedFieldEdit> fields;
    // Title, title page and settings are compared only with a base; without one, fields stays
    // empty.
    if (base) {
        auto model = NativeSharedScriptModel::quirewellModel(doc, QString(), false);
        if (!model)
            return planFailed<NativeStrandedPlanned>(model.error());
        fields = fieldEdit(*base, draft, NativeDocumentFields(*model));
    }

    // 10-11.
    const bool changesLines = before.size() != after.size() || !sameLines(before, after);
    return NativeStrandedPlanned::fresh(
        NativeStrandedPlan{*root, before, after, fields, marker, conflicts, added, changesLines});
}

std::optional<NativeStrandedFieldEdit>
fieldEdit(const QuirewellDocumentModel& base, const QuirewellDocumentModel& draft, const NativeDocumentFields& current)
{
    // Fields not set below keep their current values on both sides and so never show up as a
    // change.
    NativeDocumentFields before = current;
    before.title = base.meta.title;
    before.titlePage = NativeTitlePage::normalized(base.titlePage);
    before.settings = planObjectOrEmpty(base.documentSettings);

    NativeDocumentFields after = before;
    // With base "A", draft "B" and current "A" the title becomes "B". If current is "C", the base
    // title comes back, after equals before, and the shared title is left alone.
    if (auto title = stillToWrite(JSONValue(base.meta.title), JSONValue(draft.meta.title), JSONValue(current.title));
        title && title->is<QString>())
        after.title = *title->as<QString>();
    after.titlePage = stillToWrite(before.titlePage, NativeTitlePage::normalized(draft.titlePage), current.titlePage)
                          .value_or(before.titlePage);
    // A draft without settings says nothing about them, so they stay as in before.
    if (draft.documentSettings)
        after.settings = stillToWrite(before.settings, planObjectOrEmpty(draft.documentSettings),
                                      planObjectOrEmpty(current.settings))
                             .value_or(*before.settings);

    if (sameUnits(after.title, before.title) && sameValue(after.titlePage, before.titlePage)
        && sameValue(after.settings, before.settings))
        return std::nullopt;
    return NativeStrandedFieldEdit{before, after};
}

std::optional<JSONValue> stillToWrite(const std::optional<JSONValue>& base, const std::optional<JSONValue>& draft,
                                      const std::optional<JSONValue>& current)
{
    const JSONObject* a = base ? base->as<JSONObject>() : nullptr;
    const JSONObject* b = draft ? draft->as<JSONObject>() : nullptr;
    // Two differing objects are merged key by key, so a shared change to one key does not block
    // the draft's change to another. From base {x:1, y:1}, draft {x:2, y:2} and current {x:1, y:5}
    // comes {x:2, y:1}. A current value that is not an object counts as having no keys.
    if (a && b && !sameValue(base, draft)) {
        const JSONObject* c = current ? current->as<JSONObject>() : nullptr;
        const JSONObject none;
        JSONObject merged;
        for (const QString& key : SharedKeyOrder::sortedUnion(*a, *b))
            if (auto value = stillToWrite(member(*a, key), member(*b, key), member(c ? *c : none, key)))
                merged.insert(key, std::move(*value));
        return merged;
    }
    if (sameValue(base, draft))
        return base;
    // The shared side has not moved since the base, so the draft's value is due. An absent draft
    // value returns nothing, which makes the caller above leave the key out.
    if (sameValue(current, base))
        return draft;
    // Both sides changed. Returning the base makes before and after equal here, so nothing is
    // written over the shared value.
    return base;
}

} // namespace NativeStrandedDrafts
