// Versions taken from part of a writer's work. A writer's batches come in one row at a time, so a
// collision can be found when only the first of them has arrived; the rest must move that writer's
// version on, or the line would keep a text neither writer ended with.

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
        QMap<QString, AutomergeValue> versions;
    };
    QList<Open> open;
    auto lines = NativeSharedScriptModel::elementLines(doc);
    if (!lines)
        return std::unexpected(lines.error());
    for (const auto& map : *lines) {
        if (!map)
            continue;
        auto fields = doc.entries(*map);
        if (!fields)
            return std::unexpected(failed(fields.error()));
        // Only a collision still open: a choice already ended it.
        if (fields->contains(QStringLiteral("chosen")))
            continue;
        const auto versions = objectOf(fields->value(QStringLiteral("versions")), AutomergeObjectType::Map);
        const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
        if (!versions || !text)
            continue;
        auto entries = doc.entries(*versions);
        if (!entries)
            return std::unexpected(failed(entries.error()));
        if (entries->size() >= 2)
            open.append({*map, *text, std::move(*entries)});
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
        for (auto it = line.versions.cbegin(); it != line.versions.cend(); ++it) {
            const auto* value = std::get_if<QString>(&it.value());
            if (value && sameUnits(*value, *shared)) {
                stale.append({line.line, it.key(), {versionKey(*theirs), *theirs}});
                break;
            }
        }
    }
    return stale;
}

SharedResult<void> catchUp(AutomergeDocument& doc, const QList<StaleVersion>& stale)
{
    for (const StaleVersion& version : stale) {
        auto held = doc.get(version.line, QStringLiteral("versions"));
        if (!held)
            return std::unexpected(failed(held.error()));
        const auto versions = objectOf(*held, AutomergeObjectType::Map);
        if (!versions)
            continue;
        if (auto removed = doc.remove(*versions, version.key); !removed)
            return std::unexpected(failed(removed.error()));
        if (auto put = doc.put(*versions, version.current.key, AutomergeScalar(version.current.text)); !put)
            return std::unexpected(failed(put.error()));
    }
    return {};
}

} // namespace NativeCollisions
