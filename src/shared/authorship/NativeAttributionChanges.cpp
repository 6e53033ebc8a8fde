// The scenes that changed between two points of a shared script's history, and who changed them.

#include "shared/authorship/NativeAttribution.h"

#include "model/ScreenplayElementType.h"
#include "shared/authorship/NativeChangeOps.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedText.h"

#include <algorithm>
#include <map>

namespace NativeAttribution {

namespace {

// A failed lookup counts as not held, so no read is tried at heads the document may lack. Empty
// heads pass, which is why changesSince tests `since` for emptiness itself.
bool holdsAll(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    for (const AutomergeChangeHash& hash : heads) {
        const auto held = doc.holdsChange(hash);
        if (!held || !*held)
            return false;
    }
    return true;
}

// Each change beyond `heads`, on its own; none when they cannot be encoded or split.
std::optional<QList<QByteArray>> changesBeyond(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    const auto encoded = doc.encodeChangesSince(heads);
    if (!encoded)
        return std::nullopt;
    // Nothing beyond the heads is a valid answer and gives an empty list; none is kept for
    // failure.
    if (encoded->isEmpty())
        return QList<QByteArray>();
    return SharedAutomerge::changeBytes(*encoded);
}

// Code-unit order, the absent author last.
bool authorBefore(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // When both are absent the result is false either way round, which std::sort needs of its
    // ordering.
    if (a.has_value() != b.has_value())
        return a.has_value();
    return a && QStringView(*a).compare(QStringView(*b), Qt::CaseSensitive) < 0;
}

bool sameState(const LineState& a, const LineState& b)
{
    return sameUnits(a.text, b.text) && sameUnits(a.type, b.type);
}

} // namespace

// Maps each object touched in the period to the actors that touched it, then walks the lines as
// they stood at `until` and keeps those whose text or type differs between the two points. Lines
// no longer in the list at `until` are not visited.
QList<NativeSceneChange> changesSince(AutomergeDocument& doc, const AutomergeHeads& since,
                                      const std::optional<AutomergeHeads>& until,
                                      const std::function<std::optional<QString>(const QString& actor)>& authorOf)
{
    if (since.isEmpty() || !holdsAll(doc, since) || (until && !holdsAll(doc, *until)))
        return {};
    const auto beyondSince = changesBeyond(doc, since);
    if (!beyondSince)
        return {};
    // Changes concurrent with `until` or after it are not counted.
    QSet<QByteArray> later;
    // Subtracts by comparing change bytes. If the document holds changes 1 to 4, `since` is at 1
    // and `until` at 3, then 2, 3 and 4 lie beyond `since`, 4 is in `later`, and 2 and 3 are
    // counted.
    if (until) {
        if (const auto beyondUntil = changesBeyond(doc, *until))
            later = QSet<QByteArray>(beyondUntil->cbegin(), beyondUntil->cend());
    }
    QHash<QString, QSet<QString>> actorsByObject;
    qsizetype counted = 0;
    for (const QByteArray& change : *beyondSince) {
        if (later.contains(change))
            continue;
        const auto decoded = NativeChangeOps::decode(change);
        if (!decoded)
            continue;
        for (const QString& object : decoded->objects)
            actorsByObject[object].insert(decoded->actor);
        ++counted;
    }
    if (counted == 0)
        return {};

    struct Scene {
        QList<std::optional<QString>> authors;
        QList<qint64> ids;
    };
    // The map sorts by id, so `order` keeps script order apart. Lines above the first scene
    // heading are filed under the absent key.
    std::map<std::optional<qint64>, Scene> scenes;
    QList<std::optional<qint64>> order;
    std::optional<qint64> current;
    for (const StoredLine& line : storedLines(doc, until)) {
        if (!line.id)
            continue;
        std::optional<LineState> now;
        bool nowRead = false;
        // Headings are looked at before the actor test, because an untouched heading must still
        // start its scene. A heading that is not visible leaves `current` alone, so the lines
        // below it join the scene before.
        const auto type = doc.get(line.map, QStringLiteral("type"), until);
        if (type && *type) {
            if (const auto* name = std::get_if<QString>(&**type);
                name && elementTypeFromName(*name) == ElementType::Scene) {
                now = lineState(doc, line, until);
                nowRead = true;
                if (now)
                    current = line.id;
            }
        }
        QSet<QString> actors;
        if (const auto map = opString(line.map))
            actors = actorsByObject.value(*map);
        if (line.text) {
            if (const auto text = opString(*line.text))
                actors.unite(actorsByObject.value(*text));
        }
        if (actors.isEmpty())
            continue;
        const auto before = lineState(doc, line, since);
        if (!nowRead)
            now = lineState(doc, line, until);
        // Skips a line visible at neither point and one edited back to what it was; a line that
        // appeared or vanished in between counts as changed.
        if ((!before && !now) || (before && now && sameState(*before, *now)))
            continue;
        auto found = scenes.find(current);
        if (found == scenes.end()) {
            found = scenes.emplace(current, Scene{}).first;
            order.append(current);
        }
        found->second.ids.append(*line.id);
        // Several actors may belong to one user, who is listed once; all actors without a user
        // share one absent entry.
        for (const QString& actor : actors) {
            const auto user = authorOf ? authorOf(actor) : std::nullopt;
            if (!found->second.authors.contains(user))
                found->second.authors.append(user);
        }
    }
    QList<NativeSceneChange> result;
    result.reserve(order.size());
    for (const auto& key : order) {
        Scene& scene = scenes[key];
        std::sort(scene.authors.begin(), scene.authors.end(), authorBefore);
        result.append({key, scene.authors, scene.ids});
    }
    return result;
}

} // namespace NativeAttribution
