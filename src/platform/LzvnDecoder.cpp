/*
 * Expands a stream of LZVN opcodes into the output, one opcode per turn of the loop. A table built
 * at compile time classifies the first byte; one switch then takes the fields held in that byte,
 * and a second reads the operands once they are known to be present. Literals are copied before
 * the match, and the distance carries over to later opcodes that name none.
 */
#include "platform/LzvnDecoder.h"

#include "platform/LzfseDecodeOutput.h"
#include "platform/LzfseFormat.h"

#include <array>

namespace Lzfse::detail {

namespace {

// LZVN opcodes, by their first byte. L is a literal length, M a match length, D a distance.
enum class Op : uint8_t {
    SmallDistance,    // LLMMMDDD DDDDDDDD
    MediumDistance,   // 101LLMMM DDDDDDMM DDDDDDDD
    LargeDistance,    // LLMMM111 DDDDDDDD DDDDDDDD
    PreviousDistance, // LLMMM110, the distance of the previous match
    SmallMatch,       // 1111MMMM, previous distance
    LargeMatch,       // 11110000 MMMMMMMM (M - 16)
    SmallLiteral,     // 1110LLLL
    LargeLiteral,     // 11100000 LLLLLLLL (L - 16)
    Nop,
    EndOfStream, // 00000110 and seven more bytes
    Invalid,
};

constexpr std::array<Op, 256> OpTable = [] {
    std::array<Op, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int low = i & 7;
        // Low bits 6 and 7 select other forms, so the high part of a small distance is at most 5
        // and the distance at most 5 * 256 + 255 = 1535. The ranges tested below override this
        // choice: 0xa6 ends in 6 yet is a MediumDistance.
        Op op = low == 6 ? Op::PreviousDistance : low == 7 ? Op::LargeDistance : Op::SmallDistance;
        if ((i >= 0x70 && i < 0x80) || (i >= 0xd0 && i < 0xe0))
            op = Op::Invalid;
        else if (i >= 0xa0 && i < 0xc0)
            op = Op::MediumDistance;
        else if (i >= 0xe0)
            op = i == 0xe0  ? Op::LargeLiteral
                : i < 0xf0  ? Op::SmallLiteral
                : i == 0xf0 ? Op::LargeMatch
                            : Op::SmallMatch;
        else if (i < 0x40 && low == 6) // a previous-distance match without a literal is never written
            op = i == 0x06 ? Op::EndOfStream : (i == 0x0e || i == 0x16) ? Op::Nop : Op::Invalid;
        table[i] = op;
    }
    return table;
}();

constexpr size_t EndOfStreamLength = 8;

} // namespace

bool decodeLzvn(const uint8_t* payload, size_t payloadSize, uint32_t rawBytes, DecodeOutput& out)
{
    size_t i = 0;
    uint64_t remaining = rawBytes;
    size_t distance = 0; // none yet: a match before the first distance is a fault
    while (i < payloadSize) {
        const unsigned op = payload[i];
        const size_t available = payloadSize - i;
        const Op kind = OpTable[op];
        size_t opLength = 1;
        size_t literal = 0;
        size_t match = 0;
        switch (kind) {
        case Op::EndOfStream:
            // Success needs both: the marker exactly eight bytes before the payload's end, and
            // every raw byte already produced.
            return available == EndOfStreamLength && remaining == 0;
        case Op::Invalid:
            return false;
        case Op::Nop:
            ++i;
            continue;
        case Op::SmallDistance:
        case Op::LargeDistance:
        case Op::PreviousDistance:
            opLength = kind == Op::SmallDistance ? 2 : kind == Op::LargeDistance ? 3 : 1;
            // For 0x4d 0x10, the bits 01 001 101 give 1 literal and a match of 1 + 3 = 4; the
            // distance is 5 * 256 + 16 = 1296.
            literal = op >> 6;
            match = ((op >> 3) & 7) + 3;
            break;
        case Op::MediumDistance:
            opLength = 3;
            literal = (op >> 3) & 3;
            break;
        case Op::SmallMatch:
            match = op & 15;
            break;
        case Op::LargeMatch:
            opLength = 2;
            break;
        case Op::SmallLiteral:
            literal = op & 15;
            break;
        case Op::LargeLiteral:
            opLength = 2;
            break;
        }
        // Must come before the operands are read; it also keeps i within payloadSize, so the
        // subtraction in the literal check cannot wrap.
        if (opLength > available)
            return false;
        const uint8_t* operands = payload + i + 1;
        switch (kind) {
        case Op::SmallDistance:
            distance = size_t(op & 7) << 8 | operands[0];
            break;
        case Op::MediumDistance: {
            const unsigned word = load16(operands);
            // The match length is split over two bytes: 0xa9 0x07 0x02 gives word 0x0207, so the
            // match is (1 * 4 + 3) + 3 = 10 and the distance 519 >> 2 = 129.
            match = ((op & 7) << 2 | (word & 3)) + 3;
            distance = word >> 2;
            break;
        }
        case Op::LargeDistance:
            distance = load16(operands);
            break;
        case Op::LargeMatch:
            // Continues where the one-byte form stops at 15, covering 16 to 271.
            match = size_t(operands[0]) + 16;
            break;
        case Op::LargeLiteral:
            literal = size_t(operands[0]) + 16;
            break;
        default:
            break;
        }
        i += opLength;

        if (literal > payloadSize - i || literal > remaining)
            return false;
        // Literals go out first because the match that follows may reach back into them.
        out.append(payload + i, literal);
        i += literal;
        remaining -= literal;

        // Literal-only opcodes must skip the copy, as a stream may open with one while distance is
        // still 0.
        const bool hasMatch = kind != Op::SmallLiteral && kind != Op::LargeLiteral;
        if (hasMatch) {
            if (match > remaining || !out.copyMatch(distance, match))
                return false;
            remaining -= match;
        }
    }
    return false; // the payload ended without its end-of-stream opcode
}

} // namespace Lzfse::detail
