/*
 * Sorts object keys by the NFC form of each key, compared scalar by scalar, with one comparison
 * behind both functions.
 */
#include "shared/model/SharedKeyOrder.h"

#include <QSet>

#include <algorithm>

namespace SharedKeyOrder {

namespace {
bool scalarLess(const QString& a, const QString& b)
{
    // UTF-16 order would differ: U+1F600 starts with unit D83D and would sort before U+FF5E, while
    // as scalars it comes after.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    if (x != y)
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    // Canonically equal keys still need one order: their code units.
    return a < b;
}
} // namespace

QList<QString> sortedKeys(const JSONObject& object)
{
    QList<QString> keys = object.keys();
    std::sort(keys.begin(), keys.end(), scalarLess);
    return keys;
}

QList<QString> sortedUnion(const JSONObject& a, const JSONObject& b)
{
    // Equality here is by code units, so two canonically equal spellings of a key both stay.
    QSet<QString> seen;
    QList<QString> keys;
    for (const JSONObject* object : {&a, &b})
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys.append(it.key());
            }
    std::sort(keys.begin(), keys.end(), scalarLess);
    return keys;
}

} // namespace SharedKeyOrder
