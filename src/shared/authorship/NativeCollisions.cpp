#include "shared/authorship/NativeCollisions.h"

#include "platform/JsonReader.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NativeCollisions {

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

SharedResult<void> failed(const AutomergeError& error)
{
    return std::unexpected(SharedModelError(error));
}

SharedModelError unknownHeads()
{
    return SharedModelError(SharedAutomergeError::of(SharedAutomergeError::Kind::unknownHeads));
}

// The changes outside the history of `heads`, with their dependencies.
SharedResult<QHash<AutomergeChangeHash, QList<AutomergeChangeHash>>> outside(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    for (const auto& hash : heads) {
        auto held = doc.change(hash);
        if (!held)
            return std::unexpected(SharedModelError(held.error()));
        if (!*held)
            return std::unexpected(unknownHeads());
    }
    auto bytes = lift(doc.encodeChangesSince(heads));
    if (!bytes)
        return std::unexpected(bytes.error());
    auto changes = SharedAutomerge::changes(*bytes);
    if (!changes)
        return std::unexpected(SharedModelError(changes.error()));
    return *changes;
}

// The heads of the history both sets of heads share.
SharedResult<AutomergeHeads> commonAncestor(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b)
{
    auto outsideA = outside(doc, a);
    if (!outsideA)
        return std::unexpected(outsideA.error());
    auto outsideB = outside(doc, b);
    if (!outsideB)
        return std::unexpected(outsideB.error());
    const auto inNeither = [&](const AutomergeChangeHash& hash) {
        return !outsideA->contains(hash) && !outsideB->contains(hash);
    };
    QSet<AutomergeChangeHash> boundary;
    for (const auto* side : {&*outsideA, &*outsideB}) {
        for (const auto& deps : *side) {
            for (const auto& dep : deps) {
                if (inNeither(dep))
                    boundary.insert(dep);
            }
        }
    }
    for (const auto& hash : a.hashes() + b.hashes()) {
        if (inNeither(hash))
            boundary.insert(hash);
    }
    if (boundary.size() < 2)
        return AutomergeHeads(boundary.values());
    QList<AutomergeChangeHash> kept;
    for (const auto& hash : boundary) {
        QSet<AutomergeChangeHash> others = boundary;
        others.remove(hash);
        auto beyond = outside(doc, AutomergeHeads(others.values()));
        if (!beyond)
            return std::unexpected(beyond.error());
        if (beyond->contains(hash))
            kept.append(hash);
    }
    return AutomergeHeads(kept);
}

std::optional<QString> textAt(const AutomergeDocument& doc, const AutomergeObjectId& text, const AutomergeHeads& heads)
{
    auto read = doc.text(text, heads);
    return read ? std::optional(*read) : std::nullopt;
}

// How many units of `from` a writer removed on the way to `to`, as one splice sees it.
qint64 removed(const QString& from, const QString& to)
{
    return NativeTextDiff::splice(from, to).remove;
}


// A version's value as text: strings and text objects; anything else never matches a chosen text.
std::optional<QString> versionText(const AutomergeDocument& doc, const AutomergeValue& value)
{
    if (const auto* s = std::get_if<QString>(&value))
        return *s;
    if (const auto text = objectOf(value, AutomergeObjectType::Text)) {
        auto read = doc.text(*text);
        return read ? std::optional(*read) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

SharedResult<AutomergeHeads> commonHistory(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b)
{
    return commonAncestor(doc, a, b);
}

SharedResult<QList<NativeRewriteCollision>> detect(AutomergeDocument& doc, const AutomergeHeads& local,
                                                   const AutomergeHeads& remote)
{
    QList<NativeRewriteCollision> found;
    auto base = commonAncestor(doc, local, remote);
    if (!base)
        return std::unexpected(base.error());
    if (*base == local || *base == remote)
        return found;
    auto lines = NativeSharedScriptModel::elementLines(doc);
    if (!lines)
        return std::unexpected(lines.error());
    for (const auto& map : *lines) {
        if (!map)
            continue;
        auto fields = doc.entries(*map);
        if (!fields)
            return std::unexpected(SharedModelError(fields.error()));
        const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
        if (!text)
            continue;
        const auto ancestor = textAt(doc, *text, *base);
        const auto mine = textAt(doc, *text, local);
        const auto theirs = textAt(doc, *text, remote);
        if (!ancestor || !mine || !theirs || ancestor->isEmpty())
            continue;
        if (sameUnits(*mine, *ancestor) || sameUnits(*theirs, *ancestor) || sameUnits(*mine, *theirs))
            continue;
        const double n = double(ancestor->size());
        if (removed(*ancestor, *mine) / n <= 0.5 || removed(*ancestor, *theirs) / n <= 0.5)
            continue;
        const auto id = SharedAutomergeValues::wholeNumber(fields->value(QStringLiteral("id")));
        if (!id)
            continue;
        QList<NativeVersion> versions{{versionKey(*mine), *mine}, {versionKey(*theirs), *theirs}};
        std::sort(versions.begin(), versions.end(), [](const NativeVersion& a, const NativeVersion& b) { return a.key < b.key; });
        found.append({*id, versions});
    }
    return found;
}

namespace {

// The operation that inserted the unit at `position`, from the cursor the library gives there.
std::optional<NativeAttribution::CursorOp> opId(const AutomergeDocument& doc, const AutomergeObjectId& text, qint64 position)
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
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case 0x08: out += QStringLiteral("\\b"); break;
        case 0x09: out += QStringLiteral("\\t"); break;
        case 0x0A: out += QStringLiteral("\\n"); break;
        case 0x0C: out += QStringLiteral("\\f"); break;
        case 0x0D: out += QStringLiteral("\\r"); break;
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
    if (lines && lines->isEmpty())
        return {};
    const AutomergeDocument& reading = current ? *current : doc;
    std::optional<QSet<NativeObjectIdentity>> named;
    if (lines) {
        named.emplace();
        for (const auto& id : *lines) {
            if (auto identity = SharedAutomerge::identity(id))
                named->insert(*identity);
        }
    }
    auto items = NativeSharedScriptModel::elementLines(reading);
    if (!items)
        return std::unexpected(items.error());
    for (const auto& map : *items) {
        if (!map)
            continue;
        if (named) {
            const auto identity = SharedAutomerge::identity(*map);
            if (!identity || !named->contains(*identity))
                continue;
        }
        auto fields = reading.entries(*map);
        if (!fields)
            return failed(fields.error());
        const auto chosen = fields->constFind(QStringLiteral("chosen"));
        if (chosen == fields->cend())
            continue;
        const auto choice = choiceOf(*chosen);
        if (!choice)
            continue;
        // The same map in the written document: copies share object ids.
        auto written = doc.get(*map, QStringLiteral("versions"));
        if (!written)
            return failed(written.error());
        if (const auto versions = objectOf(*written, AutomergeObjectType::Map)) {
            auto keys = doc.keys(*versions);
            if (!keys)
                return failed(keys.error());
            QStringList seen;
            for (const QString& key : *keys) {
                if (choice->seen.contains(key))
                    seen.append(key);
            }
            if (!seen.isEmpty() && keys->size() - seen.size() != 1) {
                for (const QString& key : seen) {
                    if (auto done = doc.remove(*versions, key); !done)
                        return failed(done.error());
                }
            }
        }
        // Two writers who chose the same version at once both wrote its text: keep the earlier copy.
        const auto text = objectOf(fields->value(QStringLiteral("text")), AutomergeObjectType::Text);
        if (!text)
            continue;
        const auto body = reading.text(*text);
        if (!body)
            continue;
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
        const auto value = versionText(doc, it.value());
        known = value && sameUnits(*value, text);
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
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (auto done = doc.remove(*versions, it.key()); !done)
            return failed(done.error());
    }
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
