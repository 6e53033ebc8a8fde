/*
 * An edit comes down to writable access to one element, the append of one element, or
 * replaceStretch, which carries the other insertions, removals and replacements. Each makes the
 * spine the list's own first, then touches chunks, then brings the slots back in line, because
 * size(), at() and chunkOf() go by the slots. Reads and comparisons leave spine and chunks alone
 * and at most move the hint. At rest a list has either no spine or one with at least one chunk,
 * and no chunk is empty or over capacity.
 */
#pragma once

// The members of ChunkedList that are not written in its class, for the files that instantiate a list of
// their own kind.
#include "model/ChunkedList.h"

#include <algorithm>

template<typename T> ChunkedList<T>::ChunkedList(std::initializer_list<T> elements)
{
    for (const T& element : elements)
        append(element);
}

template<typename T> ChunkedList<T>::ChunkedList(const QList<T>& elements)
{
    append(elements);
}

template<typename T> QList<T> ChunkedList<T>::toList() const
{
    QList<T> list;
    list.reserve(size());
    for (qsizetype c = 0; c < chunkCount(); ++c) {
        for (const T& element : chunkElements(c))
            list.append(element);
    }
    return list;
}

// The list must not be empty, since the slots are read through the spine, and the index must be
// below size().
template<typename T> qsizetype ChunkedList<T>::chunkOf(qsizetype index) const
{
    const std::vector<Slot>& slots = m_spine->slots;
    const qsizetype count = qsizetype(slots.size());
    // The hint may date from a longer list or another layout, so a chunk it names counts only
    // after its slot is seen to hold the index.
    const qsizetype hint = m_hint.load(std::memory_order_relaxed);
    for (qsizetype c = hint; c < count && c <= hint + 1; ++c) {
        if (index < slots[std::size_t(c)].end && index >= slots[std::size_t(c)].start) {
            if (c != hint)
                m_hint.store(c, std::memory_order_relaxed);
            return c;
        }
    }
    // The first chunk that ends past the index: with ends 64 and 104, index 63 gives chunk 0 and
    // index 64 gives chunk 1.
    const qsizetype found =
        std::upper_bound(slots.begin(), slots.end(), index, [](qsizetype i, const Slot& slot) { return i < slot.end; })
        - slots.begin();
    m_hint.store(found, std::memory_order_relaxed);
    return found;
}

template<typename T> T& ChunkedList<T>::operator[](qsizetype i)
{
    Q_ASSERT_X(i >= 0 && i < size(), "ChunkedList::operator[]", "index out of range");
    // Detaching keeps the number and the sizes of the chunks, so a chunk number found before it
    // still holds after it.
    const qsizetype c = chunkOf(i);
    return chunkElements(c)[std::size_t(i - chunkStart(c))];
}

// A copied spine holds the same chunks, so the addresses in its slots stay right. A new spine has
// no slots yet, and size() reads the last one, so the caller must add a chunk and call
// recountEnds() before the size is asked for.
template<typename T> void ChunkedList<T>::detachSpine()
{
    if (!m_spine)
        m_spine = new Spine;
    else
        m_spine.detach();
}

// The spine is detached first because its copy takes one more reference to each chunk, and the
// count below then shows that the other list still uses this one. The other way round, a chunk
// held by a single shared spine would count 1 and be edited in both lists.
template<typename T> std::vector<T>& ChunkedList<T>::chunkElements(qsizetype c)
{
    detachSpine();
    ChunkPointer& chunk = m_spine->chunks[c];
    if (chunk->ref.loadRelaxed() != 1) {
        // The copied elements lie at a new address, which the slot must follow or at() would go on
        // reading the old chunk.
        chunk.detach();
        m_spine->slots[std::size_t(c)].data = chunk->elements.data();
    }
    return chunk->elements;
}

// Only the first chunk becomes the list's own here; a later one does when the iterator settles in
// it.
template<typename T> typename ChunkedList<T>::iterator ChunkedList<T>::begin()
{
    return iterator(this, 0);
}

// Rebuilds the slots from `fromChunk` on; those before it must still be right, as the count goes
// on from the last of them. Chunks of 64 and 40 elements get the slots [0, 64) and [64, 104).
template<typename T> void ChunkedList<T>::recountEnds(qsizetype fromChunk)
{
    Spine& spine = *m_spine;
    spine.slots.resize(spine.chunks.size());
    qsizetype end = fromChunk == 0 ? 0 : spine.slots[fromChunk - 1].end;
    for (std::size_t c = fromChunk; c < spine.chunks.size(); ++c) {
        spine.slots[c].start = end;
        spine.slots[c].data = spine.chunks[c]->elements.data();
        end += qsizetype(spine.chunks[c]->elements.size());
        spine.slots[c].end = end;
    }
    // size() reads the last slot of any spine there is, so a spine without chunks must not stay.
    if (spine.chunks.empty())
        m_spine.reset();
}

// `with` is read while this list changes, so it must not be this very list. It may share chunks
// with it, as a shared chunk is copied before it is written.
template<typename T>
template<typename Range>
void ChunkedList<T>::replaceStretch(qsizetype position, qsizetype count, const Range& with, qsizetype withCount)
{
    Q_ASSERT(position >= 0 && count >= 0 && position + count <= size());
    if (count == 0 && withCount == 0)
        return;
    detachSpine();
    std::vector<ChunkPointer>& chunks = m_spine->chunks;
    // An empty list gets one empty chunk, so that the steps below find a chunk to work on; it is
    // then filled in place or replaced by the newly cut ones.
    if (chunks.empty()) {
        chunks.push_back(ChunkPointer(new Chunk));
        recountEnds(0);
    }
    // The chunks holding the stretch; an insertion at a chunk's end goes into that chunk.
    const qsizetype total = size();
    qsizetype first = position == total ? chunkCount() - 1 : chunkOf(position);
    if (count == 0 && first > 0 && position == chunkStart(first))
        --first; // between two chunks: the earlier one takes it, so that appending fills the last chunk
    // For 10 elements from position 60 in chunks of 64, the last one is at 69, so the stretch runs
    // from chunk 0 to chunk 1.
    qsizetype last = count == 0 ? first : chunkOf(position + count - 1);
    const qsizetype kept = qsizetype(chunks[first]->elements.size()) - count + withCount;

    // One element more in a chunk of 64 makes 65, and one less in a chunk of 16 makes 15: both are
    // cut anew below. A list's only chunk may stay small, but an emptied one must go.
    if (first == last && kept <= chunkCapacity && (kept >= smallChunk || chunks.size() == 1) && kept > 0) {
        // Within one chunk: edited in place.
        chunks[first].detach();
        std::vector<T>& elements = chunks[first]->elements;
        const auto at = elements.begin() + (position - chunkStart(first));
        // Putting 5 elements in place of 3 overwrites 3 and inserts 2; putting 2 in place of 5
        // overwrites 2 and erases 3.
        const qsizetype common = std::min(count, withCount);
        auto source = with.begin();
        for (qsizetype i = 0; i < common; ++i, ++source)
            at[i] = *source;
        if (count > withCount) {
            elements.erase(at + common, at + count);
        } else if (withCount > count) {
            // Gathered first so that the tail of the chunk shifts once and not for each new
            // element.
            std::vector<T> added;
            added.reserve(std::size_t(withCount - common));
            for (qsizetype i = common; i < withCount; ++i, ++source)
                added.push_back(*source);
            elements.insert(at + common, added.begin(), added.end());
        }
        // The chunk's elements may have moved, and the later chunks start elsewhere when the size
        // changed.
        recountEnds(first);
        return;
    }

    // Otherwise the chunks the stretch touches are gathered with the new elements and cut again into
    // chunks of even size; a small result takes in a neighbour first.
    std::vector<T> gathered;
    gathered.reserve(std::size_t(kept + chunkCapacity * (last - first + 1)));
    // The elements of the touched chunks with global indexes in [from, to).
    auto copyRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype c = first; c <= last; ++c) {
            const std::vector<T>& elements = chunks[c]->elements;
            const qsizetype start = chunkStart(c);
            // The clamps leave nothing to copy from a chunk outside the range: with `to` at 60, a
            // chunk starting at 64 gives a = b = 0.
            const qsizetype a = std::clamp<qsizetype>(from - start, 0, qsizetype(elements.size()));
            const qsizetype b = std::clamp<qsizetype>(to - start, 0, qsizetype(elements.size()));
            // Copied and not moved, because another version of the list may still hold this chunk.
            gathered.insert(gathered.end(), elements.begin() + a, elements.begin() + b);
        }
    };
    copyRange(chunkStart(first), position);
    auto source = with.begin();
    for (qsizetype i = 0; i < withCount; ++i, ++source)
        gathered.push_back(*source);
    copyRange(position + count, m_spine->slots[last].end);
    // A following neighbour goes on at the back and a preceding one at the front, which keeps the
    // elements in order. `first` and `last` widen with them, so that the old chunks are erased
    // below.
    while (qsizetype(gathered.size()) < smallChunk && (first > 0 || last + 1 < chunkCount())) {
        if (last + 1 < chunkCount()) {
            const std::vector<T>& next = chunks[++last]->elements;
            gathered.insert(gathered.end(), next.begin(), next.end());
        } else {
            const std::vector<T>& previous = chunks[--first]->elements;
            gathered.insert(gathered.begin(), previous.begin(), previous.end());
        }
    }

    const qsizetype n = qsizetype(gathered.size());
    // Rounded up, so no piece exceeds the capacity: 65 elements make pieces of 32 and 33, and 130
    // make 43, 43 and 44. With no elements left there are no pieces, and recountEnds() drops the
    // spine.
    const qsizetype pieces = (n + chunkCapacity - 1) / chunkCapacity;
    std::vector<ChunkPointer> cut;
    cut.reserve(std::size_t(pieces));
    for (qsizetype p = 0; p < pieces; ++p) {
        const qsizetype from = n * p / pieces;
        const qsizetype to = n * (p + 1) / pieces;
        ChunkPointer chunk(new Chunk);
        chunk->elements.assign(std::make_move_iterator(gathered.begin() + from),
                               std::make_move_iterator(gathered.begin() + to));
        cut.push_back(std::move(chunk));
    }
    chunks.erase(chunks.begin() + first, chunks.begin() + last + 1);
    chunks.insert(chunks.begin() + first, std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    recountEnds(first);
}

template<typename T> void ChunkedList<T>::replace(qsizetype position, qsizetype count, const ChunkedList& with)
{
    if (&with == this) {
        // The copy keeps the old spine and chunks alive and unchanged while this list is edited.
        const ChunkedList copy = with;
        replaceStretch(position, count, copy, copy.size());
        return;
    }
    replaceStretch(position, count, with, with.size());
}

template<typename T> void ChunkedList<T>::replace(qsizetype position, qsizetype count, const QList<T>& with)
{
    replaceStretch(position, count, with, with.size());
}

template<typename T> void ChunkedList<T>::replace(qsizetype i, const T& element)
{
    Q_ASSERT(i >= 0 && i < size());
    const T copy = element; // it may be an element of this list
    (*this)[i] = copy;
}

template<typename T> void ChunkedList<T>::insert(qsizetype i, const T& element)
{
    insert(i, 1, element);
}

template<typename T> void ChunkedList<T>::insert(qsizetype i, qsizetype n, const T& element)
{
    if (n <= 0)
        return;
    // The new list holds its own copies, so `element` may belong to this list.
    const QList<T> added(n, element);
    replaceStretch(i, 0, added, n);
}

template<typename T> typename ChunkedList<T>::iterator ChunkedList<T>::insert(const_iterator before, const T& element)
{
    // Only the index is taken from the iterator, and a new one is made afterwards, because the
    // edit may replace the chunk the old one points into.
    const qsizetype i = before.index();
    insert(i, element);
    return iterator(this, i);
}

template<typename T> void ChunkedList<T>::append(const T& element)
{
    const qsizetype n = chunkCount();
    if (n > 0 && qsizetype(m_spine->chunks[n - 1]->elements.size()) < chunkCapacity) {
        const T copy = element; // it may be an element of this list
        chunkElements(n - 1).push_back(copy);
        // The push may have moved the elements, for instance in a chunk just copied without spare
        // room. Only the last slot changes, so no recount is needed.
        m_spine->slots[std::size_t(n - 1)].data = m_spine->chunks[n - 1]->elements.data();
        ++m_spine->slots[std::size_t(n - 1)].end;
        return;
    }
    const T copy = element;
    detachSpine();
    ChunkPointer chunk(new Chunk);
    // Room for a full chunk at once, so that filling it does not move its elements.
    chunk->elements.reserve(chunkCapacity);
    chunk->elements.push_back(copy);
    m_spine->chunks.push_back(std::move(chunk));
    recountEnds(n);
}

template<typename T> void ChunkedList<T>::append(const ChunkedList& elements)
{
    if (elements.isEmpty())
        return;
    if (isEmpty()) {
        *this = elements;
        return;
    }
    const ChunkedList added = elements; // it may be this list
    // Appended one by one, so the last chunk is filled up first and the chunks of `elements` are
    // not shared.
    for (const T& element : added)
        append(element);
}

template<typename T> void ChunkedList<T>::append(const QList<T>& elements)
{
    for (const T& element : elements)
        append(element);
}

template<typename T> void ChunkedList<T>::remove(qsizetype i, qsizetype n)
{
    if (n <= 0)
        return;
    replaceStretch(i, n, QList<T>(), 0);
}

template<typename T> T ChunkedList<T>::takeAt(qsizetype i)
{
    // Taken before the removal, which may destroy the element.
    T taken = at(i);
    removeAt(i);
    return taken;
}

template<typename T> typename ChunkedList<T>::iterator ChunkedList<T>::erase(const_iterator first, const_iterator last)
{
    const qsizetype from = first.index();
    remove(from, last.index() - from);
    return iterator(this, from);
}

template<typename T> void ChunkedList<T>::resize(qsizetype n)
{
    if (n < size())
        remove(n, size() - n);
    while (size() < n)
        append(T());
}

// A position outside the list is clamped and a negative length means up to the end: mid(70, 50) of
// 100 elements gives the last 30. The whole list comes back sharing its storage, while a part is
// built in new chunks.
template<typename T> ChunkedList<T> ChunkedList<T>::mid(qsizetype position, qsizetype length) const
{
    const qsizetype total = size();
    position = std::clamp<qsizetype>(position, 0, total);
    const qsizetype end = length < 0 ? total : std::min(total, position + length);
    if (position == 0 && end == total)
        return *this;
    ChunkedList part;
    for (auto it = begin() + position, stop = begin() + end; it != stop; ++it)
        part.append(*it);
    return part;
}

// A negative `from` counts from the back: -2 in a list of 5 starts at index 3, and -9 starts at 0.
template<typename T> qsizetype ChunkedList<T>::indexOf(const T& element, qsizetype from) const
{
    if (from < 0)
        from = std::max<qsizetype>(0, from + size());
    for (auto it = begin() + from, stop = end(); it != stop; ++it)
        if (*it == element)
            return it.index();
    return -1;
}

// Say a list with chunks of 64 and 40 is copied and an item is inserted at 70. Chunk 0 is still
// shared and takes i to 64 at once; items 64 to 69 then match one by one if T can tell shared
// storage, giving 70, and otherwise the result is 64.
template<typename T> qsizetype ChunkedList<T>::sharedPrefixFrom(const ChunkedList& other, qsizetype from) const
{
    const qsizetype common = std::min(size(), other.size());
    // An empty list has no spine, so this must return before the spines are read.
    if (common == 0 || m_spine == other.m_spine)
        return common;
    qsizetype i = std::max<qsizetype>(from, 0);
    const Spine& mine = *m_spine;
    const Spine& theirs = *other.m_spine;
    while (i < common) {
        qsizetype a = chunkOf(i);
        qsizetype b = other.chunkOf(i);
        // One chunk in both, standing at the same place: shared through, and so may the next be.
        while (i < common && mine.slots[std::size_t(a)].start == i && theirs.slots[std::size_t(b)].start == i
               && mine.chunks[std::size_t(a)] == theirs.chunks[std::size_t(b)]) {
            i = mine.slots[std::size_t(a)].end;
            if (++a == qsizetype(mine.chunks.size()) || ++b == qsizetype(theirs.chunks.size()))
                break;
        }
        if (i >= common)
            return common;
        a = chunkOf(i);
        b = other.chunkOf(i);
        const qsizetype startA = chunkStart(a);
        const qsizetype startB = other.chunkStart(b);
        const qsizetype stop = std::min({mine.slots[std::size_t(a)].end, theirs.slots[std::size_t(b)].end, common});
        const T* x = mine.slots[std::size_t(a)].data + (i - startA);
        const T* y = theirs.slots[std::size_t(b)].data + (i - startB);
        while (i < stop && sameStorage(*x, *y)) {
            ++i;
            ++x;
            ++y;
        }
        if (i < stop)
            return i;
    }
    return common;
}

template<typename T>
qsizetype ChunkedList<T>::sharedSuffixFrom(const ChunkedList& other, qsizetype from, qsizetype limit) const
{
    const qsizetype sizeA = size();
    const qsizetype sizeB = other.size();
    limit = std::min({limit, sizeA, sizeB});
    if (limit <= 0)
        return 0;
    if (m_spine == other.m_spine)
        return limit;
    // `d` counts from the back: the elements at sizeA - 1 - d and sizeB - 1 - d are compared.
    qsizetype d = std::max<qsizetype>(from, 0);
    const Spine& mine = *m_spine;
    const Spine& theirs = *other.m_spine;
    while (d < limit) {
        qsizetype a = chunkOf(sizeA - 1 - d);
        qsizetype b = other.chunkOf(sizeB - 1 - d);
        while (d < limit && mine.slots[std::size_t(a)].end == sizeA - d && theirs.slots[std::size_t(b)].end == sizeB - d
               && mine.chunks[std::size_t(a)] == theirs.chunks[std::size_t(b)]) {
            // The chunk may reach further forward than the limit allows, so the count is capped.
            d = std::min(limit, sizeA - mine.slots[std::size_t(a)].start);
            if (--a < 0 || --b < 0)
                break;
        }
        if (d >= limit)
            return limit;
        const qsizetype i = sizeA - 1 - d;
        const qsizetype j = sizeB - 1 - d;
        a = chunkOf(i);
        b = other.chunkOf(j);
        const qsizetype startA = chunkStart(a);
        const qsizetype startB = other.chunkStart(b);
        // Up to the front of the nearer chunk: from index 70 in a chunk starting at 64, 7 elements
        // are left.
        const qsizetype stop = std::min({d + (i - startA + 1), d + (j - startB + 1), limit});
        const T* x = mine.slots[std::size_t(a)].data + (i - startA);
        const T* y = theirs.slots[std::size_t(b)].data + (j - startB);
        while (d < stop && sameStorage(*x, *y)) {
            ++d;
            --x;
            --y;
        }
        if (d < stop)
            return d;
    }
    return limit;
}

template<typename T> bool ChunkedList<T>::equals(const ChunkedList& b) const
{
    const qsizetype n = size();
    if (n != b.size())
        return false;
    const qsizetype prefix = sharedPrefix(b);
    if (prefix == n)
        return true;
    // The limit keeps the suffix from overlapping the prefix. With 100 items and only item 70
    // replaced, a prefix of 70 and a suffix of 29 leave one pair to compare by value. Different
    // storage does not mean unequal, so that comparison decides.
    const qsizetype suffix = sharedSuffix(b, n - prefix);
    return std::equal(begin() + prefix, begin() + (n - suffix), b.begin() + prefix);
}
