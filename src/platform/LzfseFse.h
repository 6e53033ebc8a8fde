#pragma once

// Finite state entropy (tANS) tables as LZFSE lays them out: each symbol owns a contiguous run of
// states, as many as its normalised frequency. Decoding a symbol from state S reads k or k-1 bits
// and moves to a new state; encoding walks the same transitions backwards.

#include "platform/LzfseBitStream.h"

#include <cstdint>
#include <span>

namespace Lzfse::detail {

struct FseDecoderEntry {
    uint8_t bits = 0;
    uint8_t symbol = 0;
    int16_t delta = 0;
};

// For L, M and D: the state bits and the value's extra bits are read together.
struct FseValueDecoderEntry {
    uint8_t totalBits = 0;
    uint8_t extraBits = 0;
    int16_t delta = 0;
    int32_t base = 0;
};

struct FseEncoderEntry {
    int16_t threshold = 0; // states at or above it write `bits` bits, states below write one fewer
    int16_t bits = 0;
    int16_t deltaHigh = 0;
    int16_t deltaLow = 0;
};

// The frequencies must sum to at most table.size() (a power of two). States past the sum stay
// symbol 0 with no bits, so even damaged input never leaves the table.
void buildDecoderTable(std::span<const uint16_t> freq, std::span<FseDecoderEntry> table);
void buildValueDecoderTable(std::span<const uint16_t> freq, std::span<const uint8_t> extraBits,
                            std::span<const int32_t> baseValue, std::span<FseValueDecoderEntry> table);

// One entry per symbol; the frequencies must sum to exactly stateCount.
void buildEncoderTable(std::span<const uint16_t> freq, int stateCount, std::span<FseEncoderEntry> table);

// Scales occurrence counts to frequencies summing to exactly stateCount (or all zero when nothing
// occurred), keeping every symbol that occurs at least 1.
void normalizeFrequencies(std::span<const uint32_t> counts, int stateCount, std::span<uint16_t> freq);

[[gnu::always_inline]] inline uint8_t fseDecode(uint16_t& state, const FseDecoderEntry* table, BackwardBitReader& in)
{
    const FseDecoderEntry e = table[state];
    state = uint16_t(e.delta + int(in.pull(e.bits)));
    return e.symbol;
}

[[gnu::always_inline]] inline int32_t fseDecodeValue(uint16_t& state, const FseValueDecoderEntry* table,
                                                     BackwardBitReader& in)
{
    const FseValueDecoderEntry e = table[state];
    const uint32_t bits = in.pull(e.totalBits);
    state = uint16_t(e.delta + int(bits >> e.extraBits));
    return e.base + int32_t(bits & ((1u << e.extraBits) - 1));
}

inline void fseEncode(uint16_t& state, const FseEncoderEntry& e, BitWriter& out)
{
    const int s = state;
    const bool high = s >= e.threshold;
    const int bits = high ? e.bits : e.bits - 1;
    out.push(uint32_t(s) & ((1u << bits) - 1), bits);
    state = uint16_t((high ? e.deltaHigh : e.deltaLow) + (s >> bits));
}

} // namespace Lzfse::detail
