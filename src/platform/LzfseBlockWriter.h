#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lzfse::detail {

// Turns the encoder's literal runs and matches into blocks: gathers L/M/D triples until a block's
// limits are reached, then writes a "bvx2" block, or a stored block where that is smaller.
class LzfseBlockWriter {
public:
    LzfseBlockWriter(const uint8_t* input, std::vector<uint8_t>& out);

    // The next literalLength input bytes go out as literals, then matchLength bytes are copied
    // from distance bytes back (a matchLength of 0 ends the input with literals only).
    void add(size_t literalLength, size_t matchLength, uint32_t distance);

    // Writes the block still being gathered.
    void finish();

private:
    void push(uint32_t l, uint32_t m, uint32_t d);
    void writeBlock();
    void writeLzfseBlock(size_t rawBytes);

    const uint8_t* m_input;
    std::vector<uint8_t>& m_out;
    size_t m_pos = 0;        // input bytes given to the writer so far
    size_t m_blockStart = 0; // where the block being gathered starts in the input
    uint32_t m_lastDistance = 0;
    std::vector<uint32_t> m_l;
    std::vector<uint32_t> m_m;
    std::vector<uint32_t> m_d;
    std::vector<uint8_t> m_literals;
    std::vector<uint8_t> m_literalStream;
    std::vector<uint8_t> m_lmdStream;
};

} // namespace Lzfse::detail
