#pragma once

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <vector>

// A list kept in shared chunks of up to `chunkCapacity` items. A copy shares the chunks, and a change
// copies only the chunks it touches: an edit of one item in a long list costs a chunk and the list of
// chunk handles, not a handle per item, and so does letting the old version go. Two versions of the list
// tell where they part by comparing chunks before items (and, where T can tell it, items that share
// their storage). Reading is as a QList's: index access, and const iteration a pointer step at a time
// within a chunk. The members not written here are in ChunkedListImpl.h, instantiated once for each
// kind of item by the file that owns it.
template<typename T> class ChunkedList {
    struct Chunk : QSharedData {
        std::vector<T> elements;
    };
    using ChunkPointer = QExplicitlySharedDataPointer<Chunk>;
    // Where a chunk stands: the index of its first element, one past its last, and its first element's
    // address.
    struct Slot {
        qsizetype start = 0;
        qsizetype end = 0;
        const T* data = nullptr;
    };
    // The chunks and where each ends; itself shared, so that a copy of the list is one handle.
    struct Spine : QSharedData {
        std::vector<ChunkPointer> chunks;
        std::vector<Slot> slots;
    };

public:
    static constexpr qsizetype chunkCapacity = 64;

    using value_type = T;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;

    template<bool Const> class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using List = std::conditional_t<Const, const ChunkedList, ChunkedList>;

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

    ChunkedList() = default;
    ChunkedList(const ChunkedList& other)
        : m_spine(other.m_spine)
    {}
    ChunkedList(ChunkedList&& other) noexcept
        : m_spine(std::move(other.m_spine))
    {}
    ChunkedList& operator=(const ChunkedList& other)
    {
        m_spine = other.m_spine;
        m_hint.store(0, std::memory_order_relaxed);
        return *this;
    }
    ChunkedList& operator=(ChunkedList&& other) noexcept
    {
        m_spine = std::move(other.m_spine);
        m_hint.store(0, std::memory_order_relaxed);
        return *this;
    }
    ChunkedList(std::initializer_list<T> elements);
    // From and to a plain list: each element is a handle, so both cost one handle per element.
    ChunkedList(const QList<T>& elements);
    template<typename InputIterator> ChunkedList(InputIterator first, InputIterator last)
    {
        for (; first != last; ++first)
            append(*first);
    }
    QList<T> toList() const;
    operator QList<T>() const { return toList(); }

    qsizetype size() const { return m_spine ? m_spine->slots.back().end : 0; }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    const T& at(qsizetype i) const
    {
        Q_ASSERT_X(i >= 0 && i < size(), "ChunkedList::at", "index out of range");
        const std::vector<Slot>& slots = m_spine->slots;
        const std::size_t c = std::size_t(m_hint.load(std::memory_order_relaxed));
        if (c < slots.size() && i >= slots[c].start && i < slots[c].end)
            return slots[c].data[i - slots[c].start];
        const Slot& slot = slots[std::size_t(chunkOf(i))];
        return slot.data[i - slot.start];
    }
    const T& operator[](qsizetype i) const { return at(i); }
    // Writable access copies the element's chunk first when it is shared.
    T& operator[](qsizetype i);
    T value(qsizetype i, const T& fallback = {}) const { return i >= 0 && i < size() ? at(i) : fallback; }
    const T& first() const { return at(0); }
    const T& last() const { return at(size() - 1); }
    const T& constFirst() const { return first(); }
    const T& constLast() const { return last(); }
    const T& front() const { return first(); }
    const T& back() const { return last(); }
    T& first() { return (*this)[0]; }
    T& last() { return (*this)[size() - 1]; }
    T& front() { return first(); }
    T& back() { return last(); }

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
    void replace(qsizetype position, qsizetype count, const ChunkedList& with);
    void replace(qsizetype position, qsizetype count, const QList<T>& with);
    void replace(qsizetype i, const T& element);
    void insert(qsizetype i, const T& element);
    void insert(qsizetype i, qsizetype n, const T& element);
    iterator insert(const_iterator before, const T& element);
    void append(const T& element);
    void append(const ChunkedList& elements);
    void append(const QList<T>& elements);
    void push_back(const T& element) { append(element); }
    void prepend(const T& element) { insert(0, element); }
    void push_front(const T& element) { prepend(element); }
    template<typename... Args> T& emplaceBack(Args&&... args)
    {
        append(T(std::forward<Args>(args)...));
        return last();
    }
    template<typename... Args> T& emplace_back(Args&&... args) { return emplaceBack(std::forward<Args>(args)...); }
    void remove(qsizetype i, qsizetype n = 1);
    void removeAt(qsizetype i) { remove(i, 1); }
    void removeFirst() { remove(0, 1); }
    void removeLast() { remove(size() - 1, 1); }
    void pop_back() { removeLast(); }
    void pop_front() { removeFirst(); }
    T takeAt(qsizetype i);
    T takeFirst() { return takeAt(0); }
    T takeLast() { return takeAt(size() - 1); }
    iterator erase(const_iterator first, const_iterator last);
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    template<typename Predicate> qsizetype removeIf(Predicate predicate)
    {
        ChunkedList kept;
        for (const T& element : std::as_const(*this))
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

    ChunkedList mid(qsizetype position, qsizetype length = -1) const;
    ChunkedList sliced(qsizetype position) const { return mid(position); }
    ChunkedList sliced(qsizetype position, qsizetype n) const { return mid(position, n); }
    ChunkedList first(qsizetype n) const { return mid(0, n); }
    ChunkedList last(qsizetype n) const { return mid(size() - n, n); }

    qsizetype indexOf(const T& element, qsizetype from = 0) const;
    bool contains(const T& element) const { return indexOf(element) >= 0; }

    ChunkedList& operator+=(const T& element)
    {
        append(element);
        return *this;
    }
    ChunkedList& operator+=(const ChunkedList& elements)
    {
        append(elements);
        return *this;
    }
    ChunkedList& operator<<(const T& element) { return *this += element; }
    ChunkedList& operator<<(const ChunkedList& elements) { return *this += elements; }
    friend ChunkedList operator+(ChunkedList a, const ChunkedList& b)
    {
        a.append(b);
        return a;
    }

    // Whether the two are one version of the list (and so equal without a look at any element).
    bool sharesStorageWith(const ChunkedList& other) const { return m_spine == other.m_spine; }
    // How many elements from the front, and from the back (at most `limit`), the two lists share the
    // storage of: whole shared chunks are passed over at once.
    qsizetype sharedPrefix(const ChunkedList& other) const { return sharedPrefixFrom(other, 0); }
    qsizetype sharedSuffix(const ChunkedList& other, qsizetype limit) const
    {
        return sharedSuffixFrom(other, 0, limit);
    }
    // The same, going on from `from` elements in (a caller that found a pair equal in storage of their
    // own looks on past it).
    qsizetype sharedPrefixFrom(const ChunkedList& other, qsizetype from) const;
    qsizetype sharedSuffixFrom(const ChunkedList& other, qsizetype from, qsizetype limit) const;

    // Element by element equality, as a QList's; shared chunks are equal at once.
    friend bool operator==(const ChunkedList& a, const ChunkedList& b) { return a.equals(b); }
    friend bool operator==(const ChunkedList& a, const QList<T>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const QList<T>& a, const ChunkedList& b) { return b == a; }

private:
    // A chunk left smaller than this by an edit takes in a neighbour, so that a list edited for long keeps
    // its chunks near full and its copies cheap.
    static constexpr qsizetype smallChunk = chunkCapacity / 4;

    bool equals(const ChunkedList& other) const;
    // Two items known equal without a look at their contents.
    static bool sameStorage(const T& a, const T& b)
    {
        if constexpr (requires { a.sharesStorageWith(b); })
            return a.sharesStorageWith(b);
        else
            return &a == &b;
    }
    qsizetype chunkCount() const { return m_spine ? qsizetype(m_spine->chunks.size()) : 0; }
    qsizetype chunkOf(qsizetype index) const;
    qsizetype chunkStart(qsizetype c) const { return m_spine->slots[std::size_t(c)].start; }
    const std::vector<T>& chunkElements(qsizetype c) const { return m_spine->chunks[c]->elements; }
    std::vector<T>& chunkElements(qsizetype c);
    void detachSpine();
    void recountEnds(qsizetype fromChunk);
    template<typename Range>
    void replaceStretch(qsizetype position, qsizetype count, const Range& with, qsizetype withCount);

    QExplicitlySharedDataPointer<Spine> m_spine; // none for an empty list
    // The chunk the last index fell in: a walk by index finds the next element there or in the next
    // chunk without a search. Only a hint (atomic, so that threads reading one list may share it).
    mutable std::atomic<qsizetype> m_hint = 0;
};
