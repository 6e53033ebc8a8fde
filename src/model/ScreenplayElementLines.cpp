/*
 * Compares elements, and lists of them, at two strengths: as the same line, unit for unit, or by
 * the elements' own equality. Lists of different length fail at once; otherwise the pairs are
 * walked in order up to the first that differs, and those sharing storage are passed over, so that
 * two versions of a long script cost little more than what was edited. Two chunked lists can skip
 * whole stretches, while a chunked list and a plain one are walked pair by pair.
 */
#include "model/ScreenplayElementLines.h"

#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"
#include "model/TextComparison.h"

#include <algorithm>

namespace {

bool sameOptionalUnits(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameUnits(*a, *b));
}

// Whether every pair that does not share its storage passes `same`; shared chunks are passed over.
template<typename Same> bool samePairs(const ScreenplayElementList& a, const ScreenplayElementList& b, Same same)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    // Stops only at pairs stored apart. The search resumes at i + 1, since starting again at i
    // would find the same pair forever. With five pairs of which only number 3 is stored apart, i
    // is 3, then 5, and the loop ends.
    for (qsizetype i = a.sharedPrefix(b); i < n; i = a.sharedPrefixFrom(b, i + 1)) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The same for lists of two kinds, pair by pair.
template<typename A, typename B, typename Same> bool samePairsOf(const A& a, const B& b, Same same)
{
    if (a.size() != b.size())
        return false;
    // The counts are equal by now, so the second iterator needs no end test of its own.
    auto y = b.begin();
    for (auto x = a.begin(); x != a.end(); ++x, ++y) {
        if (!x->sharesStorageWith(*y) && !same(*x, *y))
            return false;
    }
    return true;
}

bool lineOf(const ScreenplayElement& x, const ScreenplayElement& y)
{
    return sameLine(x, y);
}

bool equalOf(const ScreenplayElement& x, const ScreenplayElement& y)
{
    return x == y;
}

} // namespace

bool sameLine(const ScreenplayElement& x, const ScreenplayElement& y)
{
    if (x.sharesStorageWith(y))
        return true;
    // The first four tests are stricter than equality, which lets composed and decomposed letters
    // match. The closing == adds what they leave out: the id, the layout numbers, the flags and
    // the unrecognised keys.
    return sameUnits(x.text(), y.text()) && x.hasSameType(y) && sameOptionalUnits(x.sceneNumber(), y.sceneNumber())
        && x.dualDialogue() == y.dualDialogue() && x == y;
}

bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    // Two lists of equal size with the same data pointer are unchanged copies of one list, so no
    // pair needs a look.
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

bool sameLines(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    return samePairs(a, b, lineOf);
}

std::pair<qsizetype, qsizetype> unchangedEnds(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype prefix = std::min(a.sharedPrefix(b), shorter);
    // Goes on past elements that are stored apart but hold the same line, such as one that was
    // read again without a change.
    while (prefix < shorter && sameLine(a[prefix], b[prefix]))
        ++prefix;
    // The suffix may use only what the prefix left of the shorter list, or lines would be counted
    // twice. For two identical lines against three, the prefix is 2 and the suffix 0, so the
    // change is one line added at index 2; unbounded, the suffix would be 2 as well.
    qsizetype suffix = a.sharedSuffix(b, shorter - prefix);
    while (suffix < shorter - prefix && sameLine(a[a.size() - 1 - suffix], b[b.size() - 1 - suffix]))
        ++suffix;
    return {prefix, suffix};
}

bool equalElements(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    return samePairs(a, b, equalOf);
}

bool sameLines(const ScreenplayElementList& a, const QList<ScreenplayElement>& b)
{
    // A plain list has no chunks to share, so only single elements can be passed over here.
    return samePairsOf(a, b, lineOf);
}

bool sameLines(const QList<ScreenplayElement>& a, const ScreenplayElementList& b)
{
    return samePairsOf(a, b, lineOf);
}

bool equalElements(const ScreenplayElementList& a, const QList<ScreenplayElement>& b)
{
    return samePairsOf(a, b, equalOf);
}

bool equalElements(const QList<ScreenplayElement>& a, const ScreenplayElementList& b)
{
    return samePairsOf(a, b, equalOf);
}
