/*
 * Finds a line's map by its id and stores competing texts of that line in it. Recording goes
 * through the lookup for each collision, then clears the choice and fills the line's map of
 * versions, where each text sits under the key its caller gives. Nothing is committed here, and
 * the first failing read or write ends the work, leaving earlier writes in the open change.
 */
#include "shared/model/NativeCollisions.h"

#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <cmath>
#include <limits>

namespace NativeCollisions {

namespace {

using SharedAutomergeValues::objectOf;
using SharedAutomergeValues::wholeNumber;

// A line whose text is missing or is a plain string reads as empty, since only a text object
// counts.
SharedResult<QString> textOf(const AutomergeDocument& doc, const QMap<QString, AutomergeValue>& fields)
{
    const auto text = objectOf(fields.value(QStringLiteral("text")), AutomergeObjectType::Text);
    if (!text)
        return QString();
    return SharedAutomergeValues::lift(doc.text(*text));
}

} // namespace

SharedResult<std::optional<AutomergeObjectId>> line(const AutomergeDocument& doc, qint64 id)
{
    auto lines = NativeSharedScriptModel::elementLines(doc);
    if (!lines)
        return std::unexpected(lines.error());
    // Holds the first hidden match while the search goes on, because a later line with the same id
    // may be shown and then wins.
    std::optional<AutomergeObjectId> hidden;
    for (const auto& map : *lines) {
        if (!map)
            continue;
        auto fields = doc.entries(*map);
        if (!fields)
            return std::unexpected(SharedModelError(fields.error()));
        if (wholeNumber(fields->value(QStringLiteral("id"))) != id)
            continue;
        const auto deleted = fields->constFind(QStringLiteral("deletedAs"));
        const QString* deletedAs = deleted == fields->cend() ? nullptr : std::get_if<QString>(&*deleted);
        if (!deletedAs)
            return map;
        auto text = textOf(doc, *fields);
        if (!text)
            return std::unexpected(text.error());
        // A mark that differs from the text no longer hides: marked "Go" and reading "Go on", the
        // line is shown.
        if (!sameUnits(*deletedAs, *text))
            return map;
        if (!hidden)
            hidden = map;
    }
    return hidden;
}

QString versionKey(QStringView text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // The cast keeps a byte above 0x7f from being sign-extended where char is signed: 0xc3
        // must enter as 195, not as -61. The product wraps modulo 2^64.
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

SharedResult<void> record(AutomergeDocument& doc, const QList<NativeRewriteCollision>& collisions)
{
    using SharedAutomergeValues::lift;
    for (const NativeRewriteCollision& collision : collisions) {
        auto found = line(doc, collision.elementId);
        if (!found)
            return std::unexpected(found.error());
        if (!*found)
            continue;
        const AutomergeObjectId& map = **found;
        auto chosen = doc.get(map, QStringLiteral("chosen"));
        if (!chosen)
            return std::unexpected(SharedModelError(chosen.error()));
        if (*chosen)
            if (auto removed = lift(doc.remove(map, QStringLiteral("chosen"))); !removed)
                return removed;
        auto existing = doc.get(map, QStringLiteral("versions"));
        if (!existing)
            return std::unexpected(SharedModelError(existing.error()));
        std::optional<AutomergeObjectId> versions = objectOf(*existing, AutomergeObjectType::Map);
        // A value of another kind under the key is replaced by a new map; an existing map keeps
        // its other versions.
        if (!versions) {
            auto made = doc.putObject(map, QStringLiteral("versions"), AutomergeObjectType::Map);
            if (!made)
                return std::unexpected(SharedModelError(made.error()));
            versions = *made;
        }
        for (const NativeVersion& version : collision.versions) {
            auto held = doc.get(*versions, version.key);
            if (!held)
                return std::unexpected(SharedModelError(held.error()));
            if (*held)
                if (auto removed = lift(doc.remove(*versions, version.key)); !removed)
                    return removed;
            if (auto put = lift(doc.put(*versions, version.key, AutomergeScalar(version.text))); !put)
                return put;
        }
    }
    return {};
}

} // namespace NativeCollisions
