#pragma once

#include "document/ScriptChange.h"

#include <algorithm>

// The stretch of a script's elements that the changes since a view last read the list replaced, told by
// each change's splice instead of found by comparing the two lists: the elements kept at the start and
// at the end since then. Two splices in a row keep at least the fewer of each end, so the stretch of a
// run of changes is the smallest prefix and suffix among them. A splice that does not fit the list the
// view holds (another length than the splice says it had) leaves the stretch unknown until the view
// reads the list again, and the view then compares the lists as it did without one. A plain value.
class ElementStretchSince {
public:
    ElementStretchSince() = default;
    explicit ElementStretchSince(qsizetype count) { readAt(count); }

    // The view holds the list as it stands, of `count` elements: nothing changed since.
    void readAt(qsizetype count)
    {
        m_countRead = m_count = count;
        m_changed = false;
        m_known = true;
    }

    // One more change of the elements, in the order the document made them.
    void take(const ElementSplice& splice)
    {
        if (!m_known)
            return;
        if (splice.prefix < 0 || splice.suffix < 0 || splice.prefix + splice.before.size() + splice.suffix != m_count) {
            m_known = false;
            return;
        }
        m_count = splice.prefix + splice.after.size() + splice.suffix;
        m_prefix = m_changed ? std::min(m_prefix, splice.prefix) : splice.prefix;
        m_suffix = m_changed ? std::min(m_suffix, splice.suffix) : splice.suffix;
        m_changed = true;
    }

    // Whether every change since the view read the list fitted it.
    bool known() const { return m_known; }
    // Whether no change came since (a known stretch only).
    bool unchanged() const { return m_known && !m_changed; }
    // The elements at the start and end that no change since touched: the same in the list read and in
    // the list now (a known stretch only; nothing kept when unchanged is the caller's to look at first).
    qsizetype prefix() const { return m_changed ? m_prefix : m_count; }
    qsizetype suffix() const { return m_changed ? m_suffix : 0; }
    // How many elements the list read had, and how many the list now has.
    qsizetype countRead() const { return m_countRead; }
    qsizetype count() const { return m_count; }
    // The stretch of the list now that the changes put in: [prefix(), count() - suffix()).
    qsizetype end() const { return m_count - suffix(); }

private:
    qsizetype m_countRead = 0;
    qsizetype m_count = 0;
    qsizetype m_prefix = 0;
    qsizetype m_suffix = 0;
    bool m_changed = false;
    bool m_known = false;
};
