#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lzfse::detail {

struct Match {
    size_t length = 0;
    uint32_t distance = 0;
};

// Hash chains over 6-byte prefixes (matches need 4 equal bytes; hashing a little more keeps the
// chains of structured text such as JSON short and to the point), reaching back as far as an LZFSE
// distance can. Positions are inserted in increasing order; find() looks at the positions inserted
// before it. Positions are 32-bit: the input must be smaller than MaxInput.
class LzfseMatchFinder {
public:
    static constexpr size_t MinLength = 4;
    static constexpr size_t MaxInput = size_t(1) << 30;

    LzfseMatchFinder(const uint8_t* data, size_t size);

    // The longest match at pos (at least MinLength, or length 0), looking at up to a fixed number
    // of earlier positions with the same hash, and stopping early at a long enough match.
    Match find(size_t pos) const;

    // The length of the match at pos from distance bytes back (0 when there is none).
    size_t lengthAt(size_t pos, size_t distance) const;

    void insert(size_t pos);

private:
    uint32_t hashAt(size_t pos) const;

    const uint8_t* m_data;
    size_t m_size;
    int m_hashShift;
    size_t m_windowMask;
    std::vector<int32_t> m_head; // the latest position per hash, -1 for none
    std::vector<int32_t> m_prev; // per position (modulo the window), the previous one with its hash
};

} // namespace Lzfse::detail
