/*
 * Finds the longest earlier copy of the bytes at a position by walking hash chains. m_head holds
 * the newest inserted position for a hash, and m_prev links each position to the one before it, so
 * find() goes from near to far. insert() and find() share hashAt(), since a chain is only found
 * again if both hash a position alike.
 */
#include "platform/LzfseMatchFinder.h"

#include "platform/LzfseFormat.h"

#include <algorithm>
#include <bit>

namespace Lzfse::detail {

namespace {

constexpr int MaxHashBits = 17;
constexpr int MinHashBits = 10;
constexpr size_t MaxWindow = size_t(1) << 18; // just above the largest distance
constexpr int MaxChainSteps = 32;
constexpr size_t GoodEnoughLength = 128;

static_assert(MaxWindow > MaxDValue);

} // namespace

LzfseMatchFinder::LzfseMatchFinder(const uint8_t* data, size_t size)
    : m_data(data)
    , m_size(size)
{
    // Tables scale with small inputs, so compressing a short text stays cheap.
    const size_t window = std::min(MaxWindow, std::bit_ceil(std::max<size_t>(size, 1)));
    // bit_width of a power of two, less one, is its exponent: 5000 bytes give a window of 8192 and
    // 13 hash bits, while 100 bytes give a window of 128 but still 10 bits.
    const int hashBits = std::clamp(int(std::bit_width(window)) - 1, MinHashBits, MaxHashBits);
    m_hashShift = 32 - hashBits;
    m_windowMask = window - 1;
    m_head.assign(size_t(1) << hashBits, -1);
    m_prev.assign(window, -1);
}

uint32_t LzfseMatchFinder::hashAt(size_t pos) const
{
    if (pos + 8 > m_size) // the last few positions hash their 4 bytes alone
        return (load32(m_data + pos) * 2654435761u) >> m_hashShift;
    // The left shift drops two of the eight loaded bytes, and the right shift equals 64 -
    // hashBits, so the result always indexes m_head.
    return uint32_t(((load64(m_data + pos) << 16) * 0x9e3779b97f4a7c15u) >> (32 + m_hashShift));
}

void LzfseMatchFinder::insert(size_t pos)
{
    if (pos + MinLength > m_size)
        return;
    const uint32_t h = hashAt(pos);
    // The old head must be saved before the next line replaces it, or the rest of the chain is
    // lost.
    m_prev[pos & m_windowMask] = m_head[h];
    m_head[h] = int32_t(pos);
}

size_t LzfseMatchFinder::lengthAt(size_t pos, size_t distance) const
{
    if (distance == 0 || distance > pos || distance > MaxDValue)
        return 0;
    const uint8_t* a = m_data + pos;
    const uint8_t* b = a - distance;
    const size_t limit = m_size - pos;
    size_t length = 0;
    while (length + 8 <= limit) {
        const uint64_t diff = load64(a + length) ^ load64(b + length);
        // The lowest set bit lies in the first differing byte: a diff of 0x50000 has 16 trailing
        // zeros, so 2 more bytes match.
        if (diff != 0)
            return length + size_t(std::countr_zero(diff) / 8);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

Match LzfseMatchFinder::find(size_t pos) const
{
    Match best;
    if (pos + MinLength > m_size)
        return best;
    const size_t maxLength = m_size - pos;
    // Never below 0, so the -1 that ends a chain also stops the loop.
    const int32_t oldest = pos > MaxDValue ? int32_t(pos - MaxDValue) : 0;
    const uint32_t prefix = load32(m_data + pos);
    int32_t candidate = m_head[hashAt(pos)];
    for (int steps = MaxChainSteps; candidate >= oldest && steps > 0; --steps) {
        const size_t c = size_t(candidate);
        // A candidate can only win if it also matches at the current best length.
        if (m_data[c + best.length] == m_data[pos + best.length] && load32(m_data + c) == prefix) {
            const size_t length = lengthAt(pos, pos - c);
            if (length > best.length) {
                best = {length, uint32_t(pos - c)};
                // Stopping at maxLength also keeps pos + best.length inside the input when the
                // next candidate is tested.
                if (length >= GoodEnoughLength || length == maxLength)
                    break;
            }
        }
        candidate = m_prev[c & m_windowMask];
    }
    if (best.length < MinLength)
        return {};
    return best;
}

} // namespace Lzfse::detail
