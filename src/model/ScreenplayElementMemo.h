#pragma once

#include "model/ScreenplayElement.h"

#include <QList>

#include <algorithm>
#include <cstring>

// What a measure read of each element of the last list it was handed, so that the next, edited version
// of the list is read only where it differs: the elements before the first and after the last changed
// one keep their readings, the stretch between is read again. A typed letter reads one element, a paste
// the pasted ones. `same(before, after)` tells whether an element reads the same as before (storage
// shared, or whatever the reading depends on unchanged); `read(element)` reads one. A plain value: one
// caller at a time.
template <typename Reading>
class ScreenplayElementMemo {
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

    template <typename Same, typename Read>
    const QList<Reading>& update(const QList<ScreenplayElement>& elements, Same same, Read read)
    {
        return update(elements, same, read, [](const Reading&) {});
    }

    // The same, handing `forget` each reading of the changed stretch before it goes, so that a measure
    // keeping totals can take them out.
    template <typename Same, typename Read, typename Forget>
    const QList<Reading>& update(const QList<ScreenplayElement>& elements, Same same, Read read, Forget forget)
    {
        const qsizetype oldCount = m_elements.size();
        const qsizetype newCount = elements.size();
        if (newCount == oldCount && elements.constData() == m_elements.constData()) {
            m_stretch = {newCount, newCount, newCount};
            m_lastRead = 0;
            return m_readings;
        }
        const qsizetype common = std::min(oldCount, newCount);
        const ScreenplayElement* before = m_elements.constData();
        const ScreenplayElement* after = elements.constData();
        // Shared storage, the common case, is told a run at a time; `same` looks closer only where it differs.
        qsizetype prefix = 0;
        for (;;) {
            prefix += sharedRun(before + prefix, after + prefix, common - prefix);
            if (prefix == common || !same(before[prefix], after[prefix]))
                break;
            ++prefix;
        }
        qsizetype suffix = 0;
        for (;;) {
            const qsizetype left = common - prefix - suffix;
            suffix += sharedRunBackwards(before + oldCount - suffix, after + newCount - suffix, left);
            if (suffix == common - prefix || !same(before[oldCount - 1 - suffix], after[newCount - 1 - suffix]))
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
    // An element is one pointer to its storage, so equal bytes are shared storage, and memcmp tells a run
    // of shared elements far quicker than a walk one by one: a long script is one such run but for an edit.
    static_assert(sizeof(ScreenplayElement) == sizeof(void*));
    static constexpr qsizetype chunk = 32;

    static qsizetype sharedRun(const ScreenplayElement* before, const ScreenplayElement* after, qsizetype count)
    {
        qsizetype run = 0;
        while (run + chunk <= count
               && std::memcmp(static_cast<const void*>(before + run), static_cast<const void*>(after + run),
                              chunk * sizeof(ScreenplayElement))
                      == 0)
            run += chunk;
        while (run < count && before[run].sharesStorageWith(after[run]))
            ++run;
        return run;
    }

    // The run of shared elements ending just before `beforeEnd` and `afterEnd`.
    static qsizetype sharedRunBackwards(const ScreenplayElement* beforeEnd, const ScreenplayElement* afterEnd,
                                        qsizetype count)
    {
        qsizetype run = 0;
        while (run + chunk <= count
               && std::memcmp(static_cast<const void*>(beforeEnd - run - chunk),
                              static_cast<const void*>(afterEnd - run - chunk), chunk * sizeof(ScreenplayElement))
                      == 0)
            run += chunk;
        while (run < count && beforeEnd[-1 - run].sharesStorageWith(afterEnd[-1 - run]))
            ++run;
        return run;
    }

    QList<ScreenplayElement> m_elements;
    QList<Reading> m_readings;
    Stretch m_stretch;
    qsizetype m_lastRead = 0;
};
