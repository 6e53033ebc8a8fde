/*
 * Cuts the input into L/M/D triples, gathers them with their literal bytes, and entropy-codes each
 * full block into the output. Lengths too long for one triple are split first; a triple that no
 * longer fits makes the gathered block go out before it is stored itself. Writing a block tries
 * the FSE coding and falls back to the raw input bytes if that saves nothing. A running input
 * position ties the steps together, so calls must cover the input in order, without gaps, and end
 * with the closing call that writes the last block.
 */
#include "platform/LzfseBlockWriter.h"

#include "platform/LzfseBitStream.h"
#include "platform/LzfseBlockHeader.h"
#include "platform/LzfseFormat.h"
#include "platform/LzfseFse.h"

#include <algorithm>
#include <array>

namespace Lzfse::detail {

namespace {

// Finds the last base not above value: upper_bound gives the first larger one, and the symbol is
// one before it. An L of 30 stops at base 60 (index 19), so its symbol is 18, with 30 - 28 = 2 in
// 5 extra bits. The tables start at 0, so the result is never -1.
template<size_t N> int symbolFor(const std::array<int32_t, N>& baseValue, uint32_t value)
{
    return int(std::upper_bound(baseValue.begin(), baseValue.end(), int32_t(value)) - baseValue.begin()) - 1;
}

void appendBlockWord32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Symbol, extra bits and their count of one L, M or D value.
struct CodedValue {
    int symbol;
    uint32_t extra;
    int extraBits;
};

template<size_t N>
CodedValue code(const std::array<int32_t, N>& baseValue, const std::array<uint8_t, N>& extraBits, uint32_t value)
{
    const int symbol = symbolFor(baseValue, value);
    return {symbol, value - uint32_t(baseValue[symbol]), extraBits[symbol]};
}

} // namespace

// Keeps the pointer and the reference, so both input and out must outlive the writer.
LzfseBlockWriter::LzfseBlockWriter(const uint8_t* input, std::vector<uint8_t>& out)
    : m_input(input)
    , m_out(out)
{}

// 700 literals and a match of 5000 become the L/M pairs (315, 0), (315, 0), (70, 2359), (0, 2359)
// and (0, 282).
void LzfseBlockWriter::add(size_t literalLength, size_t matchLength, uint32_t distance)
{
    while (literalLength > MaxLValue) {
        push(MaxLValue, 0, 0);
        literalLength -= MaxLValue;
    }
    while (matchLength > MaxMValue) {
        push(uint32_t(literalLength), MaxMValue, distance);
        literalLength = 0;
        matchLength -= MaxMValue;
    }
    if (literalLength > 0 || matchLength > 0)
        push(uint32_t(literalLength), uint32_t(matchLength), distance);
}

void LzfseBlockWriter::push(uint32_t l, uint32_t m, uint32_t d)
{
    // Keep room to pad the literals to a multiple of 4.
    if (m_l.size() == MaxMatchesPerBlock || m_literals.size() + l > MaxLiteralsPerBlock - 4)
        writeBlock();
    if (m == 0) {
        // The decoder checks the distance even without a match: repeat the last one (cheapest),
        // or 1, which the literal itself makes valid.
        d = m_lastDistance != 0 ? m_lastDistance : 1;
    }
    m_lastDistance = d;
    m_l.push_back(l);
    m_m.push_back(m);
    m_d.push_back(d);
    m_literals.insert(m_literals.end(), m_input + m_pos, m_input + m_pos + l);
    m_pos += size_t(l) + m;
}

void LzfseBlockWriter::finish()
{
    writeBlock();
}

void LzfseBlockWriter::writeBlock()
{
    if (m_l.empty())
        return;
    const size_t rawBytes = m_pos - m_blockStart;
    const size_t blockStart = m_out.size();
    writeLzfseBlock(rawBytes);
    // writeLzfseBlock has padded m_literals and zeroed distances by now, which does not matter
    // here: the stored block copies from m_input.
    if (m_out.size() - blockStart >= StoredHeaderSize + rawBytes) {
        m_out.resize(blockStart);
        appendBlockWord32(m_out, StoredMagic);
        appendBlockWord32(m_out, uint32_t(rawBytes));
        m_out.insert(m_out.end(), m_input + m_blockStart, m_input + m_pos);
    }
    m_blockStart = m_pos;
    // The decoder starts each block without a previous distance, so none may carry over. m_pos
    // does run on across blocks.
    m_lastDistance = 0;
    m_l.clear();
    m_m.clear();
    m_d.clear();
    m_literals.clear();
}

void LzfseBlockWriter::writeLzfseBlock(size_t rawBytes)
{
    const size_t count = m_l.size();
    while (m_literals.size() % 4 != 0)
        m_literals.push_back(0);
    // A distance equal to the previous one in the block is written as 0 (back to front, so each
    // comparison sees the original distances).
    for (size_t i = count; i-- > 1;) {
        // Distances 7, 7, 7 become 7, 0, 0. The first entry is never zeroed, as it has nothing to
        // repeat.
        if (m_d[i] == m_d[i - 1])
            m_d[i] = 0;
    }

    std::vector<CodedValue> l(count), m(count), d(count);
    std::array<uint32_t, LSymbols> lCounts{};
    std::array<uint32_t, MSymbols> mCounts{};
    std::array<uint32_t, DSymbols> dCounts{};
    std::array<uint32_t, LiteralSymbols> literalCounts{};
    for (size_t i = 0; i < count; ++i) {
        l[i] = code(LBaseValue, LExtraBits, m_l[i]);
        m[i] = code(MBaseValue, MExtraBits, m_m[i]);
        d[i] = code(DBaseValue, DExtraBits, m_d[i]);
        ++lCounts[l[i].symbol];
        ++mCounts[m[i].symbol];
        ++dCounts[d[i].symbol];
    }
    for (uint8_t byte : m_literals)
        ++literalCounts[byte];

    BlockHeader h;
    h.rawBytes = uint32_t(rawBytes);
    h.literalCount = uint32_t(m_literals.size());
    h.matchCount = uint32_t(count);
    normalizeFrequencies(lCounts, LStates, h.lFreq);
    normalizeFrequencies(mCounts, MStates, h.mFreq);
    normalizeFrequencies(dCounts, DStates, h.dFreq);
    normalizeFrequencies(literalCounts, LiteralStates, h.literalFreq);

    std::array<FseEncoderEntry, LSymbols> lTable;
    std::array<FseEncoderEntry, MSymbols> mTable;
    std::array<FseEncoderEntry, DSymbols> dTable;
    std::array<FseEncoderEntry, LiteralSymbols> literalTable;
    buildEncoderTable(h.lFreq, LStates, lTable);
    buildEncoderTable(h.mFreq, MStates, mTable);
    buildEncoderTable(h.dFreq, DStates, dTable);
    buildEncoderTable(h.literalFreq, LiteralStates, literalTable);

    // Both streams are written back to front, so the decoder reads them front to back.
    m_literalStream.clear();
    {
        BitWriter out(m_literalStream);
        std::array<uint16_t, 4> states{};
        for (size_t i = m_literals.size(); i > 0;) {
            i -= 4;
            for (int k = 3; k >= 0; --k)
                fseEncode(states[k], literalTable[m_literals[i + k]], out);
        }
        h.literalBits = out.finish();
        h.literalStates = states;
    }
    // The standard decoder loads eight bytes at once from the start of this stream.
    m_lmdStream.assign(8, 0);
    {
        BitWriter out(m_lmdStream);
        // Mirrors decodeMatches, which reads L, M, D from the first triple on. The states left
        // after the loop are the ones the decoder starts from.
        for (size_t i = count; i-- > 0;) {
            out.push(d[i].extra, d[i].extraBits);
            fseEncode(h.dState, dTable[d[i].symbol], out);
            out.push(m[i].extra, m[i].extraBits);
            fseEncode(h.mState, mTable[m[i].symbol], out);
            out.push(l[i].extra, l[i].extraBits);
            fseEncode(h.lState, lTable[l[i].symbol], out);
        }
        h.lmdBits = out.finish();
    }
    h.literalPayloadBytes = uint32_t(m_literalStream.size());
    h.lmdPayloadBytes = uint32_t(m_lmdStream.size());

    // The header needs the final states, bit counts and sizes, yet precedes both streams; hence
    // their separate buffers.
    writeV2BlockHeader(h, m_out);
    m_out.insert(m_out.end(), m_literalStream.begin(), m_literalStream.end());
    m_out.insert(m_out.end(), m_lmdStream.begin(), m_lmdStream.end());
}

} // namespace Lzfse::detail
