#include "model/ScreenplayElementList.h"

#include <algorithm>

namespace {

// A chunk left smaller than this by an edit takes in a neighbour, so that a list edited for long keeps
// its chunks near full and its copies cheap.
constexpr qsizetype smallChunk = ScreenplayElementList::chunkCapacity / 4;

} // namespace

ScreenplayElementList::ScreenplayElementList(std::initializer_list<ScreenplayElement> elements)
{
    for (const ScreenplayElement& element : elements)
        append(element);
}

ScreenplayElementList::ScreenplayElementList(const QList<ScreenplayElement>& elements)
{
    append(elements);
}

QList<ScreenplayElement> ScreenplayElementList::toList() const
{
    QList<ScreenplayElement> list;
    list.reserve(size());
    for (qsizetype c = 0; c < chunkCount(); ++c) {
        for (const ScreenplayElement& element : chunkElements(c))
            list.append(element);
    }
    return list;
}

qsizetype ScreenplayElementList::chunkOf(qsizetype index) const
{
    const std::vector<Spine::Slot>& slots = m_spine->slots;
    const qsizetype count = qsizetype(slots.size());
    const qsizetype hint = m_hint.load(std::memory_order_relaxed);
    for (qsizetype c = hint; c < count && c <= hint + 1; ++c) {
        if (index < slots[std::size_t(c)].end && index >= slots[std::size_t(c)].start) {
            if (c != hint)
                m_hint.store(c, std::memory_order_relaxed);
            return c;
        }
    }
    const qsizetype found = std::upper_bound(slots.begin(), slots.end(), index,
                                             [](qsizetype i, const Spine::Slot& slot) { return i < slot.end; })
        - slots.begin();
    m_hint.store(found, std::memory_order_relaxed);
    return found;
}

ScreenplayElement& ScreenplayElementList::operator[](qsizetype i)
{
    Q_ASSERT_X(i >= 0 && i < size(), "ScreenplayElementList::operator[]", "index out of range");
    const qsizetype c = chunkOf(i);
    return chunkElements(c)[std::size_t(i - chunkStart(c))];
}

void ScreenplayElementList::detachSpine()
{
    if (!m_spine)
        m_spine = new Spine;
    else
        m_spine.detach();
}

std::vector<ScreenplayElement>& ScreenplayElementList::chunkElements(qsizetype c)
{
    detachSpine();
    ChunkPointer& chunk = m_spine->chunks[c];
    if (chunk->ref.loadRelaxed() != 1) {
        chunk.detach();
        m_spine->slots[std::size_t(c)].data = chunk->elements.data();
    }
    return chunk->elements;
}

ScreenplayElementList::iterator ScreenplayElementList::begin()
{
    return iterator(this, 0);
}

void ScreenplayElementList::recountEnds(qsizetype fromChunk)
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
    if (spine.chunks.empty())
        m_spine.reset();
}

template <typename Range>
void ScreenplayElementList::replaceStretch(qsizetype position, qsizetype count, const Range& with,
                                           qsizetype withCount)
{
    Q_ASSERT(position >= 0 && count >= 0 && position + count <= size());
    if (count == 0 && withCount == 0)
        return;
    detachSpine();
    std::vector<ChunkPointer>& chunks = m_spine->chunks;
    if (chunks.empty()) {
        chunks.push_back(ChunkPointer(new Chunk));
        recountEnds(0);
    }
    // The chunks holding the stretch; an insertion at a chunk's end goes into that chunk.
    const qsizetype total = size();
    qsizetype first = position == total ? chunkCount() - 1 : chunkOf(position);
    if (count == 0 && first > 0 && position == chunkStart(first))
        --first; // between two chunks: the earlier one takes it, so that appending fills the last chunk
    qsizetype last = count == 0 ? first : chunkOf(position + count - 1);
    const qsizetype kept = qsizetype(chunks[first]->elements.size()) - count + withCount;

    if (first == last && kept <= chunkCapacity && (kept >= smallChunk || chunks.size() == 1) && kept > 0) {
        // Within one chunk: edited in place.
        chunks[first].detach();
        std::vector<ScreenplayElement>& elements = chunks[first]->elements;
        const auto at = elements.begin() + (position - chunkStart(first));
        const qsizetype common = std::min(count, withCount);
        auto source = with.begin();
        for (qsizetype i = 0; i < common; ++i, ++source)
            at[i] = *source;
        if (count > withCount) {
            elements.erase(at + common, at + count);
        } else if (withCount > count) {
            std::vector<ScreenplayElement> added;
            added.reserve(std::size_t(withCount - common));
            for (qsizetype i = common; i < withCount; ++i, ++source)
                added.push_back(*source);
            elements.insert(at + common, added.begin(), added.end());
        }
        recountEnds(first);
        return;
    }

    // Otherwise the chunks the stretch touches are gathered with the new elements and cut again into
    // chunks of even size; a small result takes in a neighbour first.
    std::vector<ScreenplayElement> gathered;
    gathered.reserve(std::size_t(kept + chunkCapacity * (last - first + 1)));
    // The elements of the touched chunks with global indexes in [from, to).
    auto copyRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype c = first; c <= last; ++c) {
            const std::vector<ScreenplayElement>& elements = chunks[c]->elements;
            const qsizetype start = chunkStart(c);
            const qsizetype a = std::clamp<qsizetype>(from - start, 0, qsizetype(elements.size()));
            const qsizetype b = std::clamp<qsizetype>(to - start, 0, qsizetype(elements.size()));
            gathered.insert(gathered.end(), elements.begin() + a, elements.begin() + b);
        }
    };
    copyRange(chunkStart(first), position);
    auto source = with.begin();
    for (qsizetype i = 0; i < withCount; ++i, ++source)
        gathered.push_back(*source);
    copyRange(position + count, m_spine->slots[last].end);
    while (qsizetype(gathered.size()) < smallChunk && (first > 0 || last + 1 < chunkCount())) {
        if (last + 1 < chunkCount()) {
            const std::vector<ScreenplayElement>& next = chunks[++last]->elements;
            gathered.insert(gathered.end(), next.begin(), next.end());
        } else {
            const std::vector<ScreenplayElement>& previous = chunks[--first]->elements;
            gathered.insert(gathered.begin(), previous.begin(), previous.end());
        }
    }

    const qsizetype n = qsizetype(gathered.size());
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

void ScreenplayElementList::replace(qsizetype position, qsizetype count, const ScreenplayElementList& with)
{
    if (&with == this) {
        const ScreenplayElementList copy = with;
        replaceStretch(position, count, copy, copy.size());
        return;
    }
    replaceStretch(position, count, with, with.size());
}

void ScreenplayElementList::replace(qsizetype position, qsizetype count, const QList<ScreenplayElement>& with)
{
    replaceStretch(position, count, with, with.size());
}

void ScreenplayElementList::replace(qsizetype i, const ScreenplayElement& element)
{
    Q_ASSERT(i >= 0 && i < size());
    const ScreenplayElement copy = element; // it may be an element of this list
    (*this)[i] = copy;
}

void ScreenplayElementList::insert(qsizetype i, const ScreenplayElement& element)
{
    insert(i, 1, element);
}

void ScreenplayElementList::insert(qsizetype i, qsizetype n, const ScreenplayElement& element)
{
    if (n <= 0)
        return;
    const QList<ScreenplayElement> added(n, element);
    replaceStretch(i, 0, added, n);
}

ScreenplayElementList::iterator ScreenplayElementList::insert(const_iterator before, const ScreenplayElement& element)
{
    const qsizetype i = before.index();
    insert(i, element);
    return iterator(this, i);
}

void ScreenplayElementList::append(const ScreenplayElement& element)
{
    const qsizetype n = chunkCount();
    if (n > 0 && qsizetype(m_spine->chunks[n - 1]->elements.size()) < chunkCapacity) {
        const ScreenplayElement copy = element; // it may be an element of this list
        chunkElements(n - 1).push_back(copy);
        m_spine->slots[std::size_t(n - 1)].data = m_spine->chunks[n - 1]->elements.data();
        ++m_spine->slots[std::size_t(n - 1)].end;
        return;
    }
    const ScreenplayElement copy = element;
    detachSpine();
    ChunkPointer chunk(new Chunk);
    chunk->elements.reserve(chunkCapacity);
    chunk->elements.push_back(copy);
    m_spine->chunks.push_back(std::move(chunk));
    recountEnds(n);
}

void ScreenplayElementList::append(const ScreenplayElementList& elements)
{
    if (elements.isEmpty())
        return;
    if (isEmpty()) {
        *this = elements;
        return;
    }
    const ScreenplayElementList added = elements; // it may be this list
    for (const ScreenplayElement& element : added)
        append(element);
}

void ScreenplayElementList::append(const QList<ScreenplayElement>& elements)
{
    for (const ScreenplayElement& element : elements)
        append(element);
}

void ScreenplayElementList::remove(qsizetype i, qsizetype n)
{
    if (n <= 0)
        return;
    replaceStretch(i, n, QList<ScreenplayElement>(), 0);
}

ScreenplayElement ScreenplayElementList::takeAt(qsizetype i)
{
    ScreenplayElement taken = at(i);
    removeAt(i);
    return taken;
}

ScreenplayElementList::iterator ScreenplayElementList::erase(const_iterator first, const_iterator last)
{
    const qsizetype from = first.index();
    remove(from, last.index() - from);
    return iterator(this, from);
}

void ScreenplayElementList::resize(qsizetype n)
{
    if (n < size())
        remove(n, size() - n);
    while (size() < n)
        append(ScreenplayElement());
}

ScreenplayElementList ScreenplayElementList::mid(qsizetype position, qsizetype length) const
{
    const qsizetype total = size();
    position = std::clamp<qsizetype>(position, 0, total);
    const qsizetype end = length < 0 ? total : std::min(total, position + length);
    if (position == 0 && end == total)
        return *this;
    ScreenplayElementList part;
    for (auto it = begin() + position, stop = begin() + end; it != stop; ++it)
        part.append(*it);
    return part;
}

qsizetype ScreenplayElementList::indexOf(const ScreenplayElement& element, qsizetype from) const
{
    if (from < 0)
        from = std::max<qsizetype>(0, from + size());
    for (auto it = begin() + from, stop = end(); it != stop; ++it)
        if (*it == element)
            return it.index();
    return -1;
}

qsizetype ScreenplayElementList::sharedPrefixFrom(const ScreenplayElementList& other, qsizetype from) const
{
    const qsizetype common = std::min(size(), other.size());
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
        const ScreenplayElement* x = mine.slots[std::size_t(a)].data + (i - startA);
        const ScreenplayElement* y = theirs.slots[std::size_t(b)].data + (i - startB);
        while (i < stop && x->sharesStorageWith(*y)) {
            ++i;
            ++x;
            ++y;
        }
        if (i < stop)
            return i;
    }
    return common;
}

qsizetype ScreenplayElementList::sharedSuffixFrom(const ScreenplayElementList& other, qsizetype from,
                                                  qsizetype limit) const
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
        const qsizetype stop = std::min({d + (i - startA + 1), d + (j - startB + 1), limit});
        const ScreenplayElement* x = mine.slots[std::size_t(a)].data + (i - startA);
        const ScreenplayElement* y = theirs.slots[std::size_t(b)].data + (j - startB);
        while (d < stop && x->sharesStorageWith(*y)) {
            ++d;
            --x;
            --y;
        }
        if (d < stop)
            return d;
    }
    return limit;
}

bool operator==(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const qsizetype prefix = a.sharedPrefix(b);
    if (prefix == n)
        return true;
    const qsizetype suffix = a.sharedSuffix(b, n - prefix);
    return std::equal(a.begin() + prefix, a.begin() + (n - suffix), b.begin() + prefix);
}

bool operator==(const ScreenplayElementList& a, const QList<ScreenplayElement>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
