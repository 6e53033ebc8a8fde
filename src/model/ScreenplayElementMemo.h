#pragma once

#include "model/ScreenplayElementList.h"

#include <QList>

#include <algorithm>

// What a measure read of each element of the last list it was handed, so that the next, edited version
// of the list is read only where it differs: the elements before the first and after the last changed
// one keep their readings, the stretch between is read again. A typed letter reads one element, a paste
// the pasted ones. `same(before, after)` tells whether an element reads the same as before (storage
// shared, or whatever the reading depends on unchanged); `read(element)` reads one. A plain value: one
// caller at a time.
template<typename Reading> class ScreenplayElementMemo {
public:
    // Where the last update found the lists apart: [begin, oldEnd) of the list before became
    // [begin, newEnd) of the list after; the readings after it moved by newEnd - oldEnd.
    struct Stretch {
        qsizetype begin = 0;
        qsizetype oldEnd = 0;
        qsizetype newEnd = 0;

        bool empty() const { return begin == oldEnd && begin == newEnd; }
        qsizetype shift() const { return newEnd - oldEnd; }
    };

    template<typename Same, typename Read>
    const QList<Reading>& update(const ScreenplayElementList& elements, Same same, Read read)
    {
        return update(elements, same, read, [](const Reading&) {});
    }

    // The same, handing `forget` each reading of the changed stretch before it goes, so that a measure
    // keeping totals can take them out.
    template<typename Same, typename Read, typename Forget>
    const QList<Reading>& update(const ScreenplayElementList& elements, Same same, Read read, Forget forget)
    {
        const qsizetype oldCount = m_elements.size();
        const qsizetype newCount = elements.size();
        if (elements.sharesStorageWith(m_elements)) {
            m_stretch = {newCount, newCount, newCount};
            m_lastRead = 0;
            return m_readings;
        }
        // Shared storage, the common case, is told a chunk at a time; `same` looks closer only where it differs.
        const qsizetype common = std::min(oldCount, newCount);
        qsizetype prefix = 0;
        for (;;) {
            prefix = m_elements.sharedPrefixFrom(elements, prefix);
            if (prefix == common || !same(m_elements.at(prefix), elements[prefix]))
                break;
            ++prefix;
        }
        qsizetype suffix = 0;
        for (;;) {
            suffix = m_elements.sharedSuffixFrom(elements, suffix, common - prefix);
            if (suffix == common - prefix
                || !same(m_elements.at(oldCount - 1 - suffix), elements[newCount - 1 - suffix]))
                break;
            ++suffix;
        }

        // The changed stretch is read again in place; the readings after it move up or down.
        const qsizetype oldEnd = oldCount - suffix;
        const qsizetype newEnd = newCount - suffix;
        for (qsizetype i = prefix; i < oldEnd; ++i)
            forget(std::as_const(m_readings)[i]);
        const qsizetype overlap = std::min(oldEnd, newEnd) - prefix;
        for (qsizetype i = prefix; i < prefix + overlap; ++i)
            m_readings[i] = read(elements[i]);
        if (newEnd > oldEnd) {
            m_readings.insert(prefix + overlap, newEnd - oldEnd, Reading{});
            for (qsizetype i = prefix + overlap; i < newEnd; ++i)
                m_readings[i] = read(elements[i]);
        } else if (oldEnd > newEnd) {
            m_readings.remove(prefix + overlap, oldEnd - newEnd);
        }
        m_stretch = {prefix, oldEnd, newEnd};
        m_lastRead = newEnd - prefix;
        m_elements = elements;
        return m_readings;
    }

    const QList<Reading>& readings() const { return m_readings; }
    // Where the last update read afresh, and how many elements it read.
    const Stretch& lastStretch() const { return m_stretch; }
    qsizetype lastRead() const { return m_lastRead; }
    // The readings in place, for a measure that keeps its own state in them beside what `read` gives.
    QList<Reading>& readingsToAmend() { return m_readings; }

private:
    ScreenplayElementList m_elements;
    QList<Reading> m_readings;
    Stretch m_stretch;
    qsizetype m_lastRead = 0;
};
