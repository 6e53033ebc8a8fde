/*
 * Decides which card ids are usable and unique, and hands out new numeric ids where they are not.
 * Uniqueness is judged on the text from idText(), so repair(), needsRepair() and the search for
 * free numbers agree on what a clash is. key() is stricter about kind: the text "7" and the number
 * 7 clash as ids but give two different keys.
 */
#include "model/NativeBeatIdentifier.h"

#include "model/NativeTypedKey.h"

#include <algorithm>
#include <cmath>

namespace NativeBeatIdentifier {

namespace {

constexpr double maxSafeInteger = 9007199254740991.0;

// The id text of a card's usable id, or nothing when the card has none.
std::optional<QString> idText(const JSONObject& card)
{
    auto it = card.constFind(QStringLiteral("id"));
    if (it == card.cend())
        return std::nullopt;
    if (const QString* text = it->as<QString>())
        return text->isEmpty() ? std::nullopt : std::optional<QString>(*text);
    // Infinities and not-a-number count as no id, so such a card is given a new one by repair().
    if (const double* number = it->as<double>(); number && std::isfinite(*number))
        return printed(*number);
    return std::nullopt;
}

QString integerText(double value)
{
    return QString::number(qint64(value));
}

} // namespace

QString printed(double value)
{
    // Fractions and numbers of larger magnitude go to the JavaScript conversion; 7.0 gives "7"
    // here.
    if (std::trunc(value) == value && std::fabs(value) <= maxSafeInteger)
        return integerText(value == 0 ? 0.0 : value);
    return NativeTypedKey::javaScriptString(value);
}

bool needsRepair(const JSONArray& cards)
{
    QSet<QString> seen;
    for (const JSONValue& entry : cards) {
        const JSONObject* card = entry.as<JSONObject>();
        if (!card)
            continue;
        std::optional<QString> id = idText(*card);
        if (!id)
            return true;
        const qsizetype before = seen.size();
        seen.insert(*id);
        // The set did not grow, so the id was already in it.
        if (seen.size() == before)
            return true;
    }
    return false;
}

double firstFree(double after, const QSet<QString>& taken)
{
    // Whole numbers above 2^53 - 1 are not all doubles: counting on there would repeat one id forever.
    // Past that point the search starts again from 1, where a free number always exists.
    qint64 n = qint64(std::clamp(std::floor(after), -maxSafeInteger, maxSafeInteger)) + 1;
    // Candidates are compared as decimal text, so a card with the text id "8" blocks the number 8
    // too. From 7.9 the search starts at 8, and goes to 9 if "8" is taken.
    while (n > qint64(maxSafeInteger) || taken.contains(QString::number(n)))
        n = n > qint64(maxSafeInteger) ? 1 : n + 1;
    return double(n);
}

namespace {

QSet<QString> takenIDs(const JSONArray& cards)
{
    QSet<QString> taken;
    for (const JSONValue& entry : cards) {
        if (const JSONObject* card = entry.as<JSONObject>()) {
            if (std::optional<QString> id = idText(*card))
                taken.insert(*id);
        }
    }
    return taken;
}

} // namespace

double nextID(const JSONArray& cards)
{
    // Starting from 0 makes the first id 1 when there are no positive numeric ids.
    double m = 0;
    for (const JSONValue& entry : cards) {
        const JSONObject* card = entry.as<JSONObject>();
        if (!card)
            continue;
        auto it = card->constFind(QStringLiteral("id"));
        if (it == card->cend())
            continue;
        // Text ids do not raise the maximum but still count as taken: the ids 3 and "4" give 5.
        // Numbers beyond the exact range are left out, so one huge id does not send the search
        // back to 1.
        if (const double* number = it->as<double>();
            number && std::isfinite(*number) && std::fabs(*number) <= maxSafeInteger)
            m = std::max(m, *number);
    }
    return firstFree(m, takenIDs(cards));
}

JSONArray repair(const JSONArray& cards)
{
    if (!needsRepair(cards))
        return cards;
    double next = nextID(cards);
    // This holds the ids of all cards, later ones included, so a new id cannot clash with a card
    // the loop has yet to reach. The ids 1, 1, 2 become 1, 3, 2.
    QSet<QString> taken = takenIDs(cards);
    QSet<QString> seen;
    JSONArray result;
    result.reserve(cards.size());
    for (const JSONValue& entry : cards) {
        const JSONObject* card = entry.as<JSONObject>();
        if (!card) {
            result.append(entry);
            continue;
        }
        std::optional<QString> id = idText(*card);
        if (id && !seen.contains(*id)) {
            seen.insert(*id);
            result.append(entry);
            continue;
        }
        // The id is recorded before the next search, because a search that starts again from 1
        // could otherwise give it out twice.
        taken.insert(integerText(next));
        JSONObject repaired = *card;
        // The new id is a number even when the old one was text; the card's other fields are kept.
        repaired.insert(QStringLiteral("id"), next);
        result.append(std::move(repaired));
        next = firstFree(next, taken);
    }
    return result;
}

std::optional<QString> key(const JSONObject& card)
{
    auto it = card.constFind(QStringLiteral("id"));
    if (it == card.cend())
        return std::nullopt;
    if (const QString* text = it->as<QString>(); text && !text->isEmpty())
        return QStringLiteral("string:") + *text;
    if (const double* number = it->as<double>(); number && std::isfinite(*number))
        return QStringLiteral("number:") + printed(*number);
    return std::nullopt;
}

} // namespace NativeBeatIdentifier
