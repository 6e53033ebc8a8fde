#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lzfse::detail {

// The decoder's growing output. Capacity follows the bytes actually written (doubling), so a header
// that claims a huge size costs nothing until its data really produces the bytes. Callers check
// every length against the current block's remaining size, which was checked against the limit.
class DecodeOutput {
public:
    // Bytes kept spare past the end, so short copies can move whole 16-byte chunks.
    static constexpr size_t Slack = 32;

    explicit DecodeOutput(qsizetype limit)
        : m_limit(size_t(std::max<qsizetype>(limit, 0)))
    {}

    size_t size() const { return m_size; }

    // Whether n more bytes stay within the caller's limit.
    bool fits(uint64_t n) const { return n <= m_limit - m_size; }

    // A hint: room for n more bytes now, as far as the input can plausibly justify them.
    void reserve(size_t n) { ensure(n); }

    void append(const uint8_t* data, size_t n)
    {
        if (n == 0)
            return;
        ensure(n);
        std::memcpy(m_data + m_size, data, n);
        m_size += n;
    }

    // Like append, for a source that stays readable 16 bytes past n.
    void appendPadded(const uint8_t* data, size_t n)
    {
        ensure(n);
        uint8_t* dst = m_data + m_size;
        m_size += n;
        for (size_t i = 0; i < n; i += 16)
            std::memcpy(dst + i, data + i, 16);
    }

    // Copies `length` bytes from `distance` bytes back. False, with nothing written, when the
    // distance is 0 or reaches before the start (checked even for an empty match, as the standard
    // decoder does). Overlapping matches repeat their pattern, as byte-by-byte copies do.
    bool copyMatch(size_t distance, size_t length)
    {
        if (distance == 0 || distance > m_size)
            return false;
        if (length == 0)
            return true;
        ensure(length);
        uint8_t* dst = m_data + m_size;
        const uint8_t* src = dst - distance;
        m_size += length;
        if (distance >= 16) {
            // Each chunk's source lies wholly before it, in bytes already written.
            for (size_t i = 0; i < length; i += 16)
                std::memcpy(dst + i, src + i, 16);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            // Chunks end before their own source starts being written; the source window grows by
            // whole periods, so chunks double in size.
            while (length > 0) {
                const size_t chunk = std::min(length, size_t(dst - src));
                std::memcpy(dst, src, chunk);
                dst += chunk;
                length -= chunk;
            }
        }
        return true;
    }

    QByteArray take()
    {
        m_buffer.truncate(qsizetype(m_size));
        m_buffer.squeeze();
        m_data = nullptr;
        m_size = 0;
        return std::move(m_buffer);
    }

private:
    void ensure(size_t n)
    {
        const size_t needed = m_size + n + Slack;
        if (needed <= size_t(m_buffer.size())) [[likely]]
            return;
        size_t capacity = std::max({needed, size_t(m_buffer.size()) * 2, size_t(4096)});
        capacity = std::min(capacity, std::max(needed, m_limit + Slack));
        m_buffer.resize(qsizetype(capacity));
        m_data = reinterpret_cast<uint8_t*>(m_buffer.data());
    }

    QByteArray m_buffer; // its size is the capacity; m_size bytes of it are written
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_limit;
};

} // namespace Lzfse::detail
