#include "model/TextComparison.h"

namespace {

// Below U+0300 no code unit takes part in canonical composition or reordering, so texts made only of
// such units are equivalent exactly when they are identical.
bool onlyStableUnits(const QString& s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x0300)
            return false;
    }
    return true;
}

} // namespace

bool sameText(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (onlyStableUnits(a) && onlyStableUnits(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
