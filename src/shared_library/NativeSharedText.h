#pragma once

#include <QString>

#include <optional>

// Equality of texts the library shows: canonically equivalent forms are the same text; no case folding,
// no trimming.
namespace NativeSharedText {

inline bool same(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

inline bool same(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return same(*a, *b);
}

} // namespace NativeSharedText
