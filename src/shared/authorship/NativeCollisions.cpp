#include "shared/authorship/NativeCollisions.h"

#include "model/NativeTypedKey.h"
#include "platform/JsonReader.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeMergeSides.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace NativeCollisions {

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

SharedResult<void> failed(const AutomergeError& error)
{
    return std::unexpected(SharedModelError(error));
}

SharedResult<void> collisionsUtf16(const AutomergeDocument& doc)
{
    if (const NativeTextEncoding found = SharedAutomerge::textEncoding(doc); found != NativeTextEncoding::utf16)
        return std::unexpected(SharedModelError(SharedAutomergeError::textEncodingOf(found)));
    return {};
}

// Which text deletions were made in: the object's identity, the same in every copy, or the object id
// when it has none.
struct ObjectKey {
    std::variant<NativeObjectIdentity, AutomergeObjectId> name;

    static ObjectKey of(const AutomergeObjectId& object)
    {
        if (auto identity = SharedAutomerge::identity(object))
            return {*identity};
        return {object};
    }
    friend bool operator==(const ObjectKey&, const ObjectKey&) = default;
    friend size_t qHash(const ObjectKey& key, size_t seed = 0)
    {
        return std::visit([&](const auto& name) { return qHash(name, seed); }, key.name) ^ key.name.index();
    }
};

// The units each sequence lost between the two states, summed over the patches: a side that removed
// three units in one place and four in another removed seven, however its text now lines up with the
// old one. A text that was only typed into is there with 0. A failed diff counts nothing.
QHash<ObjectKey, qint64> deletedText(AutomergeDocument& doc, const AutomergeHeads& from, const AutomergeHeads& to)
{
    QHash<ObjectKey, qint64> counts;
    auto patches = doc.diff(from, to);
    if (!patches)
        return counts;
    for (const AutomergePatch& patch : *patches) {
        if (patch.action == AutomergePatch::Action::Delete && std::holds_alternative<qint64>(patch.prop))
            counts[ObjectKey::of(patch.object)] += patch.length;
        else if (patch.action == AutomergePatch::Action::SpliceText)
            counts[ObjectKey::of(patch.object)] += 0;
    }
    return counts;
}

// A value as JavaScript prints it, whichever client wrote it and as whatever kind.
SharedResult<QString> javaScriptString(const AutomergeDocument& doc, const AutomergeValue& value)
{
    return std::visit(
        [&](const auto& v) -> SharedResult<QString> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, quint64> || std::is_same_v<T, double>) {
                return NativeTypedKey::javaScriptString(double(v));
            } else if constexpr (std::is_same_v<T, AutomergeCounter>) {
                return NativeTypedKey::javaScriptString(double(v.value));
            } else if constexpr (std::is_same_v<T, AutomergeObject>) {
                switch (v.type) {
                case AutomergeObjectType::Text:
                    return lift(doc.text(v.id));
                case AutomergeObjectType::List: {
                    auto items = lift(doc.values(v.id));
                    if (!items)
                        return std::unexpected(items.error());
                    QStringList texts;
                    for (const AutomergeValue& item : *items) {
                        auto text = javaScriptString(doc, item);
                        if (!text)
                            return text;
                        texts.append(*text);
                    }
                    return texts.join(u',');
                }
                default:
                    return QStringLiteral("[object Object]");
                }
            } else {
                return QString(); // bytes, timestamps
            }
        },
        value);
}

// Every map the line holds under "versions": writers who recorded a collision at once each made one.
SharedResult<QList<AutomergeObjectId>> versionMaps(const AutomergeDocument& doc, const AutomergeObjectId& line)
{
    auto all = lift(doc.conflicts(line, QStringLiteral("versions")));
    if (!all)
        return std::unexpected(all.error());
    QList<AutomergeObjectId> maps;
    for (const AutomergeValue& value : *all) {
        if (const auto map = objectOf(value, AutomergeObjectType::Map))
            maps.append(*map);
    }
    return maps;
}

// Deletes the keys from every versions map of the line that holds them.
SharedResult<void> removeEverywhere(AutomergeDocument& doc, const AutomergeObjectId& line, const QStringList& keys)
{
    auto maps = versionMaps(doc, line);
    if (!maps)
        return std::unexpected(maps.error());
    for (const AutomergeObjectId& map : *maps) {
        for (const QString& key : keys) {
            auto held = doc.get(map, key);
            if (!held)
                return failed(held.error());
            if (!*held)
                continue;
            if (auto done = doc.remove(map, key); !done)
                return failed(done.error());
        }
    }
    return {};
}

// The versions of a line, gathered into the map a plain read gives: what only a concurrent map holds
// moves into it (as text), and what both hold stays where it is. The keys of that map.
SharedResult<QStringList> gatheredVersions(AutomergeDocument& doc, const AutomergeObjectId& line)
{
    auto held = doc.get(line, QStringLiteral("versions"));
    if (!held)
        return std::unexpected(SharedModelError(held.error()));
    const auto winner = objectOf(*held, AutomergeObjectType::Map);
    if (!winner)
        return QStringList();
    auto maps = versionMaps(doc, line);
    if (!maps)
        return std::unexpected(maps.error());
    if (maps->size() > 1) {
        for (const AutomergeObjectId& other : std::as_const(*maps)) {
            if (other == *winner)
                continue;
            auto entries = doc.entries(other);
            if (!entries)
                return std::unexpected(SharedModelError(entries.error()));
            for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
                auto there = doc.get(*winner, it.key());
                if (!there)
                    return std::unexpected(SharedModelError(there.error()));
                if (*there)
                    continue;
                auto text = javaScriptString(doc, it.value());
                if (!text)
                    return std::unexpected(text.error());
                if (auto done = doc.put(*winner, it.key(), AutomergeScalar(*text)); !done)
                    return std::unexpected(SharedModelError(done.error()));
                if (auto done = doc.remove(other, it.key()); !done)
                    return std::unexpected(SharedModelError(done.error()));
            }
        }
    }
    return lift(doc.keys(*winner));
}

} // namespace

SharedResult<AutomergeHeads> commonHistory(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b)
{
    auto sides = NativeMergeSides::of(doc, a, b);
    if (!sides)
        return std::unexpected(sides.error());
    return sides->base();
}

SharedResult<QList<NativeRewriteCollision>> detect(AutomergeDocument& doc, const AutomergeHeads& local,
                                                   const AutomergeHeads& remote)
{
    if (auto ok = collisionsUtf16(doc); !ok)
        return std::unexpected(ok.error());
    QList<NativeRewriteCollision> found;
    auto sides = NativeMergeSides::of(doc, local, remote);
    if (!sides)
        return std::unexpected(sides.error());
    if (sides->oneSided())
        return found;
    const AutomergeHeads& base = sides->base();

    // What each side removed, read from its own changes: this runs at every merge while work waits, and
    // the package's diff from the shared history rebuilds the document at those heads, which costs the
    // whole history each time. Those counts are never below the diffs' (in elements, which are units
    // unless a character takes two), so they choose the lines and rule out most; the diffs count only
    // for a line both sides may have rewritten, or when a change does not decode.
    // The remote side first: it is most often a row or two, where this side may hold a long time's work
    // that has not gone out yet, and a side that removed nothing rules out every line.
    const auto theirsElements = sides->removedElements(doc, NativeMergeSides::Side::remote);
    if (theirsElements && theirsElements->isEmpty())
        return found;
    const auto mineElements = sides->removedElements(doc, NativeMergeSides::Side::local);
    std::optional<QHash<ObjectKey, qint64>> mineDiffed;
    std::optional<QHash<ObjectKey, qint64>> theirsDiffed;
    const auto diffed = [&]() {
        if (!mineDiffed) {
            mineDiffed = deletedText(doc, base, local);
            theirsDiffed = deletedText(doc, base, remote);
        }
    };
    QSet<ObjectKey> candidates;
    QHash<ObjectKey, std::pair<qint64, qint64>> elements;
    if (mineElements && theirsElements) {
        for (auto it = mineElements->cbegin(); it != mineElements->cend(); ++it) {
            const qint64 theirs = theirsElements->value(it.key());
            if (*it > 0 && theirs > 0) {
                const ObjectKey key = ObjectKey::of(it.key());
                candidates.insert(key);
                elements.insert(key, {*it, theirs});
            }
        }
    } else {
        diffed();
        for (auto it = mineDiffed->cbegin(); it != mineDiffed->cend(); ++it) {
            if (theirsDiffed->contains(it.key()))
                candidates.insert(it.key());
        }
    }
    if (candidates.isEmpty())
        return found;
    auto lines = NativeSharedScriptModel::elementLines(doc);
    if (!lines)
        return std::unexpected(lines.error());
    for (const auto& map : *lines) {
        if (candidates.isEmpty())
            break;
        if (!map)
            continue;
        auto fields = doc.entries(*map);
        if (!fields)
            return std::unexpected(SharedModelError(fields.error()));
        const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
        if (!text)
            continue;
        const ObjectKey key = ObjectKey::of(*text);
        if (!candidates.remove(key))
            continue;
        auto ancestor = lift(doc.text(*text, base));
        if (!ancestor)
            return std::unexpected(ancestor.error());
        if (ancestor->isEmpty())
            continue;
        auto mine = lift(doc.text(*text, local));
        if (!mine)
            return std::unexpected(mine.error());
        auto theirs = lift(doc.text(*text, remote));
        if (!theirs)
            return std::unexpected(theirs.error());
        if (sameUnits(*mine, *ancestor) || sameUnits(*theirs, *ancestor) || sameUnits(*mine, *theirs))
            continue;
        const double n = double(ancestor->size());
        // A rewrite removed more than half of what the line was.
        const auto rewrote = [n](qint64 mineDeleted, qint64 theirsDeleted) {
            return double(mineDeleted) / n > 0.5 && double(theirsDeleted) / n > 0.5;
        };
        if (const auto counted = elements.constFind(key); counted != elements.cend()) {
            const bool oneUnitEach =
                std::none_of(ancestor->cbegin(), ancestor->cend(), [](QChar unit) { return unit.isSurrogate(); });
            const qint64 widest = oneUnitEach ? 1 : 2;
            if (!rewrote(counted->first * widest, counted->second * widest))
                continue;
        }
        diffed();
        if (!rewrote(mineDiffed->value(key), theirsDiffed->value(key)))
            continue;
        const auto id = SharedAutomergeValues::wholeNumber(fields->value(QStringLiteral("id")));
        if (!id)
            continue;
        QList<NativeVersion> versions{{versionKey(*mine), *mine}, {versionKey(*theirs), *theirs}};
        std::sort(versions.begin(), versions.end(),
                  [](const NativeVersion& a, const NativeVersion& b) { return a.key < b.key; });
        found.append({*id, versions});
    }
    return found;
}

namespace {

// The operation that inserted the unit at `position`, from the cursor the library gives there.
std::optional<NativeAttribution::CursorOp> opId(const AutomergeDocument& doc, const AutomergeObjectId& text,
                                                qint64 position)
{
    const auto cursor = doc.cursor(text, position);
    return cursor ? NativeAttribution::cursorOp(cursor->text()) : std::nullopt;
}

} // namespace

QString jsonString(QStringView text)
{
    QString out(1, u'"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case 0x08:
            out += QStringLiteral("\\b");
            break;
        case 0x09:
            out += QStringLiteral("\\t");
            break;
        case 0x0A:
            out += QStringLiteral("\\n");
            break;
        case 0x0C:
            out += QStringLiteral("\\f");
            break;
        case 0x0D:
            out += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

QString choiceMarker(const QString& key, QStringList seen)
{
    std::sort(seen.begin(), seen.end());
    QString marker = QStringLiteral("{\"key\":") + jsonString(key) + QStringLiteral(",\"seen\":[");
    for (qsizetype i = 0; i < seen.size(); ++i)
        marker += (i ? QStringLiteral(",") : QString()) + jsonString(seen[i]);
    return marker + QStringLiteral("]}");
}

std::optional<Choice> choiceOf(const AutomergeValue& value)
{
    const auto* text = std::get_if<QString>(&value);
    if (!text)
        return std::nullopt;
    auto parsed = JsonReader::read(text->toUtf8());
    if (!parsed)
        return std::nullopt;
    const auto* object = parsed->as<JSONObject>();
    if (!object)
        return std::nullopt;
    const JSONValue key = object->value(QStringLiteral("key"));
    const JSONValue seen = object->value(QStringLiteral("seen"));
    if (!key.is<QString>() || !seen.is<JSONArray>())
        return std::nullopt;
    Choice choice{*key.as<QString>(), {}};
    for (const JSONValue& item : *seen.as<JSONArray>()) {
        if (!item.is<QString>())
            return std::nullopt;
        choice.seen.append(*item.as<QString>());
    }
    return choice;
}

SharedResult<void> settle(AutomergeDocument& doc, const std::optional<QSet<AutomergeObjectId>>& lines,
                          const AutomergeDocument* current)
{
    if (auto ok = collisionsUtf16(doc); !ok)
        return std::unexpected(ok.error());
    if (lines && lines->isEmpty())
        return {};
    const AutomergeDocument& reading = current ? *current : doc;
    std::optional<QSet<NativeObjectIdentity>> named;
    if (lines) {
        named.emplace();
        for (const auto& id : *lines)
            named->insert(SharedAutomerge::identity(id).value_or(NativeObjectIdentity{}));
    }
    auto items = NativeSharedScriptModel::elementLines(reading);
    if (!items)
        return std::unexpected(items.error());
    for (const auto& map : *items) {
        if (!map)
            continue;
        if (named && !named->contains(SharedAutomerge::identity(*map).value_or(NativeObjectIdentity{})))
            continue;
        auto fields = reading.entries(*map);
        if (!fields)
            return failed(fields.error());
        std::optional<AutomergeValue> chosen;
        if (const auto it = fields->constFind(QStringLiteral("chosen")); it != fields->cend())
            chosen = *it;
        // Only a line with a choice is settled, and only then are its versions maps gathered: gathered
        // while the collision is open, a version taken from part of a writer's work could move from
        // that writer's map into the shown one before the writer caught it up, and outlive the
        // catch-up there (NativeCollisionsCatchUp.cpp).
        const auto choice = chosen ? choiceOf(*chosen) : std::nullopt;
        if (!choice)
            continue;
        QStringList versions;
        if (fields->contains(QStringLiteral("versions"))) {
            // Reading the live document's one map spares a write into the copy; several maps, made by
            // writers who recorded at once, are gathered into one in the copy (copies share object ids).
            std::optional<AutomergeObjectId> single;
            if (current) {
                auto maps = versionMaps(reading, *map);
                if (!maps)
                    return std::unexpected(maps.error());
                if (maps->size() <= 1)
                    single = objectOf(fields->value(QStringLiteral("versions")), AutomergeObjectType::Map);
            }
            if (single) {
                auto keys = reading.keys(*single);
                if (!keys)
                    return failed(keys.error());
                versions = std::move(*keys);
            } else {
                auto gathered = gatheredVersions(doc, *map);
                if (!gathered)
                    return std::unexpected(gathered.error());
                versions = std::move(*gathered);
            }
        }
        QStringList seen;
        for (const QString& key : std::as_const(versions)) {
            if (choice->seen.contains(key))
                seen.append(key);
        }
        // Deleting the seen versions around one unseen version would leave it alone, which is no
        // collision to show: then all stay.
        if (!seen.isEmpty() && versions.size() - seen.size() != 1) {
            if (auto done = removeEverywhere(doc, *map, seen); !done)
                return done;
        }
        // Two writers who chose the same version at once both wrote its text: keep the earlier copy.
        const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
        if (!text)
            continue;
        const auto body = reading.text(*text);
        if (!body)
            return failed(body.error());
        const qsizetype n = body->size();
        if (n < 2 || n % 2 != 0 || QStringView(*body).first(n / 2) != QStringView(*body).sliced(n / 2))
            continue;
        if (versionKey(QStringView(*body).first(n / 2)) != choice->key)
            continue;
        auto writtenText = doc.get(*map, QStringLiteral("text"));
        if (!writtenText)
            return failed(writtenText.error());
        if (const auto target = objectOf(*writtenText, AutomergeObjectType::Text)) {
            if (auto done = removeLaterCopy(doc, *target, n / 2); !done)
                return std::unexpected(done.error());
        }
    }
    return {};
}

SharedResult<void> removeLaterCopy(AutomergeDocument& doc, const AutomergeObjectId& text, qint64 half)
{
    // One run of consecutive insertions by one actor, or none.
    const auto run = [&](qint64 from) -> std::optional<NativeAttribution::CursorOp> {
        const auto first = opId(doc, text, from);
        if (!first)
            return std::nullopt;
        qint64 last = first->counter;
        for (qint64 p = from + 1; p < from + half; ++p) {
            const auto op = opId(doc, text, p);
            if (!op || op->actor != first->actor || (op->counter != last && op->counter != last + 1))
                return std::nullopt;
            last = op->counter;
        }
        return first;
    };
    const auto one = run(0);
    const auto two = one ? run(half) : std::nullopt;
    if (!one || !two || one->actor == two->actor)
        return {};
    const bool secondEarlier = two->counter < one->counter || (two->counter == one->counter && two->actor < one->actor);
    if (auto done = doc.splice(text, secondEarlier ? 0 : half, half, QString()); !done)
        return failed(done.error());
    return {};
}

SharedResult<void> resolve(AutomergeDocument& doc, qint64 elementId, const QString& text)
{
    if (auto ok = collisionsUtf16(doc); !ok)
        return std::unexpected(ok.error());
    auto found = line(doc, elementId);
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return {};
    const AutomergeObjectId map = **found;
    auto fields = doc.entries(map);
    if (!fields)
        return failed(fields.error());
    const auto versions = objectOf(fields->value(QStringLiteral("versions")), AutomergeObjectType::Map);
    if (!versions)
        return {};
    auto entries = doc.entries(*versions);
    if (!entries)
        return failed(entries.error());
    bool known = false;
    for (auto it = entries->cbegin(); it != entries->cend() && !known; ++it) {
        auto value = javaScriptString(doc, it.value());
        if (!value)
            return std::unexpected(value.error());
        known = sameUnits(*value, text);
    }
    if (!known)
        return {};

    const auto textObject = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
    if (textObject) {
        auto now = doc.text(*textObject);
        if (!now)
            return failed(now.error());
        if (!sameUnits(*now, text)) {
            if (auto done = doc.splice(*textObject, 0, now->size(), text); !done)
                return failed(done.error());
        }
    } else {
        auto made = doc.putObject(map, QStringLiteral("text"), AutomergeObjectType::Text);
        if (!made)
            return failed(made.error());
        if (!text.isEmpty()) {
            if (auto done = doc.splice(*made, 0, 0, text); !done)
                return failed(done.error());
        }
    }
    // Writers who recorded the collision at once each left a versions map; what this choice saw goes
    // from all of them, or the next reader would find the versions it ended in another map.
    if (auto done = removeEverywhere(doc, map, entries->keys()); !done)
        return done;
    if (fields->contains(QStringLiteral("deletedAs"))) {
        if (auto done = doc.remove(map, QStringLiteral("deletedAs")); !done)
            return failed(done.error());
    }
    if (auto done = doc.put(map, QStringLiteral("chosen"), choiceMarker(versionKey(text), entries->keys())); !done)
        return failed(done.error());
    return {};
}

SharedResult<void> acknowledgeRestored(AutomergeDocument& doc, qint64 elementId)
{
    auto found = line(doc, elementId);
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return {};
    auto fields = doc.entries(**found);
    if (!fields)
        return failed(fields.error());
    const auto mark = fields->constFind(QStringLiteral("deletedAs"));
    const QString* deletedAs = mark == fields->cend() ? nullptr : std::get_if<QString>(&*mark);
    if (!deletedAs)
        return {};
    const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
    const QString now = text ? doc.text(*text).value_or(QString()) : QString();
    if (sameUnits(*deletedAs, now))
        return {};
    if (auto done = doc.remove(**found, QStringLiteral("deletedAs")); !done)
        return failed(done.error());
    return {};
}

} // namespace NativeCollisions
