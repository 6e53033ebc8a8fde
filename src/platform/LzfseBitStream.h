#pragma once

// The bit streams of LZFSE blocks. The encoder writes bits from the low end of each byte upwards
// and bytes forwards; the decoder reads the same stream from its last bit backwards, so the value
// written last comes out first.

#include "platform/LzfseFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lzfse::detail {

class BackwardBitReader {
public:
    // finalBits is minus the number of zero padding bits at the top of the last byte, in [-8, 0].
    // Fails when those padding bits are not zero.
    bool init(const uint8_t* begin, size_t size, int finalBits)
    {
        m_begin = begin;
        m_pos = begin + size;
        m_accum = 0;
        m_count = 0;
        m_failed = false;
        if (finalBits < -8 || finalBits > 0)
            return false;
        if (size == 0)
            return finalBits == 0;
        const unsigned last = *--m_pos;
        m_count = 8 + finalBits;
        m_accum = last;
        return (last >> m_count) == 0;
    }

    // The next n (at most 32) bits; past the start of the stream it returns 0 and marks the
    // reader failed, which callers check once per group of symbols.
    uint32_t pull(int n)
    {
        if (m_count < n) [[unlikely]] {
            refill();
            if (m_count < n) {
                m_failed = true;
                return 0;
            }
        }
        m_count -= n;
        return uint32_t((m_accum >> m_count) & ((uint64_t(1) << n) - 1));
    }

    bool failed() const { return m_failed; }

private:
    [[gnu::noinline]] void refill()
    {
        int room = (63 - m_count) >> 3;
        if (room <= 0)
            return;
        if (m_pos - m_begin >= 8) {
            const uint64_t word = load64(m_pos - 8);
            m_accum = (m_accum << (8 * room)) | (word >> (64 - 8 * room));
            m_pos -= room;
            m_count += 8 * room;
            return;
        }
        for (; room > 0 && m_pos > m_begin; --room) {
            m_accum = (m_accum << 8) | *--m_pos;
            m_count += 8;
        }
    }

    const uint8_t* m_begin = nullptr;
    const uint8_t* m_pos = nullptr; // bytes before it are still to be read
    uint64_t m_accum = 0;           // the low m_count bits are unread
    int m_count = 0;
    bool m_failed = false;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out)
        : m_out(out)
    {}

    // n is at most 32.
    void push(uint32_t bits, int n)
    {
        if (m_count + n > 63)
            flush();
        m_accum |= uint64_t(bits) << m_count;
        m_count += n;
    }

    // Writes the whole bytes gathered so far.
    void flush()
    {
        for (; m_count >= 8; m_count -= 8) {
            m_out.push_back(uint8_t(m_accum));
            m_accum >>= 8;
        }
    }

    // Writes the rest, zero-padded to a byte, and returns the stream's final bit count for the
    // block header: minus the number of padding bits, in [-7, 0].
    int finish()
    {
        flush();
        if (m_count == 0)
            return 0;
        m_out.push_back(uint8_t(m_accum));
        const int finalBits = m_count - 8;
        m_accum = 0;
        m_count = 0;
        return finalBits;
    }

private:
    std::vector<uint8_t>& m_out;
    uint64_t m_accum = 0;
    int m_count = 0;
};

} // namespace Lzfse::detail
