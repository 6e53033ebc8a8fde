#include "platform/LzfseFse.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace Lzfse::detail {

namespace {

// k is the shift that brings f into [N, 2N): states of the symbol read k or k-1 bits.
int shiftFor(int frequency, int stateCount)
{
    return std::countl_zero(uint32_t(frequency)) - std::countl_zero(uint32_t(stateCount));
}

// Calls f(symbol, k, j, bits, delta) for each of the states a symbol owns, in state order.
template<typename F> void forEachState(std::span<const uint16_t> freq, int stateCount, F&& f)
{
    int state = 0;
    for (size_t symbol = 0; symbol < freq.size(); ++symbol) {
        const int frequency = freq[symbol];
        if (frequency == 0)
            continue;
        const int k = shiftFor(frequency, stateCount);
        const int firstShort = ((2 * stateCount) >> k) - frequency;
        for (int j = 0; j < frequency && state < stateCount; ++j, ++state) {
            if (j < firstShort)
                f(state, int(symbol), k, ((frequency + j) << k) - stateCount);
            else
                f(state, int(symbol), k - 1, (j - firstShort) << (k - 1));
        }
    }
}

} // namespace

void buildDecoderTable(std::span<const uint16_t> freq, std::span<FseDecoderEntry> table)
{
    std::fill(table.begin(), table.end(), FseDecoderEntry{});
    forEachState(freq, int(table.size()), [&](int state, int symbol, int bits, int delta) {
        table[state] = {uint8_t(bits), uint8_t(symbol), int16_t(delta)};
    });
}

void buildValueDecoderTable(std::span<const uint16_t> freq, std::span<const uint8_t> extraBits,
                            std::span<const int32_t> baseValue, std::span<FseValueDecoderEntry> table)
{
    std::fill(table.begin(), table.end(), FseValueDecoderEntry{});
    forEachState(freq, int(table.size()), [&](int state, int symbol, int bits, int delta) {
        table[state] = {uint8_t(bits + extraBits[symbol]), extraBits[symbol], int16_t(delta), baseValue[symbol]};
    });
}

void buildEncoderTable(std::span<const uint16_t> freq, int stateCount, std::span<FseEncoderEntry> table)
{
    int offset = 0;
    for (size_t symbol = 0; symbol < freq.size(); ++symbol) {
        const int frequency = freq[symbol];
        if (frequency == 0) {
            table[symbol] = {};
            continue;
        }
        const int k = shiftFor(frequency, stateCount);
        FseEncoderEntry& e = table[symbol];
        e.threshold = int16_t((frequency << k) - stateCount);
        e.bits = int16_t(k);
        e.deltaHigh = int16_t(offset - frequency + (stateCount >> k));
        // With k == 0 the symbol owns every state and the low branch is never taken.
        e.deltaLow = k > 0 ? int16_t(offset - frequency + (stateCount >> (k - 1))) : int16_t(0);
        offset += frequency;
    }
}

void normalizeFrequencies(std::span<const uint32_t> counts, int stateCount, std::span<uint16_t> freq)
{
    const uint64_t total = std::accumulate(counts.begin(), counts.end(), uint64_t(0));
    std::fill(freq.begin(), freq.end(), uint16_t(0));
    if (total == 0)
        return;

    int assigned = 0;
    size_t mostFrequent = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        const uint64_t scaled = (uint64_t(counts[i]) * uint64_t(stateCount) + total / 2) / total;
        freq[i] = uint16_t(std::max<uint64_t>(scaled, 1));
        assigned += freq[i];
        if (counts[i] > counts[mostFrequent])
            mostFrequent = i;
    }

    if (assigned < stateCount) {
        freq[mostFrequent] = uint16_t(freq[mostFrequent] + (stateCount - assigned));
        return;
    }
    // Rounding up and the floor of 1 can overshoot: take states back from the largest
    // frequencies, where one state less costs the least.
    int excess = assigned - stateCount;
    while (excess > 0) {
        const auto largest = std::max_element(freq.begin(), freq.end());
        if (*largest <= 1)
            break; // more symbols than states: cannot happen with LZFSE's alphabets
        const int take = std::min({excess, int(*largest) - 1, std::max(1, int(*largest) / 8)});
        *largest = uint16_t(*largest - take);
        excess -= take;
    }
}

} // namespace Lzfse::detail
