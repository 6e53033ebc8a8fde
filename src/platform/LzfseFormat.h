#pragma once

// Constants and helpers of the LZFSE stream format shared by the decoder and the encoder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lzfse::detail {

inline constexpr uint32_t EndOfStreamMagic = 0x24787662; // "bvx$"
inline constexpr uint32_t StoredMagic = 0x2d787662;      // "bvx-"
inline constexpr uint32_t V1Magic = 0x31787662;          // "bvx1": frequency tables as plain arrays
inline constexpr uint32_t V2Magic = 0x32787662;          // "bvx2": packed header, coded frequency tables
inline constexpr uint32_t LzvnMagic = 0x6e787662;        // "bvxn"

inline constexpr int LSymbols = 20;
inline constexpr int MSymbols = 20;
inline constexpr int DSymbols = 64;
inline constexpr int LiteralSymbols = 256;
inline constexpr int LStates = 64;
inline constexpr int MStates = 64;
inline constexpr int DStates = 256;
inline constexpr int LiteralStates = 1024;

inline constexpr uint32_t MaxMatchesPerBlock = 10000;
inline constexpr uint32_t MaxLiteralsPerBlock = 4 * MaxMatchesPerBlock;

inline constexpr uint32_t MaxLValue = 315;
inline constexpr uint32_t MaxMValue = 2359;
inline constexpr uint32_t MaxDValue = 262139;

inline constexpr size_t StoredHeaderSize = 8;
inline constexpr size_t LzvnHeaderSize = 12;
// The older header is the in-memory layout of its fields, four bytes of tail padding included.
inline constexpr size_t V1HeaderSize = 772;
inline constexpr size_t V2FixedHeaderSize = 32;

// L, M and D values are coded as a symbol (FSE) plus extra low bits stored raw.
inline constexpr std::array<uint8_t, LSymbols> LExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
inline constexpr std::array<int32_t, LSymbols> LBaseValue = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                             10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
inline constexpr std::array<uint8_t, MSymbols> MExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
inline constexpr std::array<int32_t, MSymbols> MBaseValue = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                             10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
inline constexpr std::array<uint8_t, DSymbols> DExtraBits = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,
    5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10,
    11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
inline constexpr std::array<int32_t, DSymbols> DBaseValue = {
    0,     1,     2,     3,     4,     6,     8,     10,     12,     16,     20,     24,    28,
    36,    44,    52,    60,    76,    92,    108,   124,    156,    188,    220,    252,   316,
    380,   444,   508,   636,   764,   892,   1020,  1276,   1532,   1788,   2044,   2556,  3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284,  14332,  16380,  20476,  24572, 28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

// The header of an LZFSE block with its packed fields spread out; both header versions read into it.
struct BlockHeader {
    uint32_t rawBytes = 0;
    uint32_t literalCount = 0; // a multiple of 4 as written: literals come in four interleaved streams
    uint32_t matchCount = 0;
    uint32_t literalPayloadBytes = 0;
    uint32_t lmdPayloadBytes = 0;
    int32_t literalBits = 0; // minus the padding bits in the last byte of each stream, in [-8, 0]
    int32_t lmdBits = 0;
    std::array<uint16_t, 4> literalStates{};
    uint16_t lState = 0;
    uint16_t mState = 0;
    uint16_t dState = 0;
    std::array<uint16_t, LSymbols> lFreq{};
    std::array<uint16_t, MSymbols> mFreq{};
    std::array<uint16_t, DSymbols> dFreq{};
    std::array<uint16_t, LiteralSymbols> literalFreq{};
};

inline uint16_t load16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t load64(const uint8_t* p)
{
    return uint64_t(load32(p)) | uint64_t(load32(p + 4)) << 32;
}

} // namespace Lzfse::detail
