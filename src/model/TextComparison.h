#pragma once

#include <QString>

// Two ways the model compares texts. Records compare their texts as texts, so canonically equivalent
// spellings (a precomposed letter and its decomposed form) are equal; change detection compares code
// units, so any difference in the stored units counts as a change.

// True when the two texts are identical unit for unit, with no Unicode normalisation.
inline bool sameUnits(const QString& a, const QString& b)
{
    return a == b;
}

// True when the two texts are canonically equivalent.
bool sameText(const QString& a, const QString& b);
