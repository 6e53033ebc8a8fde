#include "model/ScreenplayElementLines.h"

#include "model/ScreenplayElement.h"
#include "model/TextComparison.h"

namespace {

bool sameOptionalUnits(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameUnits(*a, *b));
}

} // namespace

bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ScreenplayElement& x = a[i];
        const ScreenplayElement& y = b[i];
        if (!sameUnits(x.text(), y.text()) || !sameUnits(x.type(), y.type())
            || !sameOptionalUnits(x.sceneNumber(), y.sceneNumber())
            || !sameOptionalUnits(x.dualDialogue(), y.dualDialogue()) || !(x == y))
            return false;
    }
    return true;
}
