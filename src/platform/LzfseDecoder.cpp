/*
 * Decodes a stream block by block, choosing the decoder by the four-byte magic at the current
 * position. Each block decoder checks its sizes against the remaining input and the output limit
 * before it writes, then either returns a fault or reports how many input bytes it used, which
 * moves the position on. Blocks append to one shared output, so a match can reach back into
 * earlier blocks. Only the end-of-stream magic leads to success; a fault drops the output and
 * reports the offset where the failing block starts.
 */
#include "platform/Lzfse.h"

#include "platform/LzfseBitStream.h"
#include "platform/LzfseBlockHeader.h"
#include "platform/LzfseDecodeOutput.h"
#include "platform/LzfseFormat.h"
#include "platform/LzfseFse.h"
#include "platform/LzvnDecoder.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace Lzfse::detail;

namespace {

using Kind = LzfseError::Kind;

// Room reserved ahead for a block, at most this many times its coded size; beyond that the output
// grows only as it is really produced.
constexpr uint64_t ReserveRatio = 64;

// One LZVN payload byte yields at most 135.5 bytes (a long match repeating the last distance).
constexpr uint64_t MaxLzvnRatio = 136;

// The tables and literal buffer of LZFSE blocks, reused from block to block.
class LzfseBlockDecoder {
public:
    // Decodes the block at `block` into out; on success `consumed` is its size in the input.
    std::optional<Kind> decode(const uint8_t* block, size_t available, DecodeOutput& out, size_t& consumed);

private:
    bool decodeLiterals(const BlockHeader& h, const uint8_t* payload);
    bool decodeMatches(const BlockHeader& h, const uint8_t* payload, DecodeOutput& out);

    // Rebuilt for every block from the frequencies in its header; only the memory is reused, and
    // no decoding state passes from one block to the next.
    std::array<FseDecoderEntry, LiteralStates> m_literalTable;
    std::array<FseValueDecoderEntry, LStates> m_lTable;
    std::array<FseValueDecoderEntry, MStates> m_mTable;
    std::array<FseValueDecoderEntry, DStates> m_dTable;
    // Padded, so literals can be copied in whole 16-byte chunks.
    std::vector<uint8_t> m_literals = std::vector<uint8_t>(MaxLiteralsPerBlock + 16);
};

std::optional<Kind> LzfseBlockDecoder::decode(const uint8_t* block, size_t available, DecodeOutput& out,
                                              size_t& consumed)
{
    BlockHeader h;
    size_t headerSize = 0;
    switch (readBlockHeader(block, available, h, headerSize)) {
    case HeaderStatus::Ok:
        break;
    case HeaderStatus::Truncated:
        return Kind::Truncated;
    case HeaderStatus::Corrupt:
        return Kind::Corrupt;
    }
    // Summed in 64 bits, so two large 32-bit payload sizes cannot wrap around and pass the check
    // below.
    const uint64_t blockSize = uint64_t(headerSize) + h.literalPayloadBytes + h.lmdPayloadBytes;
    if (blockSize > available)
        return Kind::Truncated;
    if (!out.fits(h.rawBytes))
        return Kind::TooLarge;
    // A block of 1,000 bytes that claims 20,000,000 reserves only 64,000 here.
    out.reserve(size_t(std::min<uint64_t>(h.rawBytes, ReserveRatio * blockSize)));

    buildDecoderTable(h.literalFreq, m_literalTable);
    buildValueDecoderTable(h.lFreq, LExtraBits, LBaseValue, m_lTable);
    buildValueDecoderTable(h.mFreq, MExtraBits, MBaseValue, m_mTable);
    buildValueDecoderTable(h.dFreq, DExtraBits, DBaseValue, m_dTable);

    const uint8_t* literalPayload = block + headerSize;
    // Literals must come first: decodeMatches copies them out of m_literals. Its own payload
    // follows directly after theirs.
    if (!decodeLiterals(h, literalPayload) || !decodeMatches(h, literalPayload + h.literalPayloadBytes, out))
        return Kind::Corrupt;
    consumed = size_t(blockSize);
    return std::nullopt;
}

bool LzfseBlockDecoder::decodeLiterals(const BlockHeader& h, const uint8_t* payload)
{
    BackwardBitReader in;
    if (!in.init(payload, h.literalPayloadBytes, h.literalBits))
        return false;
    // A copy, since decoding advances the states. All four streams share one bit reader, so they
    // must be read in the order 0 to 3, the reverse of how the writer encodes them.
    std::array<uint16_t, 4> states = h.literalStates;
    // Four interleaved streams; the count is a multiple of 4 as written, and the buffer's size is.
    const uint32_t count = (h.literalCount + 3) & ~3u;
    uint8_t* literals = m_literals.data();
    for (uint32_t i = 0; i < count; i += 4) {
        literals[i] = fseDecode(states[0], m_literalTable.data(), in);
        literals[i + 1] = fseDecode(states[1], m_literalTable.data(), in);
        literals[i + 2] = fseDecode(states[2], m_literalTable.data(), in);
        literals[i + 3] = fseDecode(states[3], m_literalTable.data(), in);
    }
    // One check after the loop is enough: count bounds the writes whatever the input holds, and
    // nothing has reached the output yet.
    return !in.failed();
}

bool LzfseBlockDecoder::decodeMatches(const BlockHeader& h, const uint8_t* payload, DecodeOutput& out)
{
    BackwardBitReader in;
    if (!in.init(payload, h.lmdPayloadBytes, h.lmdBits))
        return false;
    uint16_t lState = h.lState;
    uint16_t mState = h.mState;
    uint16_t dState = h.dState;
    uint64_t remaining = h.rawBytes;
    size_t literalPos = 0;
    size_t distance = 0; // a D of 0 repeats the previous distance; none before the first
    for (uint32_t n = 0; n < h.matchCount; ++n) {
        const uint32_t l = uint32_t(fseDecodeValue(lState, m_lTable.data(), in));
        const uint32_t m = uint32_t(fseDecodeValue(mState, m_mTable.data(), in));
        const uint32_t d = uint32_t(fseDecodeValue(dState, m_dTable.data(), in));
        if (in.failed())
            return false;
        // D values 10, 0, 0, 25 give the distances 10, 10, 10, 25. If the first D is 0, distance
        // stays 0 and copyMatch rejects the block.
        if (d != 0)
            distance = d;
        // Both limits are checked before anything is copied, so literalPos never passes
        // literalCount and remaining never wraps below 0.
        if (l > h.literalCount - literalPos || uint64_t(l) + m > remaining)
            return false;
        // Literals go out before the match, because the match may copy from them: a distance of 1
        // repeats the last literal.
        out.appendPadded(m_literals.data() + literalPos, l);
        literalPos += l;
        if (!out.copyMatch(distance, m))
            return false;
        remaining -= uint64_t(l) + m;
    }
    // Too few bytes also count as corrupt. Leftover literals do not: 5 literals are padded to 8,
    // and the last 3 are never copied.
    return remaining == 0;
}

std::optional<Kind> decodeStored(const uint8_t* block, size_t available, DecodeOutput& out, size_t& consumed)
{
    if (available < StoredHeaderSize)
        return Kind::Truncated;
    const uint32_t rawBytes = load32(block + 4);
    // The header check above keeps this subtraction from wrapping.
    if (rawBytes > available - StoredHeaderSize)
        return Kind::Truncated;
    if (!out.fits(rawBytes))
        return Kind::TooLarge;
    out.append(block + StoredHeaderSize, rawBytes);
    consumed = StoredHeaderSize + rawBytes;
    return std::nullopt;
}

std::optional<Kind> decodeLzvnBlock(const uint8_t* block, size_t available, DecodeOutput& out, size_t& consumed)
{
    if (available < LzvnHeaderSize)
        return Kind::Truncated;
    const uint32_t rawBytes = load32(block + 4);
    const uint32_t payloadBytes = load32(block + 8);
    if (payloadBytes > available - LzvnHeaderSize)
        return Kind::Truncated;
    // With a payload of 10 bytes, any claim above 1360 is rejected before memory is reserved; an
    // empty payload allows only 0.
    if (rawBytes > MaxLzvnRatio * payloadBytes)
        return Kind::Corrupt;
    if (!out.fits(rawBytes))
        return Kind::TooLarge;
    out.reserve(size_t(std::min<uint64_t>(rawBytes, ReserveRatio * payloadBytes)));
    if (!decodeLzvn(block + LzvnHeaderSize, payloadBytes, rawBytes, out))
        return Kind::Corrupt;
    consumed = LzvnHeaderSize + payloadBytes;
    return std::nullopt;
}

} // namespace

QString LzfseError::message() const
{
    switch (kind) {
    case Kind::Truncated:
        return QCoreApplication::translate("LzfseError", "The compressed data is incomplete.");
    case Kind::Corrupt:
        return QCoreApplication::translate("LzfseError", "The compressed data is damaged.");
    case Kind::TooLarge:
        return QCoreApplication::translate("LzfseError", "The compressed data is too large to open.");
    }
    // Gives an empty string for a kind without a case above.
    return {};
}

namespace Lzfse {

// A negative maxDecodedSize counts as 0, so only streams that decode to nothing succeed. Bytes
// after the end-of-stream magic are ignored.
std::expected<QByteArray, LzfseError> decode(QByteArrayView data, qsizetype maxDecodedSize)
{
    const auto* input = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = size_t(data.size());
    DecodeOutput out(maxDecodedSize);
    std::unique_ptr<LzfseBlockDecoder> lzfseBlocks; // made at the first LZFSE block
    size_t pos = 0;
    for (;;) {
        const uint8_t* block = input + pos;
        const size_t available = size - pos;
        size_t consumed = 0;
        std::optional<Kind> fault;
        // Also catches empty input and a stream that stops after a whole block without the end
        // magic.
        if (available < 4) {
            fault = Kind::Truncated;
        } else {
            switch (load32(block)) {
            case EndOfStreamMagic:
                return out.take();
            case StoredMagic:
                fault = decodeStored(block, available, out, consumed);
                break;
            case LzvnMagic:
                fault = decodeLzvnBlock(block, available, out, consumed);
                break;
            case V1Magic:
            case V2Magic:
                if (!lzfseBlocks)
                    lzfseBlocks = std::make_unique<LzfseBlockDecoder>();
                fault = lzfseBlocks->decode(block, available, out, consumed);
                break;
            default:
                fault = Kind::Corrupt;
                break;
            }
        }
        if (fault)
            return std::unexpected(LzfseError{*fault, qsizetype(pos)});
        // A successful block uses at least its header and at most available bytes, so the loop
        // always advances and pos never passes size.
        pos += consumed;
    }
}

} // namespace Lzfse
