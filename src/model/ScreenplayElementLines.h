#pragma once

#include <QList>

#include <utility>

class ScreenplayElement;
template<typename T> class ChunkedList;
using ScreenplayElementList = ChunkedList<ScreenplayElement>;

// Whether two element lists hold the same lines: the same count, every pair of elements equal, and the
// text, type, scene number and dual-dialogue value identical unit for unit (a composed accented letter
// and its decomposed form differ here, though the elements compare equal). Edits and shared scripts use
// it to tell a real change from none.
bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b);
// The same for two versions of a script's list: the chunks they share are passed over at once.
bool sameLines(const ScreenplayElementList& a, const ScreenplayElementList& b);
bool sameLines(const ScreenplayElementList& a, const QList<ScreenplayElement>& b);
bool sameLines(const QList<ScreenplayElement>& a, const ScreenplayElementList& b);
// The same test for one pair of elements.
bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b);
// How many lines two versions of a list keep alike (`sameLine`) at their start, and then at their end:
// the stretch between is what changed. Chunks the two share are passed over at once.
std::pair<qsizetype, qsizetype> unchangedEnds(const ScreenplayElementList& a, const ScreenplayElementList& b);
// Whether the lists hold equal elements pair by pair (the elements' own equality, as the lists' is), with
// the pairs that share their storage passed over at once.
bool equalElements(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b);
bool equalElements(const ScreenplayElementList& a, const ScreenplayElementList& b);
bool equalElements(const ScreenplayElementList& a, const QList<ScreenplayElement>& b);
bool equalElements(const QList<ScreenplayElement>& a, const ScreenplayElementList& b);
