// Versions taken from part of a writer's work. A writer's batches come in one row at a time, so a
// collision can be found when only the first of them has arrived; the rest must move that writer's
// version on, or the line would keep a text neither writer ended with.
//
// Writers who recorded a collision at once each made a versions map, and a partial version can stand
// in any of them: each is caught up where it stands.

#include "shared/authorship/NativeCollisions.h"

#include "shared/authorship/NativeMergeSides.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>

namespace NativeCollisions {

namespace {

using SharedAutomergeValues::objectOf;

SharedModelError modelErrorOf(const AutomergeError& error)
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
    auto list = NativeSharedScriptModel::elementList(doc);
    if (!list)
        return std::unexpected(list.error());
    QList<StaleVersion> stale;
    auto sides = NativeMergeSides::of(doc, local, remote);
    if (!sides)
        return std::unexpected(sides.error());
    if (sides->oneSided())
        return stale;

    QList<Open> open;
    // A line's text the remote side did not touch is what it was in the shared history: only the lines
    // whose texts its changes act on can hold a version it moved on. Every line is read (each line's
    // choice, text and versions in one crossing) when a change does not decode, or when the side touched
    // so many objects (a writer back after long offline) that finding each one's place costs more.
    constexpr qsizetype placesFound = 32;
    std::optional<QList<AutomergeValue>> lines;
    if (const auto touched = sides->touched(doc, NativeMergeSides::Side::remote);
        touched && touched->size() <= placesFound) {
        QList<qint64> places;
        for (const AutomergeObjectId& object : *touched) {
            auto path = doc.pathTo(object);
            if (!path)
                return std::unexpected(modelErrorOf(path.error()));
            if (!*path || (*path)->size() != 3 || (*path)->at(0) != AutomergeProp(QStringLiteral("elements"))
                || (*path)->at(2) != AutomergeProp(QStringLiteral("text"))
                || !std::holds_alternative<qint64>((*path)->at(1)))
                continue;
            places.append(std::get<qint64>((*path)->at(1)));
        }
        std::sort(places.begin(), places.end());
        lines.emplace();
        for (const qint64 place : std::as_const(places)) {
            auto item = doc.get(*list, place);
            if (!item)
                return std::unexpected(modelErrorOf(item.error()));
            if (*item)
                lines->append(**item);
        }
    }
    const auto consider = [&](const AutomergeObjectId& map, const std::optional<AutomergeValue>& chosen,
                              const std::optional<AutomergeValue>& textValue,
                              const std::optional<AutomergeValue>& versionsValue) -> SharedResult<void> {
        // Only a collision still open: a choice already ended it.
        if (chosen)
            return {};
        const auto text = objectOf(textValue, AutomergeObjectType::Text);
        if (!text || !objectOf(versionsValue, AutomergeObjectType::Map))
            return {};
        auto all = doc.conflicts(map, QStringLiteral("versions"));
        if (!all)
            return std::unexpected(modelErrorOf(all.error()));
        Open line{map, *text, {}};
        QSet<QString> keys;
        for (const AutomergeValue& value : std::as_const(*all)) {
            const auto versions = objectOf(value, AutomergeObjectType::Map);
            if (!versions)
                continue;
            auto entries = doc.entries(*versions);
            if (!entries)
                return std::unexpected(modelErrorOf(entries.error()));
            for (auto it = entries->cbegin(); it != entries->cend(); ++it)
                keys.insert(it.key());
            line.maps.append({*versions, std::move(*entries)});
        }
        if (keys.size() >= 2)
            open.append(std::move(line));
        return {};
    };
    if (lines) {
        for (const AutomergeValue& item : std::as_const(*lines)) {
            const auto map = objectOf(item, AutomergeObjectType::Map);
            if (!map)
                continue;
            std::optional<AutomergeValue> fields[3];
            int i = 0;
            for (const QString& key : {QStringLiteral("chosen"), QStringLiteral("text"), QStringLiteral("versions")}) {
                auto value = doc.get(*map, key);
                if (!value)
                    return std::unexpected(modelErrorOf(value.error()));
                fields[i++] = std::move(*value);
            }
            if (auto ok = consider(*map, fields[0], fields[1], fields[2]); !ok)
                return std::unexpected(ok.error());
        }
    } else {
        auto items =
            doc.itemFields(*list, {QStringLiteral("chosen"), QStringLiteral("text"), QStringLiteral("versions")});
        if (!items)
            return std::unexpected(modelErrorOf(items.error()));
        for (const auto& item : std::as_const(*items)) {
            const auto map = objectOf(item.item, AutomergeObjectType::Map);
            if (!map || !item.fields)
                continue;
            const auto& fields = *item.fields;
            if (auto ok = consider(*map, fields.at(0), fields.at(1), fields.at(2)); !ok)
                return std::unexpected(ok.error());
        }
    }

    for (const Open& line : std::as_const(open)) {
        auto shared = doc.text(line.text, sides->base());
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
            return std::unexpected(modelErrorOf(held.error()));
        if (!*held)
            continue;
        if (auto removed = doc.remove(version.versions, version.key); !removed)
            return std::unexpected(modelErrorOf(removed.error()));
        if (auto put = doc.put(version.versions, version.current.key, AutomergeScalar(version.current.text)); !put)
            return std::unexpected(modelErrorOf(put.error()));
    }
    return {};
}

} // namespace NativeCollisions
