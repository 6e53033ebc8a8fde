// Versions taken from part of a writer's work. A writer's batches come in one row at a time, so a
// collision can be found when only the first of them has arrived; the rest must move that writer's
// version on, or the line would keep a text neither writer ended with.
//
// Writers who recorded a collision at once each made a versions map, and a partial version can stand
// in any of them: each is caught up where it stands.

#include "shared/authorship/NativeCollisions.h"

#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

namespace NativeCollisions {

namespace {

using SharedAutomergeValues::objectOf;

SharedModelError failed(const AutomergeError& error)
{
    return SharedModelError(error);
}

} // namespace

SharedResult<QList<StaleVersion>> staleVersions(AutomergeDocument& doc, const AutomergeHeads& local,
                                                const AutomergeHeads& remote)
{
    struct Open {
        AutomergeObjectId line;
        AutomergeObjectId text;
        // Each versions map of the line with its entries: a writer's partial version can stand in any
        // of them, and settling gathers them all into the one that is shown.
        QList<std::pair<AutomergeObjectId, QMap<QString, AutomergeValue>>> maps;
    };
    QList<Open> open;
    auto list = NativeSharedScriptModel::elementList(doc);
    if (!list)
        return std::unexpected(list.error());
    // Every line's choice, text and versions in one crossing: this runs on each incoming change, and
    // most lines, often all, hold no collision to read further.
    auto items = doc.itemFields(*list, {QStringLiteral("chosen"), QStringLiteral("text"), QStringLiteral("versions")});
    if (!items)
        return std::unexpected(failed(items.error()));
    for (const auto& item : std::as_const(*items)) {
        const auto map = objectOf(item.item, AutomergeObjectType::Map);
        if (!map || !item.fields)
            continue;
        const auto& fields = *item.fields;
        // Only a collision still open: a choice already ended it.
        if (fields.at(0))
            continue;
        const auto text = objectOf(fields.at(1), AutomergeObjectType::Text);
        if (!text || !objectOf(fields.at(2), AutomergeObjectType::Map))
            continue;
        auto all = doc.conflicts(*map, QStringLiteral("versions"));
        if (!all)
            return std::unexpected(failed(all.error()));
        Open line{*map, *text, {}};
        QSet<QString> keys;
        for (const AutomergeValue& value : std::as_const(*all)) {
            const auto versions = objectOf(value, AutomergeObjectType::Map);
            if (!versions)
                continue;
            auto entries = doc.entries(*versions);
            if (!entries)
                return std::unexpected(failed(entries.error()));
            for (auto it = entries->cbegin(); it != entries->cend(); ++it)
                keys.insert(it.key());
            line.maps.append({*versions, std::move(*entries)});
        }
        if (keys.size() >= 2)
            open.append(std::move(line));
    }

    QList<StaleVersion> stale;
    // The shared history is read only when some collision is open.
    if (open.isEmpty())
        return stale;
    auto base = commonHistory(doc, local, remote);
    if (!base)
        return std::unexpected(base.error());
    if (*base == local || *base == remote)
        return stale;
    for (const Open& line : std::as_const(open)) {
        auto shared = doc.text(line.text, *base);
        auto theirs = doc.text(line.text, remote);
        if (!shared || !theirs || sameUnits(*shared, *theirs))
            continue;
        for (const auto& [versions, entries] : line.maps) {
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                const auto* value = std::get_if<QString>(&it.value());
                if (value && sameUnits(*value, *shared)) {
                    stale.append({line.line, versions, it.key(), {versionKey(*theirs), *theirs}});
                    break;
                }
            }
        }
    }
    return stale;
}

SharedResult<void> catchUp(AutomergeDocument& doc, const QList<StaleVersion>& stale)
{
    for (const StaleVersion& version : stale) {
        // The same map in the written copy: copies share object ids.
        auto held = doc.get(version.versions, version.key);
        if (!held)
            return std::unexpected(failed(held.error()));
        if (!*held)
            continue;
        if (auto removed = doc.remove(version.versions, version.key); !removed)
            return std::unexpected(failed(removed.error()));
        if (auto put = doc.put(version.versions, version.current.key, AutomergeScalar(version.current.text)); !put)
            return std::unexpected(failed(put.error()));
    }
    return {};
}

} // namespace NativeCollisions
