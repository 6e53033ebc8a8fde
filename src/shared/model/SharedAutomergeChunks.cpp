/*
 * Walks encoded changes chunk by chunk, each frame's end being the start of the next, and checks
 * every checksum on the way. The dependency map and the per-chunk copies are both built from that
 * one walk, so a single bad chunk leaves them without a result too. Compressed chunks are inflated
 * first, because hash and dependencies come from the uncompressed contents, while the recorded
 * positions keep pointing at the stored bytes.
 */
#include "shared/model/SharedAutomergeChunks.h"

#include "crypto/E2EEDigest.h"
#include "shared/model/SharedAutomergeFraming.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace SharedAutomerge {

namespace {

SharedAutomergeError malformed()
{
    return SharedAutomergeError::of(SharedAutomergeError::Kind::malformedChange);
}

} // namespace

std::expected<QList<NativeChangeChunk>, SharedAutomergeError> chunks(QByteArrayView bytes)
{
    QList<NativeChangeChunk> found;
    const qsizetype n = bytes.size();
    qsizetype p = 0;
    while (p < n) {
        const auto frame = Framing::readFrame(bytes, p);
        if (!frame)
            return std::unexpected(malformed());
        const QByteArrayView stored = bytes.sliced(frame->contentsBegin, frame->contentsEnd - frame->contentsBegin);
        // Declared outside the branches because `contents` may view into it until the end of this
        // round.
        QByteArray inflated;
        QByteArrayView contents;
        if (frame->type == Framing::ChangeType) {
            contents = stored;
        } else if (frame->type == Framing::CompressedChangeType) {
            auto decoded = inflate(stored);
            if (!decoded)
                return std::unexpected(malformed());
            inflated = std::move(*decoded);
            contents = inflated;
        } else {
            return std::unexpected(malformed());
        }
        const QByteArray type(1, char(Framing::ChangeType));
        // Hashed with type 1 and the uncompressed length even for a compressed chunk, so a change
        // has the same hash in either stored form.
        const QByteArray hash = E2EEDigest::sha256({type, ulebBytes(quint64(contents.size())), contents});
        if (hash.size() != AutomergeChangeHash::size || QByteArrayView(hash).first(4) != frame->checksum)
            return std::unexpected(malformed());
        if (contents.isEmpty())
            return std::unexpected(malformed());
        qsizetype at = 0;
        const auto count = Framing::readUleb(contents, at);
        // Bounds the count before anything is reserved or sliced: with 70 bytes left and 32-byte
        // hashes, 70 / 32 = 2, so a count of 3 is refused.
        if (!count || *count > quint64((contents.size() - at) / AutomergeChangeHash::size))
            return std::unexpected(malformed());
        NativeChangeChunk chunk;
        chunk.hash = *AutomergeChangeHash::fromBytes(hash);
        chunk.deps.reserve(qsizetype(*count));
        for (quint64 i = 0; i < *count; ++i) {
            chunk.deps.append(*AutomergeChangeHash::fromBytes(contents.sliced(at, AutomergeChangeHash::size)));
            at += AutomergeChangeHash::size;
        }
        chunk.begin = p;
        chunk.end = frame->contentsEnd;
        found.append(std::move(chunk));
        // A frame takes at least 10 bytes, so the walk moves forward each round and ends.
        p = frame->contentsEnd;
    }
    return found;
}

std::expected<QHash<AutomergeChangeHash, QList<AutomergeChangeHash>>, SharedAutomergeError>
changes(QByteArrayView bytes)
{
    auto parsed = chunks(bytes);
    if (!parsed)
        return std::unexpected(parsed.error());
    QHash<AutomergeChangeHash, QList<AutomergeChangeHash>> map;
    for (const auto& chunk : *parsed)
        map.insert(chunk.hash, chunk.deps);
    return map;
}

std::optional<QList<QByteArray>> changeBytes(QByteArrayView bytes)
{
    auto parsed = chunks(bytes);
    if (!parsed || parsed->isEmpty())
        return std::nullopt;
    QList<QByteArray> copies;
    copies.reserve(parsed->size());
    for (const auto& chunk : *parsed)
        copies.append(bytes.sliced(chunk.begin, chunk.end - chunk.begin).toByteArray());
    return copies;
}

std::optional<QByteArray> inflate(QByteArrayView stored)
{
    const qsizetype n = stored.size();
    if (n == 0)
        return std::nullopt;
    // Comparing before multiplying keeps n × 1,100 from overflowing. 10 stored bytes may grow to
    // 12,024; from 61,008 stored bytes on, the ceiling applies.
    const qsizetype cap =
        n > (InflateCeiling - 1'024) / 1'100 ? InflateCeiling : std::min(n * 1'100 + 1'024, InflateCeiling);
    if (n > qsizetype(std::numeric_limits<uInt>::max()))
        return std::nullopt;
    QByteArray out(cap + 1, '\0');
    z_stream stream{};
    // Negative window bits select raw DEFLATE, without the zlib header and trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    stream.avail_in = uInt(n);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(cap + 1);
    // One pass into cap + 1 bytes: a stream that needs more than the cap fills the buffer and is refused.
    const int status = ::inflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END || written == 0 || written > cap)
        return std::nullopt;
    out.truncate(written);
    return out;
}

QByteArray ulebBytes(quint64 value)
{
    QByteArray out;
    // The body runs before the test so that 0 still gives one byte, 00. 300 gives AC 02: the low
    // seven bits with the continuation bit set, then the remaining 2.
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        if (value > 0)
            byte |= 0x80;
        out.append(char(byte));
    } while (value > 0);
    return out;
}

} // namespace SharedAutomerge
