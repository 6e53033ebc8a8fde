#pragma once

#include <QList>
#include <QStringView>

#include <utility>

// The stretches of a paragraph with no line-break opportunity inside them that are longer than a given
// number of UTF-16 units (a very long word, a pasted hash, a run of non-breaking spaces), found in one
// pass over the text with the same line-break rules the text engine applies.
class UnbrokenRuns {
public:
    UnbrokenRuns() = default;
    // Runs of `text` longer than `minimumLength` units.
    UnbrokenRuns(QStringView text, int minimumLength);

    bool isEmpty() const { return m_runs.isEmpty(); }
    // Whether the text from `position` to the next break opportunity is longer than the minimum length.
    // Asked with positions that never go back, each question costs constant time on average.
    bool longRunAt(int position);

private:
    int m_minimumLength = 0;
    QList<std::pair<int, int>> m_runs; // [start, end) between two neighbouring break opportunities
    qsizetype m_next = 0;              // the first run that may still hold a later position
};
