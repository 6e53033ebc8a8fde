/*
 * Works out whether card positions are in rem or points, and scales rem positions to points.
 * unit() trusts a recorded name first, then looks at the cards' coordinates, and falls back to the
 * caller's choice. Its answer is meant for inPoints(), which must run once per list, since a
 * second run with Rem would scale again.
 */
#include "model/NativeBoardUnit.h"

#include <cmath>

namespace NativeBoardUnits {

QString text(NativeBoardUnit unit)
{
    return unit == NativeBoardUnit::Rem ? QStringLiteral("rem") : QStringLiteral("px");
}

std::optional<NativeBoardUnit> fromText(const QString& text)
{
    if (text == u"rem")
        return NativeBoardUnit::Rem;
    if (text == u"px")
        return NativeBoardUnit::Px;
    return std::nullopt;
}

namespace {

const double* finiteNumber(const JSONObject& card, const QString& key)
{
    auto it = card.constFind(key);
    if (it == card.cend())
        return nullptr;
    const double* number = it->as<double>();
    return number && std::isfinite(*number) ? number : nullptr;
}

bool looksLikeRem(double value)
{
    // True for anything below 12, negatives included, and for anything that is not an even whole
    // number: 13 leaves 1 and 14.5 leaves 0.5, but 14 leaves 0.
    return value < 12 || value - 2 * std::trunc(value / 2) != 0;
}

} // namespace

NativeBoardUnit unit(const JSONArray& cards, const std::optional<QString>& recorded, NativeBoardUnit fallback)
{
    if (recorded) {
        if (auto named = fromText(*recorded))
            return *named;
    }
    if (cards.isEmpty())
        return fallback;
    const QString xKey = QStringLiteral("x");
    const QString yKey = QStringLiteral("y");
    // This pass covers all cards before the rem test begins, so one wide position decides for the
    // whole list: x values of 5 and 400 give Px, though 5 alone would give Rem.
    for (const JSONValue& entry : cards) {
        if (const JSONObject* card = entry.as<JSONObject>()) {
            if (const double* x = finiteNumber(*card, xKey); x && std::fabs(*x) > 320)
                return NativeBoardUnit::Px;
        }
    }
    for (const JSONValue& entry : cards) {
        if (const JSONObject* card = entry.as<JSONObject>()) {
            const double* x = finiteNumber(*card, xKey);
            const double* y = finiteNumber(*card, yKey);
            if ((x && looksLikeRem(*x)) || (y && looksLikeRem(*y)))
                return NativeBoardUnit::Rem;
        }
    }
    return fallback;
}

JSONArray inPoints(const JSONArray& cards, NativeBoardUnit unit)
{
    if (unit == NativeBoardUnit::Px)
        return cards;
    // The loop writes through pointers into this copy, so the caller's list keeps its values; an x
    // of 2 becomes 32.
    JSONArray result = cards;
    for (JSONValue& entry : result) {
        JSONObject* card = entry.as<JSONObject>();
        if (!card)
            continue;
        for (const QString& key : {QStringLiteral("x"), QStringLiteral("y")}) {
            auto it = card->find(key);
            if (it == card->end())
                continue;
            // A position so large that it would overflow stays as it is: an infinity could never be saved.
            if (double* number = it->as<double>(); number && std::isfinite(*number) && std::isfinite(*number * 16))
                *number *= 16;
        }
    }
    return result;
}

} // namespace NativeBoardUnits
