#pragma once

#include "model/ScreenplayElementList.h"

class ElementStretchSince;

#include <QHash>
#include <QList>

// The page on which each element of a script starts, estimated from wrapped lines on 54-line pages, for
// the navigator's Page column; an element with a forced page break starts the page after. The estimates
// are kept between updates: an update re-wraps only the elements that changed since the previous list
// (an element keeps its storage until it is edited), so a keystroke in a long script costs one element's
// wrapping, not the script's, and the walk after it stops where the elements start where they did. Main
// thread only.
class NavigatorPageEstimates {
public:
    static constexpr int linesPerPage = 54;

    // Takes the script's current elements; says whether any element may now start on another page
    // (ids that came, went or moved count as that).
    bool update(const ScreenplayElementList& elements);
    // The same, told which stretch changed since the list of the last update (the changes' splices),
    // instead of finding it by comparing the two lists; an unknown stretch, or one of another list, is
    // found by comparing.
    bool update(const ScreenplayElementList& elements, const ElementStretchSince& changed);

    // The page of the first element with `id`, counting the lines of every element before it and the
    // rest of each page that a forced break leaves empty; the page after all elements for an id no
    // element has. 1 for the first element and for an empty script.
    int page(qint64 id) const;

    // How many elements have been wrapped since this object was made (for tests of the cache).
    qint64 wrappedElements() const { return m_wrapped; }

private:
    bool update(const ScreenplayElementList& elements, qsizetype prefix, qsizetype suffix);

    ScreenplayElementList m_elements;
    QList<int> m_lines;          // each element's wrapped lines plus its blank lines before
    QList<qint64> m_start;       // the line each element starts on, after its own forced break
    QList<qint64> m_linesBefore; // the line after the elements before each index; one more entry for the end
    QHash<qint64, qsizetype> m_firstIndex;
    qint64 m_wrapped = 0;
};
