/*
 * Turns the JSON card objects of a script into NativeBeatCard values, sorts them and indexes their
 * places by key. cards() has the identifiers repaired, reads each element with its index in the
 * repaired list and sorts last, because that index is the fallback for order and position. The
 * typed readers treat a missing key and a value of another JSON type alike, so read() can settle
 * both with one default. places() depends on the order of the list it is given when keys repeat.
 */
#include "board/NativeBeatCard.h"

#include "model/NativeBeatIdentifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> stringAt(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.cend())
        return std::nullopt;
    if (const QString* text = found->as<QString>())
        return *text;
    return std::nullopt;
}

std::optional<double> numberAt(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.cend())
        return std::nullopt;
    if (const double* number = found->as<double>())
        return *number;
    return std::nullopt;
}

// The integer part, toward zero. Numbers that are not finite count as missing; those beyond the 64-bit
// range are clamped, so reading never hits an out-of-range conversion.
std::optional<qint64> wholeAt(const JSONObject& object, const QString& key)
{
    const std::optional<double> number = numberAt(object, key);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // 3.9 becomes 3 and -3.9 becomes -3.
    const double truncated = std::trunc(*number);
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    // The two bounds differ on purpose: 2^63 itself does not fit a qint64 and is clamped, while
    // -2^63 is the smallest qint64 and may be converted.
    if (truncated >= limit)
        return std::numeric_limits<qint64>::max();
    if (truncated < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

} // namespace

std::optional<NativeBeatCard> NativeBeatCard::read(const JSONValue& value, qsizetype index)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    // An element without a key is dropped whole, since the places map and the marks find cards by
    // it.
    const std::optional<QString> key = NativeBeatIdentifier::key(*object);
    if (!key)
        return std::nullopt;
    NativeBeatCard card;
    card.id = *key;
    card.title = stringAt(*object, u"title"_s).value_or(u"New Beat"_s);
    card.note = stringAt(*object, u"note"_s).value_or(QString());
    const bool sceneIdIsNumber = numberAt(*object, u"sceneId"_s).has_value();
    const std::optional<QString> type = stringAt(*object, u"type"_s);
    // A type text wins over everything else; without one, a numeric "sceneId" makes the card a
    // scene. So {"sceneId": 7} reads as Scene, but {"sceneElementId": 7} reads as Beat, though its
    // sceneID is 7 too.
    card.type = type ? BeatCardTypeWord::fromText(*type) : sceneIdIsNumber ? BeatCardType::Scene : BeatCardType::Beat;
    const std::optional<QString> status = stringAt(*object, u"status"_s);
    // The default status depends on the type, so the type has to be settled before this step.
    card.status =
        status ? BeatCardStatusWord::fromText(*status) : defaultBeatCardStatus(card.type == BeatCardType::Scene);
    const std::optional<QString> color = stringAt(*object, u"color"_s);
    card.color = color ? BeatCardColorWord::fromText(*color) : BeatCardColor::White;
    // A numeric "sceneId" rules out "sceneElementId", even if wholeAt() then finds no finite
    // number in it.
    if (sceneIdIsNumber)
        card.sceneID = wholeAt(*object, u"sceneId"_s);
    else
        card.sceneID = wholeAt(*object, u"sceneElementId"_s);
    // Without an order the card takes its list index, which is compared directly with the explicit
    // orders of other cards.
    card.order = wholeAt(*object, u"order"_s).value_or(index);
    // Cards without a position fall into a grid of four columns, 240 apart, with rows 132 apart.
    // Index 5 gives x = 1 * 240 + 84 = 324 and y = 1 * 132 + 90 = 222. The division by 4 must stay
    // an integer one, or the rows would slope.
    card.x = numberAt(*object, u"x"_s).value_or(double(index % 4) * 240 + 84);
    card.y = numberAt(*object, u"y"_s).value_or(double(index / 4) * 132 + 90);
    return card;
}

QString NativeBeatCard::typeLabel() const
{
    switch (type.value()) {
    case BeatCardType::Scene:
        return u"Scene"_s;
    case BeatCardType::Question:
        return u"Question"_s;
    case BeatCardType::Note:
        return u"Note"_s;
    case BeatCardType::Sequence:
        return u"Sequence"_s;
    case BeatCardType::Act:
        return u"Act"_s;
    case BeatCardType::Setpiece:
        return u"Setpiece"_s;
    case BeatCardType::Beat:
    case BeatCardType::Other:
        break;
    }
    return u"Beat"_s;
}

size_t qHash(const NativeBeatCard& card, size_t seed)
{
    // Takes in each field that operator== compares. sceneID goes in as a value plus a flag, so
    // that none and 0 are told apart. A new field belongs here as well.
    return qHashMulti(seed, card.id, card.title, card.note, card.type.text(), card.status.text(), card.color.text(),
                      card.sceneID.value_or(0), card.sceneID.has_value(), card.order, card.x, card.y);
}

namespace NativeBeatCards {

QList<NativeBeatCard> cards(const JSONArray& beats)
{
    const JSONArray repaired = NativeBeatIdentifier::repair(beats);
    QList<NativeBeatCard> result;
    result.reserve(repaired.size());
    for (qsizetype i = 0; i < repaired.size(); ++i) {
        if (std::optional<NativeBeatCard> card = NativeBeatCard::read(repaired.at(i), i))
            result.append(std::move(*card));
    }
    sortInBoardOrder(result);
    return result;
}

void sortInBoardOrder(QList<NativeBeatCard>& cards)
{
    // With equal orders, a card at (324, 90) comes before one at (84, 222), because y is compared
    // before x. Cards equal in all three keep their list order.
    std::stable_sort(cards.begin(), cards.end(), [](const NativeBeatCard& a, const NativeBeatCard& b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    });
}

NativeBoardPlaces places(const QList<NativeBeatCard>& cards)
{
    NativeBoardPlaces result;
    result.reserve(cards.size());
    for (const NativeBeatCard& card : cards) {
        // QHash::insert replaces the value of an existing key, so this test is what lets the first
        // card win.
        if (!result.contains(card.id))
            result.insert(card.id, NativeBoardPlace{card.x, card.y, card.title});
    }
    return result;
}

} // namespace NativeBeatCards
