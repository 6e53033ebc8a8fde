#pragma once

#include "model/ScreenplayElement.h"

#include <QList>

#include <algorithm>

// What a measure read of each element of the last list it was handed, so that the next, edited version
// of the list is read only where it differs: the elements before the first and after the last changed
// one keep their readings, the stretch between is read again. A typed letter reads one element, a paste
// the pasted ones. `same(before, after)` tells whether an element reads the same as before (storage
// shared, or whatever the reading depends on unchanged); `read(element)` reads one. A plain value: one
// caller at a time.
template <typename Reading>
class ScreenplayElementMemo {
public:
    template <typename Same, typename Read>
    const QList<Reading>& update(const QList<ScreenplayElement>& elements, Same same, Read read)
    {
        const qsizetype oldCount = m_elements.size();
        const qsizetype newCount = elements.size();
        const qsizetype common = std::min(oldCount, newCount);
        // Shared storage, the common case, is told at once; `same` looks closer only where it differs.
        const auto alike = [&same](const ScreenplayElement& before, const ScreenplayElement& after) {
            return before.sharesStorageWith(after) || same(before, after);
        };
        qsizetype prefix = 0;
        while (prefix < common && alike(m_elements[prefix], elements[prefix]))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < common - prefix && alike(m_elements[oldCount - 1 - suffix], elements[newCount - 1 - suffix]))
            ++suffix;

        // The changed stretch is read again in place; the readings after it move up or down.
        const qsizetype oldEnd = oldCount - suffix;
        const qsizetype newEnd = newCount - suffix;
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
        m_lastRead = newEnd - prefix;
        m_elements = elements;
        return m_readings;
    }

    const QList<Reading>& readings() const { return m_readings; }
    // How many elements the last update read afresh.
    qsizetype lastRead() const { return m_lastRead; }

private:
    QList<ScreenplayElement> m_elements;
    QList<Reading> m_readings;
    qsizetype m_lastRead = 0;
};
