#pragma once

#include "model/ScreenplayElement.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>

#include <atomic>
#include <initializer_list>
#include <iterator>
#include <vector>

// A script's elements in order, kept in shared chunks of up to `chunkCapacity` elements. A copy shares
// the chunks, and a change copies only the chunks it touches: an edit of one element in a long script
// costs a chunk and the list of chunk handles, not a handle per element, and so does letting the old
// version go. Two versions of the list tell where they part by comparing chunks before elements.
// Reading is as a QList's: index access, and const iteration a pointer step at a time within a chunk.
class ScreenplayElementList {
    struct Chunk : QSharedData {
        std::vector<ScreenplayElement> elements;
    };
    using ChunkPointer = QExplicitlySharedDataPointer<Chunk>;
    // The chunks and where each ends; itself shared, so that a copy of the list is one handle.
    struct Spine : QSharedData {
        std::vector<ChunkPointer> chunks;
        // Where each chunk stands: the index of its first element, one past its last, and its first
        // element's address.
        struct Slot {
            qsizetype start = 0;
            qsizetype end = 0;
            const ScreenplayElement* data = nullptr;
        };
        std::vector<Slot> slots;
    };

public:
    static constexpr qsizetype chunkCapacity = 64;

    using value_type = ScreenplayElement;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = ScreenplayElement&;
    using const_reference = const ScreenplayElement&;
    using pointer = ScreenplayElement*;
    using const_pointer = const ScreenplayElement*;

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ScreenplayElement;
        using difference_type = qsizetype;
        using pointer = std::conditional_t<Const, const ScreenplayElement*, ScreenplayElement*>;
        using reference = std::conditional_t<Const, const ScreenplayElement&, ScreenplayElement&>;
        using List = std::conditional_t<Const, const ScreenplayElementList, ScreenplayElementList>;

        Iterator() = default;
        Iterator(List* list, qsizetype index)
            : m_list(list)
            , m_index(index)
        {
            settle();
        }
        // A mutable iterator reads as a const one.
        operator Iterator<true>() const
            requires(!Const)
        {
            return Iterator<true>(m_list, m_index);
        }

        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        reference operator[](qsizetype n) const { return *(*this + n); }

        Iterator& operator++()
        {
            ++m_index;
            if (++m_at == m_chunkEnd)
                settle();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator was = *this;
            ++*this;
            return was;
        }
        Iterator& operator--()
        {
            --m_index;
            if (m_at == m_chunkBegin)
                settle();
            else
                --m_at;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator was = *this;
            --*this;
            return was;
        }
        Iterator& operator+=(qsizetype n)
        {
            m_index += n;
            settle();
            return *this;
        }
        Iterator& operator-=(qsizetype n) { return *this += -n; }
        friend Iterator operator+(Iterator it, qsizetype n) { return it += n; }
        friend Iterator operator+(qsizetype n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const Iterator& a, const Iterator& b) { return a.m_index - b.m_index; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

        qsizetype index() const { return m_index; }

    private:
        // Points at the element of the index, within its chunk; past the end points nowhere.
        void settle()
        {
            if (!m_list || m_index < 0 || m_index >= m_list->size()) {
                m_at = m_chunkBegin = m_chunkEnd = nullptr;
                return;
            }
            const qsizetype c = m_list->chunkOf(m_index);
            auto& elements = m_list->chunkElements(c);
            const qsizetype start = m_list->chunkStart(c);
            m_chunkBegin = elements.data();
            m_chunkEnd = m_chunkBegin + elements.size();
            m_at = m_chunkBegin + (m_index - start);
        }

        List* m_list = nullptr;
        qsizetype m_index = 0;
        pointer m_at = nullptr;
        pointer m_chunkBegin = nullptr;
        pointer m_chunkEnd = nullptr;
    };
    using const_iterator = Iterator<true>;
    using iterator = Iterator<false>;
    using ConstIterator = const_iterator;

    ScreenplayElementList() = default;
    ScreenplayElementList(const ScreenplayElementList& other)
        : m_spine(other.m_spine)
    {
    }
    ScreenplayElementList(ScreenplayElementList&& other) noexcept
        : m_spine(std::move(other.m_spine))
    {
    }
    ScreenplayElementList& operator=(const ScreenplayElementList& other)
    {
        m_spine = other.m_spine;
        m_hint.store(0, std::memory_order_relaxed);
        return *this;
    }
    ScreenplayElementList& operator=(ScreenplayElementList&& other) noexcept
    {
        m_spine = std::move(other.m_spine);
        m_hint.store(0, std::memory_order_relaxed);
        return *this;
    }
    ScreenplayElementList(std::initializer_list<ScreenplayElement> elements);
    // From and to a plain list: each element is a handle, so both cost one handle per element.
    ScreenplayElementList(const QList<ScreenplayElement>& elements);
    template <typename InputIterator>
    ScreenplayElementList(InputIterator first, InputIterator last)
    {
        for (; first != last; ++first)
            append(*first);
    }
    QList<ScreenplayElement> toList() const;
    operator QList<ScreenplayElement>() const { return toList(); }

    qsizetype size() const { return m_spine ? m_spine->slots.back().end : 0; }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    const ScreenplayElement& at(qsizetype i) const
    {
        Q_ASSERT_X(i >= 0 && i < size(), "ScreenplayElementList::at", "index out of range");
        const std::vector<Spine::Slot>& slots = m_spine->slots;
        const std::size_t c = std::size_t(m_hint.load(std::memory_order_relaxed));
        if (c < slots.size() && i >= slots[c].start && i < slots[c].end)
            return slots[c].data[i - slots[c].start];
        const Spine::Slot& slot = slots[std::size_t(chunkOf(i))];
        return slot.data[i - slot.start];
    }
    const ScreenplayElement& operator[](qsizetype i) const { return at(i); }
    // Writable access copies the element's chunk first when it is shared.
    ScreenplayElement& operator[](qsizetype i);
    ScreenplayElement value(qsizetype i, const ScreenplayElement& fallback = {}) const
    {
        return i >= 0 && i < size() ? at(i) : fallback;
    }
    const ScreenplayElement& first() const { return at(0); }
    const ScreenplayElement& last() const { return at(size() - 1); }
    const ScreenplayElement& constFirst() const { return first(); }
    const ScreenplayElement& constLast() const { return last(); }
    const ScreenplayElement& front() const { return first(); }
    const ScreenplayElement& back() const { return last(); }
    ScreenplayElement& first() { return (*this)[0]; }
    ScreenplayElement& last() { return (*this)[size() - 1]; }
    ScreenplayElement& front() { return first(); }
    ScreenplayElement& back() { return last(); }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    // Writable iteration makes every chunk the list's own first.
    iterator begin();
    iterator end() { return iterator(this, size()); }

    // Puts `with` in place of the `count` elements from `position`. Only the chunks holding that stretch
    // are copied (and those beside them, when the stretch leaves them small).
    void replace(qsizetype position, qsizetype count, const ScreenplayElementList& with);
    void replace(qsizetype position, qsizetype count, const QList<ScreenplayElement>& with);
    void replace(qsizetype i, const ScreenplayElement& element);
    void insert(qsizetype i, const ScreenplayElement& element);
    void insert(qsizetype i, qsizetype n, const ScreenplayElement& element);
    iterator insert(const_iterator before, const ScreenplayElement& element);
    void append(const ScreenplayElement& element);
    void append(const ScreenplayElementList& elements);
    void append(const QList<ScreenplayElement>& elements);
    void push_back(const ScreenplayElement& element) { append(element); }
    void prepend(const ScreenplayElement& element) { insert(0, element); }
    void push_front(const ScreenplayElement& element) { prepend(element); }
    template <typename... Args>
    ScreenplayElement& emplaceBack(Args&&... args)
    {
        append(ScreenplayElement(std::forward<Args>(args)...));
        return last();
    }
    template <typename... Args>
    ScreenplayElement& emplace_back(Args&&... args)
    {
        return emplaceBack(std::forward<Args>(args)...);
    }
    void remove(qsizetype i, qsizetype n = 1);
    void removeAt(qsizetype i) { remove(i, 1); }
    void removeFirst() { remove(0, 1); }
    void removeLast() { remove(size() - 1, 1); }
    void pop_back() { removeLast(); }
    void pop_front() { removeFirst(); }
    ScreenplayElement takeAt(qsizetype i);
    ScreenplayElement takeFirst() { return takeAt(0); }
    ScreenplayElement takeLast() { return takeAt(size() - 1); }
    iterator erase(const_iterator first, const_iterator last);
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    template <typename Predicate>
    qsizetype removeIf(Predicate predicate)
    {
        ScreenplayElementList kept;
        for (const ScreenplayElement& element : std::as_const(*this))
            if (!predicate(element))
                kept.append(element);
        const qsizetype removed = size() - kept.size();
        if (removed > 0)
            *this = std::move(kept);
        return removed;
    }
    void clear() { m_spine.reset(); }
    void reserve(qsizetype) {}
    void squeeze() {}
    void resize(qsizetype n);

    ScreenplayElementList mid(qsizetype position, qsizetype length = -1) const;
    ScreenplayElementList sliced(qsizetype position) const { return mid(position); }
    ScreenplayElementList sliced(qsizetype position, qsizetype n) const { return mid(position, n); }
    ScreenplayElementList first(qsizetype n) const { return mid(0, n); }
    ScreenplayElementList last(qsizetype n) const { return mid(size() - n, n); }

    qsizetype indexOf(const ScreenplayElement& element, qsizetype from = 0) const;
    bool contains(const ScreenplayElement& element) const { return indexOf(element) >= 0; }

    ScreenplayElementList& operator+=(const ScreenplayElement& element)
    {
        append(element);
        return *this;
    }
    ScreenplayElementList& operator+=(const ScreenplayElementList& elements)
    {
        append(elements);
        return *this;
    }
    ScreenplayElementList& operator<<(const ScreenplayElement& element) { return *this += element; }
    ScreenplayElementList& operator<<(const ScreenplayElementList& elements) { return *this += elements; }
    friend ScreenplayElementList operator+(ScreenplayElementList a, const ScreenplayElementList& b)
    {
        a.append(b);
        return a;
    }

    // Whether the two are one version of the list (and so equal without a look at any element).
    bool sharesStorageWith(const ScreenplayElementList& other) const { return m_spine == other.m_spine; }
    // How many elements from the front, and from the back (at most `limit`), the two lists share the
    // storage of: whole shared chunks are passed over at once.
    qsizetype sharedPrefix(const ScreenplayElementList& other) const { return sharedPrefixFrom(other, 0); }
    qsizetype sharedSuffix(const ScreenplayElementList& other, qsizetype limit) const
    {
        return sharedSuffixFrom(other, 0, limit);
    }
    // The same, going on from `from` elements in (a caller that found a pair equal in storage of their
    // own looks on past it).
    qsizetype sharedPrefixFrom(const ScreenplayElementList& other, qsizetype from) const;
    qsizetype sharedSuffixFrom(const ScreenplayElementList& other, qsizetype from, qsizetype limit) const;

    // Element by element equality, as a QList's; shared chunks are equal at once.
    friend bool operator==(const ScreenplayElementList& a, const ScreenplayElementList& b);
    friend bool operator==(const ScreenplayElementList& a, const QList<ScreenplayElement>& b);
    friend bool operator==(const QList<ScreenplayElement>& a, const ScreenplayElementList& b) { return b == a; }

private:
    qsizetype chunkCount() const { return m_spine ? qsizetype(m_spine->chunks.size()) : 0; }
    qsizetype chunkOf(qsizetype index) const;
    qsizetype chunkStart(qsizetype c) const { return m_spine->slots[std::size_t(c)].start; }
    const std::vector<ScreenplayElement>& chunkElements(qsizetype c) const { return m_spine->chunks[c]->elements; }
    std::vector<ScreenplayElement>& chunkElements(qsizetype c);
    void detachSpine();
    void recountEnds(qsizetype fromChunk);
    template <typename Range>
    void replaceStretch(qsizetype position, qsizetype count, const Range& with, qsizetype withCount);

    QExplicitlySharedDataPointer<Spine> m_spine; // none for an empty list
    // The chunk the last index fell in: a walk by index finds the next element there or in the next
    // chunk without a search. Only a hint (atomic, so that threads reading one list may share it).
    mutable std::atomic<qsizetype> m_hint = 0;
};
