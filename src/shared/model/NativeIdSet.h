#pragma once

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

// Whole-number ids of a script's lines, gathered in one pass: whether a list names an id twice and whether
// it names one. An edit asks this of every line of the script on each keystroke, so the ids go into one
// open block (found by a multiplied hash, the next free slot on a collision) instead of being sorted or
// hashed node by node.
class NativeIdSet {
public:
    explicit NativeIdSet(qsizetype expected = 0) { reserve(expected); }

    // False when the id was held already.
    bool insert(qint64 id)
    {
        if (id == free) {
            const bool added = !m_holdsFree;
            m_holdsFree = true;
            m_size += added ? 1 : 0;
            return added;
        }
        if ((m_size + 1) * 2 > qsizetype(m_slots.size()))
            reserve(m_size + 1);
        for (std::size_t i = slotOf(id);; i = (i + 1) & m_mask) {
            if (m_slots[i] == id)
                return false;
            if (m_slots[i] == free) {
                m_slots[i] = id;
                ++m_size;
                return true;
            }
        }
    }

    bool contains(qint64 id) const
    {
        if (id == free)
            return m_holdsFree;
        if (m_slots.empty())
            return false;
        for (std::size_t i = slotOf(id);; i = (i + 1) & m_mask) {
            if (m_slots[i] == id)
                return true;
            if (m_slots[i] == free)
                return false;
        }
    }

    qsizetype size() const { return m_size; }

private:
    static constexpr qint64 free = std::numeric_limits<qint64>::min();

    std::size_t slotOf(qint64 id) const { return std::size_t((std::uint64_t(id) * 0x9E3779B97F4A7C15ull) >> m_shift); }

    // Room for `count` ids at most half full.
    void reserve(qsizetype count)
    {
        const std::size_t wanted = std::bit_ceil(std::size_t(std::max<qsizetype>(count, 4)) * 2);
        if (wanted <= m_slots.size())
            return;
        std::vector<qint64> old;
        old.swap(m_slots);
        m_slots.assign(wanted, free);
        m_mask = wanted - 1;
        m_shift = 64 - std::countr_zero(wanted);
        const bool holdsFree = m_holdsFree;
        m_size = 0;
        m_holdsFree = false;
        for (qint64 id : old)
            if (id != free)
                insert(id);
        if (holdsFree)
            insert(free);
    }

    std::vector<qint64> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 64;
    qsizetype m_size = 0;
    bool m_holdsFree = false;
};
