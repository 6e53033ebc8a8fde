/*
 * Answers a new card list for each edit and leaves the list it was given unchanged. The operations
 * repair ids first, so that keyOf() can match cards by key, and withScenes() uses sceneIdOf() to
 * see which scenes already have a card. Values that are not cards have no key, so edits pass over
 * them and they stay in the list.
 */
#include "model/BeatBoardCards.h"

#include "model/BeatCardColor.h"
#include "model/BeatCardStatus.h"
#include "model/BeatCardType.h"
#include "model/NativeBeatIdentifier.h"
#include "platform/PluralText.h"

#include <QSet>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace BeatBoardCards {

std::optional<QString> keyOf(const JSONValue& value)
{
    const JSONObject* card = value.as<JSONObject>();
    return card ? NativeBeatIdentifier::key(*card) : std::nullopt;
}

std::optional<qint64> sceneIdOf(const JSONObject& card)
{
    // A "sceneId" of another type does not end the search: the older-style lookup order goes on to
    // "sceneElementId".
    const auto number = [&card]() -> const double* {
        const auto scene = card.constFind(u"sceneId"_s);
        if (scene != card.cend() && scene->is<double>())
            return scene->as<double>();
        const auto element = card.constFind(u"sceneElementId"_s);
        return element != card.cend() ? element->as<double>() : nullptr;
    }();
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // Fractions are cut toward zero, so 12.9 names scene 12.
    const double whole = std::trunc(*number);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 itself is already too large for qint64, hence >=. The lower bound -2^63 still fits,
    // hence the plain < below.
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

// The order is the count before the card is appended: after three cards the new one gets 3. A type
// that is not the scene type, known or not, starts with the idea status.
JSONArray added(const JSONArray& cards, const QString& id, const QString& title, const QString& type,
                std::optional<double> x, std::optional<double> y)
{
    JSONArray result = NativeBeatIdentifier::repair(cards);
    JSONObject card{
        {u"id"_s, id},
        {u"title"_s, title},
        {u"note"_s, QString()},
        {u"type"_s, type},
        {u"status"_s,
         Vocabulary::text(defaultBeatCardStatus(Vocabulary::value<BeatCardType>(type) == BeatCardType::Scene))},
        {u"color"_s, Vocabulary::text(BeatCardColor::White)},
        {u"order"_s, double(result.size())},
    };
    if (x)
        card.insert(u"x"_s, *x);
    if (y)
        card.insert(u"y"_s, *y);
    result.append(card);
    return result;
}

// Given fields overwrite their namesakes and the card's other fields stay. A key that matches
// nothing gives just the repaired list.
JSONArray updated(const JSONArray& cards, const QString& key, const JSONObject& values)
{
    JSONArray result = NativeBeatIdentifier::repair(cards);
    for (JSONValue& value : result) {
        if (keyOf(value) != key)
            continue;
        // Not null here, since only an object can have matched the key.
        JSONObject* card = value.as<JSONObject>();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            card->insert(it.key(), it.value());
    }
    return result;
}

JSONArray deleted(const JSONArray& cards, const QString& key)
{
    JSONArray result = NativeBeatIdentifier::repair(cards);
    result.removeIf([&key](const JSONValue& value) { return keyOf(value) == key; });
    return result;
}

JSONArray withScenes(const JSONArray& cards, const QList<NativeBeatScene>& scenes)
{
    JSONArray result = NativeBeatIdentifier::repair(cards);
    QSet<qint64> named;
    for (const JSONValue& value : result) {
        if (const JSONObject* card = value.as<JSONObject>()) {
            if (const std::optional<qint64> scene = sceneIdOf(*card))
                named.insert(*scene);
        }
    }
    for (const NativeBeatScene& scene : scenes) {
        if (named.contains(scene.id))
            continue;
        // Remembered at once, so a scene listed twice still gets one card.
        named.insert(scene.id);
        // Scene 42 becomes the card "scene-42" with sceneId 42, which the next sync finds and
        // skips.
        result.append(JSONObject{
            {u"id"_s, QString(u"scene-"_s + QString::number(scene.id))},
            {u"title"_s, scene.heading.isEmpty() ? u"Untitled scene"_s : scene.heading},
            {u"note"_s, PluralText::count("%n word(s)", scene.words)},
            {u"type"_s, Vocabulary::text(BeatCardType::Scene)},
            {u"status"_s, Vocabulary::text(BeatCardStatus::Drafted)},
            {u"color"_s, Vocabulary::text(BeatCardColor::White)},
            {u"sceneId"_s, double(scene.id)},
            {u"order"_s, double(result.size())},
        });
    }
    return result;
}

// Gives a copy, so changing it does not change the board; updated() does that.
std::optional<JSONValue> find(const JSONArray& cards, const QString& key)
{
    for (const JSONValue& value : NativeBeatIdentifier::repair(cards)) {
        if (keyOf(value) == key)
            return value;
    }
    return std::nullopt;
}

} // namespace BeatBoardCards
