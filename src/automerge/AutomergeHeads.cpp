/*
 * Reduces a list of hashes to a sorted set once, at construction; the binary search, equality and
 * hashing all rely on that order.
 */
#include "automerge/AutomergeHeads.h"

#include <QHashFunctions>

#include <algorithm>

AutomergeHeads::AutomergeHeads(QList<AutomergeChangeHash> hashes)
    : m_hashes(std::move(hashes))
{
    m_hashes.removeIf([](const AutomergeChangeHash& hash) { return hash.isNull(); });
    std::sort(m_hashes.begin(), m_hashes.end());
    // std::unique drops only adjacent repeats, so the sort has to come first: b, a, b becomes a,
    // b, b and then a, b.
    m_hashes.erase(std::unique(m_hashes.begin(), m_hashes.end()), m_hashes.end());
}

AutomergeHeads::AutomergeHeads(std::initializer_list<AutomergeChangeHash> hashes)
    : AutomergeHeads(QList<AutomergeChangeHash>(hashes))
{}

bool AutomergeHeads::contains(const AutomergeChangeHash& hash) const
{
    return std::binary_search(m_hashes.cbegin(), m_hashes.cend(), hash);
}

size_t qHash(const AutomergeHeads& heads, size_t seed)
{
    return qHashRange(heads.begin(), heads.end(), seed);
}
