#include "platform/Lzfse.h"

#include "platform/LzfseBlockWriter.h"
#include "platform/LzfseFormat.h"
#include "platform/LzfseMatchFinder.h"

#include <algorithm>
#include <vector>

using namespace Lzfse::detail;

namespace {

// Below this, a stored block is as small as anything compression could give.
constexpr size_t MinCompressedInput = 8;

void appendStreamWord32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Matches this long are taken without looking for a longer one a byte later.
constexpr size_t LazyLimit = 64;

// Greedy parsing with lazy evaluation: a match is taken unless the next position starts a longer
// one. Returns the length of the literals left at the end.
size_t parse(const uint8_t* data, size_t size, LzfseBlockWriter& writer)
{
    LzfseMatchFinder finder(data, size);
    size_t pos = 0;
    size_t literalStart = 0;
    while (pos + LzfseMatchFinder::MinLength <= size) {
        Match match = finder.find(pos);
        finder.insert(pos);
        if (match.length == 0) {
            ++pos;
            continue;
        }
        while (match.length < LazyLimit) {
            const Match next = finder.find(pos + 1);
            if (next.length <= match.length)
                break;
            finder.insert(++pos);
            match = next;
        }
        writer.add(pos - literalStart, match.length, match.distance);
        const size_t end = pos + match.length;
        while (++pos < end)
            finder.insert(pos);
        literalStart = pos;
    }
    return size - literalStart;
}

void compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    LzfseBlockWriter writer(data, out);
    // Huge inputs are parsed in pieces the match finder can index; blocks run on across them.
    for (size_t start = 0; start < size; start += LzfseMatchFinder::MaxInput) {
        const size_t length = std::min(size - start, LzfseMatchFinder::MaxInput);
        writer.add(parse(data + start, length, writer), 0, 0);
    }
    writer.finish();
}

} // namespace

namespace Lzfse {

QByteArray encode(QByteArrayView data)
{
    const auto* input = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = size_t(data.size());
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    if (size < MinCompressedInput) {
        appendStreamWord32(out, StoredMagic);
        appendStreamWord32(out, uint32_t(size));
        out.insert(out.end(), input, input + size);
    } else {
        compress(input, size, out);
    }
    appendStreamWord32(out, EndOfStreamMagic);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

} // namespace Lzfse
