/*
 * Compares and merges lists of beat cards by typed key instead of by position. All three public
 * functions get their keys through keyOf(), so elements that are not objects or have no usable id
 * are never matched: changedKeys() and limited() skip them, and applyingStep() carries those of
 * the current list over as they are. No state is kept between calls, and the input lists are not
 * modified.
 */
#include "model/NativeBeatBoardSteps.h"

#include "model/NativeBeatIdentifier.h"

#include <QHash>
#include <QList>

#include <optional>

namespace NativeBeatBoardSteps {

namespace {

std::optional<QString> keyOf(const JSONValue& value)
{
    // A key is returned only for an object, which is why callers dereference
    // value.as<JSONObject>() without a check once they have one.
    const JSONObject* card = value.as<JSONObject>();
    return card ? NativeBeatIdentifier::key(*card) : std::nullopt;
}

// The last card of a key wins, as a replayed step expects.
QHash<QString, JSONObject> keyed(const JSONArray& cards)
{
    QHash<QString, JSONObject> result;
    for (const JSONValue& value : cards) {
        if (const std::optional<QString> key = keyOf(value))
            result.insert(*key, *value.as<JSONObject>());
    }
    return result;
}

} // namespace

QSet<QString> changedKeys(const JSONArray& before, const JSONArray& after)
{
    QHash<QString, const JSONObject*> index;
    for (const JSONValue& value : before) {
        // QHash::insert would replace an earlier entry, so the contains() test is what makes the
        // first card count. The stored pointers refer into `before`.
        if (const std::optional<QString> key = keyOf(value); key && !index.contains(*key))
            index.insert(*key, value.as<JSONObject>());
    }
    QSet<QString> met;
    QSet<QString> changed;
    for (const JSONValue& value : after) {
        const std::optional<QString> key = keyOf(value);
        if (!key)
            continue;
        // A repeated key is reported even when its cards are equal: [A] before and [A, A] after
        // gives A.
        if (met.contains(*key)) {
            changed.insert(*key);
            continue;
        }
        met.insert(*key);
        const auto found = index.constFind(*key);
        if (found == index.cend() || !(**found == *value.as<JSONObject>()))
            changed.insert(*key);
    }
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        if (!met.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

JSONArray limited(const JSONArray& cards, const QSet<QString>& keys)
{
    JSONArray result;
    for (const JSONValue& value : cards) {
        if (const std::optional<QString> key = keyOf(value); key && keys.contains(*key))
            result.append(value);
    }
    return result;
}

JSONArray applyingStep(const JSONArray& current, const JSONArray& from, const JSONArray& to)
{
    const QHash<QString, JSONObject> f = keyed(from);
    const QHash<QString, JSONObject> t = keyed(to);
    JSONArray result;
    result.reserve(current.size() + t.size());
    QSet<QString> met;
    for (const JSONValue& value : current) {
        const std::optional<QString> key = keyOf(value);
        if (!key) {
            result.append(value);
            continue;
        }
        met.insert(*key);
        const auto was = f.constFind(*key);
        // The step did not start from this card, so the current one stays, even if `to` holds the
        // same key.
        if (was == f.cend()) {
            result.append(value);
            continue;
        }
        const auto now = t.constFind(*key);
        if (now == t.cend())
            continue; // the step deleted it
        JSONObject card = *value.as<JSONObject>();
        // Names from both sides are needed: those only in `was` are fields the step removed, those
        // only in `now` are fields it added.
        QSet<QString> fields;
        for (auto it = was->cbegin(); it != was->cend(); ++it)
            fields.insert(it.key());
        for (auto it = now->cbegin(); it != now->cend(); ++it)
            fields.insert(it.key());
        for (const QString& field : fields) {
            const auto a = was->constFind(field);
            const auto b = now->constFind(field);
            const bool hasA = a != was->cend(), hasB = b != now->cend();
            // Fields the step left alone keep their current value. With from {x:1, t:"a"}, to
            // {x:5, t:"a"} and current {x:2, t:"b"}, the card becomes {x:5, t:"b"}.
            if (hasA == hasB && (!hasA || *a == *b))
                continue;
            if (hasB)
                card.insert(field, *b);
            else
                card.remove(field);
        }
        result.append(card);
    }
    // Cards the step adds that the board does not hold yet, in the step's order.
    QSet<QString> appended;
    for (const JSONValue& value : to) {
        const std::optional<QString> key = keyOf(value);
        // A key found in `f` was there before the step, so if the board lacks it now it was
        // deleted since and must not come back.
        if (!key || f.contains(*key) || met.contains(*key) || appended.contains(*key))
            continue;
        appended.insert(*key);
        // For a key repeated in `to`, the card takes the place of the first occurrence but the
        // content of the last.
        result.append(t.value(*key));
    }
    return result;
}

} // namespace NativeBeatBoardSteps
