#include "model/ScreenplayElementLines.h"

#include "model/ScreenplayElement.h"
#include "model/TextComparison.h"

namespace {

bool sameOptionalUnits(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameUnits(*a, *b));
}

} // namespace

bool sameLine(const ScreenplayElement& x, const ScreenplayElement& y)
{
    if (x.sharesStorageWith(y))
        return true;
    return sameUnits(x.text(), y.text()) && sameUnits(x.type(), y.type())
        && sameOptionalUnits(x.sceneNumber(), y.sceneNumber())
        && sameOptionalUnits(x.dualDialogue(), y.dualDialogue()) && x == y;
}

bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].sharesStorageWith(b[i]) && !sameLine(a[i], b[i]))
            return false;
    }
    return true;
}

bool equalElements(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].sharesStorageWith(b[i]) && !(a[i] == b[i]))
            return false;
    }
    return true;
}
