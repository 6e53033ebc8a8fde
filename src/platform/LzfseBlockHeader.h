#pragma once

#include "platform/LzfseFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lzfse::detail {

enum class HeaderStatus {
    Ok,
    Truncated,
    Corrupt
};

// Reads the header of a "bvx1" or "bvx2" block that starts (magic included) at data, with
// available bytes of input from there. On Ok the header passed every range check the decoder relies
// on: counts within a block's limits, initial states below their table sizes, frequency tables that
// fit their states, and a raw size the block's matches and literals can produce.
HeaderStatus readBlockHeader(const uint8_t* data, size_t available, BlockHeader& header, size_t& headerSize);

// Appends a "bvx2" header for the block.
void writeV2BlockHeader(const BlockHeader& header, std::vector<uint8_t>& out);

} // namespace Lzfse::detail
