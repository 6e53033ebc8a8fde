/*
 * Collects the overlong runs once, in text order, then answers position questions with a cursor
 * that moves forward through them.
 */
#include "layout/UnbrokenRuns.h"

#include <QString>
#include <QTextBoundaryFinder>

UnbrokenRuns::UnbrokenRuns(QStringView text, int minimumLength)
    : m_minimumLength(minimumLength)
{
    if (text.size() <= minimumLength)
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.data(), int(text.size()));
    int previous = 0;
    for (qsizetype next = finder.toNextBoundary(); previous < text.size(); next = finder.toNextBoundary()) {
        // The finder returns -1 when no boundary is left; the text's end then closes the last run.
        const int boundary = next < 0 ? int(text.size()) : int(next);
        if (boundary - previous > minimumLength)
            m_runs.append({previous, boundary});
        if (next < 0)
            break;
        previous = boundary;
    }
}

bool UnbrokenRuns::longRunAt(int position)
{
    while (m_next < m_runs.size() && m_runs[m_next].second <= position)
        ++m_next;
    if (m_next == m_runs.size())
        return false;
    const auto [start, end] = m_runs[m_next];
    // With a minimum of 100 and a run [10, 250), position 100 has 150 units left and is true;
    // position 150 has exactly 100 and is false.
    return start <= position && end - position > m_minimumLength;
}
