/*
 * Reads and writes the headers of LZFSE blocks that hold FSE-coded data. readBlockHeader picks a
 * reader by the magic number; both readers fill the same BlockHeader, which must pass isValid
 * before the result is Ok. The "bvx1" form has plain fields at fixed offsets, while "bvx2" packs
 * them into three 64-bit words followed by prefix-coded frequency tables. writeV2BlockHeader
 * produces the packed form and codes the tables first, because the header's own size is one of the
 * packed fields.
 */
#include "platform/LzfseBlockHeader.h"

#include <numeric>
#include <span>

namespace Lzfse::detail {

namespace {

// Bit layout of the three packed 64-bit words of a "bvx2" header.
struct Field {
    // Index of the packed word, 0 to 2; offset then counts from that word's lowest bit.
    int word;
    int offset;
    int width;
};
constexpr Field LiteralCountField{0, 0, 20};
constexpr Field LiteralPayloadField{0, 20, 20};
constexpr Field MatchCountField{0, 40, 20};
constexpr Field LiteralBitsField{0, 60, 3};
constexpr Field LiteralStateFields[4] = {{1, 0, 10}, {1, 10, 10}, {1, 20, 10}, {1, 30, 10}};
constexpr Field LmdPayloadField{1, 40, 20};
constexpr Field LmdBitsField{1, 60, 3};
constexpr Field HeaderSizeField{2, 0, 32};
constexpr Field LStateField{2, 32, 10};
constexpr Field MStateField{2, 42, 10};
constexpr Field DStateField{2, 52, 10};

uint32_t get(const uint64_t (&words)[3], Field f)
{
    return uint32_t((words[f.word] >> f.offset) & ((uint64_t(1) << f.width) - 1));
}

// Bits are only ORed in, so the words must start at zero and each field be put once. A value wider
// than its field loses its high bits without notice.
void put(uint64_t (&words)[3], Field f, uint32_t value)
{
    words[f.word] |= (uint64_t(value) & ((uint64_t(1) << f.width) - 1)) << f.offset;
}

// Frequencies in a "bvx2" header use a fixed prefix code, read from the low bits up:
// ..0 (2 bits) for 0 and 1, .01 (3 bits) for 2 and 3, 011 (5 bits) for 4 to 7,
// 0111 (8 bits) for 8 to 23 and 1111 (14 bits) for 24 to 1047.
uint16_t decodeFrequency(uint32_t bits, int& length)
{
    // Each test relies on the ones before it having failed, so the shortest code is tried first.
    // For 0b00100111 the low four bits are 0111, and the next four give 2, so the value is 8 + 2 =
    // 10 with length 8.
    if ((bits & 1) == 0) {
        length = 2;
        return uint16_t((bits >> 1) & 1);
    }
    if ((bits & 3) == 1) {
        length = 3;
        return uint16_t(2 + ((bits >> 2) & 1));
    }
    if ((bits & 7) == 3) {
        length = 5;
        return uint16_t(4 + ((bits >> 3) & 3));
    }
    if ((bits & 15) == 7) {
        length = 8;
        return uint16_t(8 + ((bits >> 4) & 15));
    }
    length = 14;
    return uint16_t(24 + ((bits >> 4) & 1023));
}

uint32_t encodeFrequency(uint16_t value, int& length)
{
    // The reverse of decodeFrequency: the offset within the range goes above the prefix bits, so
    // 10 becomes 2 << 4 | 7 = 39 in 8 bits.
    if (value < 2) {
        length = 2;
        return uint32_t(value) << 1;
    }
    if (value < 4) {
        length = 3;
        return uint32_t(value - 2) << 2 | 1;
    }
    if (value < 8) {
        length = 5;
        return uint32_t(value - 4) << 3 | 3;
    }
    if (value < 24) {
        length = 8;
        return uint32_t(value - 8) << 4 | 7;
    }
    // Ten bits are left for the offset, so the value must not exceed 1047; a larger one would
    // spill into the code that follows.
    length = 14;
    return uint32_t(value - 24) << 4 | 15;
}

// The four frequency tables in the order headers store them.
std::array<std::span<uint16_t>, 4> frequencyTables(BlockHeader& h)
{
    return {h.lFreq, h.mFreq, h.dFreq, h.literalFreq};
}

std::array<std::span<const uint16_t>, 4> frequencyTables(const BlockHeader& h)
{
    return {h.lFreq, h.mFreq, h.dFreq, h.literalFreq};
}

bool decodeFrequencyTables(const uint8_t* begin, const uint8_t* end, BlockHeader& header)
{
    // Happens when the header size equals the fixed part. isValid then accepts the block only if
    // it has no literals and no matches.
    if (begin == end)
        return true; // tables left out: every frequency is zero
    uint32_t accum = 0;
    int accumBits = 0;
    for (std::span<uint16_t> table : frequencyTables(header)) {
        for (uint16_t& value : table) {
            // While input remains, this leaves at least 25 bits, enough for the longest code of
            // 14.
            while (begin < end && accumBits + 8 <= 32) {
                accum |= uint32_t(*begin++) << accumBits;
                accumBits += 8;
            }
            int length = 0;
            value = decodeFrequency(accum, length);
            // Near the end the missing high bits read as zero and may look like part of a code, so
            // a code longer than the bits at hand means the data ran out.
            if (length > accumBits)
                return false;
            accum >>= length;
            accumBits -= length;
        }
    }
    // The tables end exactly at the end of the header, within its last byte.
    return begin == end && accumBits < 8;
}

int sum(std::span<const uint16_t> freq)
{
    // The int start value makes the addition run in int, so the total does not wrap at 16 bits.
    return std::accumulate(freq.begin(), freq.end(), 0);
}

// Applies to both header forms and goes by the fields alone, without looking at the payload.
bool isValid(const BlockHeader& h)
{
    if (h.literalCount > MaxLiteralsPerBlock || h.matchCount > MaxMatchesPerBlock)
        return false;
    // The same range that BackwardBitReader::init accepts. A "bvx2" header can only yield -7 to 0,
    // but "bvx1" stores a full 32-bit number.
    if (h.literalBits < -8 || h.literalBits > 0 || h.lmdBits < -8 || h.lmdBits > 0)
        return false;
    for (uint16_t state : h.literalStates)
        if (state >= LiteralStates)
            return false;
    if (h.lState >= LStates || h.mState >= MStates || h.dState >= DStates)
        return false;
    const int lSum = sum(h.lFreq), mSum = sum(h.mFreq), dSum = sum(h.dFreq);
    const int literalSum = sum(h.literalFreq);
    // A total below the number of states is accepted here; only one above it is refused.
    if (lSum > LStates || mSum > MStates || dSum > DStates || literalSum > LiteralStates)
        return false;
    // Symbols are decoded only from tables that have some.
    if (h.literalCount > 0 && literalSum == 0)
        return false;
    if (h.matchCount > 0 && (lSum == 0 || mSum == 0 || dSum == 0))
        return false;
    // Every byte comes from a literal or a match of at most MaxMValue bytes.
    return uint64_t(h.rawBytes) <= uint64_t(h.literalCount) + uint64_t(h.matchCount) * MaxMValue;
}

HeaderStatus readV1(const uint8_t* data, size_t available, BlockHeader& h, size_t& headerSize)
{
    if (available < V1HeaderSize)
        return HeaderStatus::Truncated;
    // The four bytes at offset 8 are passed over; the fields used here carry on at offset 12.
    h.rawBytes = load32(data + 4);
    h.literalCount = load32(data + 12);
    h.matchCount = load32(data + 16);
    h.literalPayloadBytes = load32(data + 20);
    h.lmdPayloadBytes = load32(data + 24);
    // Stored as a two's complement number, so 0xFFFFFFFD reads as -3.
    h.literalBits = int32_t(load32(data + 28));
    for (int i = 0; i < 4; ++i)
        h.literalStates[i] = load16(data + 32 + 2 * i);
    h.lmdBits = int32_t(load32(data + 40));
    h.lState = load16(data + 44);
    h.mState = load16(data + 46);
    h.dState = load16(data + 48);
    // The tables follow the last state directly, as plain 16-bit entries without any prefix code.
    const uint8_t* p = data + 50;
    for (std::span<uint16_t> table : frequencyTables(h)) {
        for (uint16_t& value : table) {
            value = load16(p);
            p += 2;
        }
    }
    headerSize = V1HeaderSize;
    return HeaderStatus::Ok;
}

HeaderStatus readV2(const uint8_t* data, size_t available, BlockHeader& h, size_t& headerSize)
{
    if (available < V2FixedHeaderSize)
        return HeaderStatus::Truncated;
    uint64_t words[3] = {load64(data + 8), load64(data + 16), load64(data + 24)};
    const uint32_t size = get(words, HeaderSizeField);
    // A smaller size would put the end of the tables before their beginning, so this comes before
    // the size is used as a bound.
    if (size < V2FixedHeaderSize)
        return HeaderStatus::Corrupt;
    if (size > available)
        return HeaderStatus::Truncated;
    h.rawBytes = load32(data + 4);
    h.literalCount = get(words, LiteralCountField);
    h.literalPayloadBytes = get(words, LiteralPayloadField);
    h.matchCount = get(words, MatchCountField);
    // Three bits hold 0 to 7 for a final bit count of -7 to 0: a stored 4 means -3, three padding
    // bits.
    h.literalBits = int32_t(get(words, LiteralBitsField)) - 7;
    for (int i = 0; i < 4; ++i)
        h.literalStates[i] = uint16_t(get(words, LiteralStateFields[i]));
    h.lmdPayloadBytes = get(words, LmdPayloadField);
    h.lmdBits = int32_t(get(words, LmdBitsField)) - 7;
    h.lState = uint16_t(get(words, LStateField));
    h.mState = uint16_t(get(words, MStateField));
    h.dState = uint16_t(get(words, DStateField));
    if (!decodeFrequencyTables(data + V2FixedHeaderSize, data + size, h))
        return HeaderStatus::Corrupt;
    headerSize = size;
    return HeaderStatus::Ok;
}

// Lowest byte first, whatever the byte order of the machine.
void append32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

HeaderStatus readBlockHeader(const uint8_t* data, size_t available, BlockHeader& header, size_t& headerSize)
{
    // Clears what an earlier block left behind, which also gives zero frequencies when the tables
    // are left out. After a failure the header may be partly filled, and headerSize is set only by
    // a reader that succeeded.
    header = BlockHeader{};
    if (available < 4)
        return HeaderStatus::Truncated;
    const uint32_t magic = load32(data);
    const HeaderStatus status = magic == V2Magic ? readV2(data, available, header, headerSize)
        : magic == V1Magic                       ? readV1(data, available, header, headerSize)
                                                 : HeaderStatus::Corrupt;
    if (status != HeaderStatus::Ok)
        return status;
    return isValid(header) ? HeaderStatus::Ok : HeaderStatus::Corrupt;
}

void writeV2BlockHeader(const BlockHeader& header, std::vector<uint8_t>& out)
{
    // The output may already hold earlier blocks, so the header size and the packed words are
    // placed relative to this point.
    const size_t start = out.size();
    append32(out, V2Magic);
    append32(out, header.rawBytes);
    out.resize(out.size() + 24); // the packed words, filled in once the header size is known

    uint32_t accum = 0;
    int accumBits = 0;
    for (std::span<const uint16_t> table : frequencyTables(header)) {
        for (uint16_t value : table) {
            int length = 0;
            // At most 7 bits are left over from the previous round and a code adds at most 14, so
            // 21 bits always fit in the 32.
            accum |= encodeFrequency(value, length) << accumBits;
            accumBits += length;
            while (accumBits >= 8) {
                out.push_back(uint8_t(accum));
                accum >>= 8;
                accumBits -= 8;
            }
        }
    }
    // The last byte is padded with zero bits, fewer than 8, which is what decodeFrequencyTables
    // expects at the end.
    if (accumBits > 0)
        out.push_back(uint8_t(accum));

    uint64_t words[3] = {};
    put(words, LiteralCountField, header.literalCount);
    put(words, LiteralPayloadField, header.literalPayloadBytes);
    put(words, MatchCountField, header.matchCount);
    // Adding 7 maps -7..0 to 0..7, undone by readV2. A count of -8 would not fit, but
    // BitWriter::finish never returns one.
    put(words, LiteralBitsField, uint32_t(header.literalBits + 7));
    for (int i = 0; i < 4; ++i)
        put(words, LiteralStateFields[i], header.literalStates[i]);
    put(words, LmdPayloadField, header.lmdPayloadBytes);
    put(words, LmdBitsField, uint32_t(header.lmdBits + 7));
    // Nothing may be appended to the header after this, since the size counts everything from the
    // magic number to the end of the tables.
    put(words, HeaderSizeField, uint32_t(out.size() - start));
    put(words, LStateField, header.lState);
    put(words, MStateField, header.mState);
    put(words, DStateField, header.dState);
    // Fills the 24 bytes reserved above, lowest byte first: word 0 starts 8 bytes into the header,
    // after the magic number and rawBytes.
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 8; ++i)
            out[start + 8 + 8 * w + i] = uint8_t(words[w] >> (8 * i));
}

} // namespace Lzfse::detail
