#pragma once

#include "automerge/AutomergeChangeHash.h"

#include <QList>

#include <initializer_list>

// The heads of a document: the hashes of the changes nothing else depends on, a set. The hashes are
// kept sorted and without repeats, so equal sets compare equal whatever order they came in.
// Empty heads stand for the empty document.
class AutomergeHeads {
public:
    AutomergeHeads() = default;
    explicit AutomergeHeads(QList<AutomergeChangeHash> hashes);
    AutomergeHeads(std::initializer_list<AutomergeChangeHash> hashes);

    const QList<AutomergeChangeHash>& hashes() const { return m_hashes; }
    bool isEmpty() const { return m_hashes.isEmpty(); }
    qsizetype size() const { return m_hashes.size(); }
    bool contains(const AutomergeChangeHash& hash) const;

    QList<AutomergeChangeHash>::const_iterator begin() const { return m_hashes.cbegin(); }
    QList<AutomergeChangeHash>::const_iterator end() const { return m_hashes.cend(); }

    friend bool operator==(const AutomergeHeads& a, const AutomergeHeads& b) { return a.m_hashes == b.m_hashes; }

private:
    QList<AutomergeChangeHash> m_hashes;
};

size_t qHash(const AutomergeHeads& heads, size_t seed = 0);
