#pragma once

#include <cstddef>
#include <cstdint>

namespace Lzfse::detail {

class DecodeOutput;

// Decodes the payload of a "bvxn" block: LZVN opcodes that must produce exactly rawBytes bytes
// and end with the end-of-stream opcode in the payload's last eight bytes. False on any fault;
// out then holds part of the block. The caller has checked rawBytes against the output limit.
bool decodeLzvn(const uint8_t* payload, size_t payloadSize, uint32_t rawBytes, DecodeOutput& out);

} // namespace Lzfse::detail
