/*
 * Seals a payload into one self-describing byte string and opens it again. Sealing writes a
 * 32-byte header, deflates and pads the payload if asked, and encrypts the result in place;
 * opening checks the header, authenticates and decrypts, then unpads and inflates, the exact
 * reverse. Both directions feed the header and the context's binding text to the cipher as
 * additional data, so the two must be built byte for byte alike. No state is kept between calls,
 * and failures come back as an E2EEError.
 */
#include "crypto/E2EEEnvelope.h"

#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEPadding.h"
#include "crypto/E2EERandom.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace Qt::StringLiterals;

namespace E2EEEnvelope {

namespace {

using Reason = E2EEError::Reason;

constexpr quint8 Version = 1;
constexpr quint8 Suite = 1;
// Raw DEFLATE: no zlib or gzip wrapper.
constexpr int RawWindowBits = -15;

std::unexpected<E2EEError> failure(Reason reason, QString message)
{
    return std::unexpected(E2EEError{reason, std::move(message)});
}

Bytef* zbytes(const char* data)
{
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

std::expected<QByteArray, E2EEError> deflateBody(QByteArrayView payload)
{
    const auto cannot = [] { return failure(Reason::compression, u"The envelope's body could not be compressed."_s); };
    // zlib counts its buffers in unsigned int. Stopping at half that range leaves room for the
    // output bound, which is larger than the input, to fit as well.
    if (payload.size() > qsizetype(UINT_MAX) / 2)
        return cannot();
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return cannot();
    // deflateBound leaves room for the whole stream, so one call finishes it.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(payload.size()))), Qt::Uninitialized);
    stream.next_in = zbytes(payload.data());
    stream.avail_in = uInt(payload.size());
    stream.next_out = zbytes(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // avail_out now holds the unused space, so the difference is the stream's real length. The
    // stream is released before the status is examined, which covers the failing path too.
    const qsizetype written = out.size() - qsizetype(stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return cannot();
    out.truncate(written);
    return out;
}

std::expected<QByteArray, E2EEError> inflateBody(QByteArrayView body)
{
    const auto doesNotInflate = [] {
        return failure(Reason::compression, u"The envelope's compressed body does not inflate."_s);
    };
    // Some compressors write nothing at all for an empty payload.
    if (body.isEmpty())
        return QByteArray();
    z_stream stream{};
    if (inflateInit2(&stream, RawWindowBits) != Z_OK)
        return doesNotInflate();
    QByteArray out;
    qsizetype written = 0;
    qsizetype fed = 0;
    int status = Z_OK;
    stream.next_in = zbytes(body.data());
    for (;;) {
        // The first size is four times the body, held between 4096 and the cap, and a full buffer
        // doubles. A 500-byte body starts at 4096 rather than 2000, then grows to 8192 and 16384.
        if (written == out.size() && out.size() < InflatedLimit)
            out.resize(qBound<qsizetype>(4096, qMax(4 * body.size(), 2 * out.size()), InflatedLimit));
        const uInt inSlice = uInt(qMin<qsizetype>(body.size() - fed, UINT_MAX));
        const uInt outSlice = uInt(qMin<qsizetype>(out.size() - written, UINT_MAX));
        // next_in is left alone because inflate advances it, but next_out is worked out again each
        // round: resize may have moved the buffer.
        stream.avail_in = inSlice;
        stream.next_out = zbytes(out.data()) + written;
        stream.avail_out = outSlice;
        status = inflate(&stream, Z_NO_FLUSH);
        fed += inSlice - stream.avail_in;
        written += outSlice - stream.avail_out;
        if (status == Z_STREAM_END)
            break;
        // Progress, or a full buffer below the cap: go on. At the cap, a stream that still has output to give
        // stops making progress and fails here.
        if (status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out == 0 && out.size() < InflatedLimit))
            continue;
        // A truncated stream ends up here: its input is spent while the buffer still has room, so
        // inflate reports Z_BUF_ERROR with avail_out above 0.
        break;
    }
    inflateEnd(&stream);
    // Trailing bytes after the end of the stream are not part of any body a compressor makes.
    if (status != Z_STREAM_END || fed != body.size()) {
        // The buffer may already hold part of the plaintext.
        E2EEBytes::wipe(out);
        return doesNotInflate();
    }
    out.truncate(written);
    return out;
}

// Sealing and opening both come through here, which keeps the order the same: header first, then
// the binding as UTF-8. A change to either part makes existing envelopes fail to authenticate.
QByteArray additionalData(QByteArrayView header, const QString& binding)
{
    QByteArray data;
    const QByteArray text = binding.toUtf8();
    data.reserve(header.size() + text.size());
    data.append(header);
    data.append(text);
    return data;
}

} // namespace

std::expected<E2EEEnvelopeHeader, E2EEError> header(QByteArrayView envelope)
{
    // 48 bytes are the header and the tag around an empty body, so past this check the fixed
    // slices below stay in range: key id at 4 to 19, nonce at 20 to 31.
    if (envelope.size() < Overhead)
        return failure(Reason::malformed, u"The envelope is too short."_s);
    const auto byte = [&](qsizetype i) { return quint8(envelope[i]); };
    if (byte(0) != Version)
        return failure(Reason::version, u"Envelope version %1 is not one this build can open."_s.arg(byte(0)));
    if (byte(1) != Suite)
        return failure(Reason::suite, u"Envelope suite %1 is not one this build can open."_s.arg(byte(1)));
    const auto kind = E2EEEnvelopeKinds::fromWireByte(byte(2));
    if (!kind)
        return failure(Reason::kind, u"Envelope kind %1 is not one this build knows."_s.arg(byte(2)));
    // The two known flags add up to 3, so 0 to 3 pass and 4 is refused. An unknown flag could mean
    // a body transformation that opening would not undo.
    if (byte(3) > (Compressed | Padded))
        return failure(Reason::flags, u"Envelope flags %1 include one this build does not understand."_s.arg(byte(3)));
    return E2EEEnvelopeHeader{Version,
                              Suite,
                              *kind,
                              byte(3),
                              envelope.sliced(4, 16).toByteArray(),
                              envelope.sliced(20, E2EEAESGCM::NonceLength).toByteArray()};
}

std::expected<QByteArray, E2EEError> seal(QByteArrayView payload, const E2EEKey& key, const E2EEContext& context,
                                          bool compress, std::optional<bool> pad)
{
    // E2EEKey::make accepts an id of any length. Another length here would shift the nonce and the
    // ciphertext away from the offsets that opening reads.
    if (key.id().size() != E2EEKey::IdLength)
        return failure(Reason::key, u"An envelope key id is 16 bytes."_s);
    const auto binding = context.binding();
    if (!binding)
        return std::unexpected(binding.error());
    const bool padding = pad.value_or(E2EEEnvelopeKinds::paddedByDefault(context.kind));
    // A fresh nonce for each envelope: AES-GCM loses both secrecy and authenticity when a nonce
    // repeats under the same key.
    const QByteArray nonce = E2EERandom::bytes(E2EEAESGCM::NonceLength);

    QByteArray header;
    header.reserve(HeaderLength);
    header.append(char(Version));
    header.append(char(Suite));
    header.append(char(E2EEEnvelopeKinds::wireByte(context.kind)));
    header.append(char((compress ? Compressed : 0) | (padding ? Padded : 0)));
    header.append(key.id());
    header.append(nonce);

    QByteArray deflated;
    if (compress) {
        auto made = deflateBody(payload);
        if (!made)
            return std::unexpected(made.error());
        deflated = std::move(*made);
    }
    // A view into deflated or the caller's payload, so neither may be wiped or changed before the
    // copy into the envelope.
    const QByteArrayView plain = compress ? QByteArrayView(deflated) : payload;
    // With padding, the length must exceed the plain size by at least one, because the marker byte
    // is written even when the payload is empty.
    const qsizetype bodyLength =
        padding ? E2EEPadding::paddedLength(plain.size(), E2EEEnvelopeKinds::paddingFloor(context.kind)) : plain.size();

    // One buffer, written once and sealed where it lies: a large body would otherwise be copied three times.
    QByteArray envelope(header.size() + bodyLength + E2EEAESGCM::TagLength, Qt::Uninitialized);
    char* body = envelope.data() + header.size();
    std::memcpy(envelope.data(), header.constData(), size_t(header.size()));
    if (!plain.isEmpty())
        std::memcpy(body, plain.data(), size_t(plain.size()));
    // The marker shows where the payload ends, whatever bytes it ends with. With 100 payload bytes
    // in a 4096-byte body, the marker sits at index 100 and 3995 zeros follow; they must be
    // written because the buffer is uninitialised.
    if (padding) {
        body[plain.size()] = '\x80';
        std::memset(body + plain.size() + 1, 0, size_t(bodyLength - plain.size() - 1));
    }
    E2EEBytes::wipe(deflated);
    // The ciphertext replaces the plaintext in body and the tag goes directly behind it, where
    // opening expects both in one slice.
    E2EEAESGCM::sealInPlace(key.key(), nonce, body, bodyLength, additionalData(header, *binding), body + bodyLength);
    return envelope;
}

std::expected<QByteArray, E2EEError> open(QByteArrayView envelope, const E2EEKey& key, const E2EEContext& context)
{
    const auto read = header(envelope);
    if (!read)
        return std::unexpected(read.error());
    // Kind and key id are not authenticated yet. These comparisons give a mix-up its own reason; a
    // wrong revision or owner passes them and fails at the tag.
    if (read->kind != context.kind)
        return failure(Reason::kind,
                       u"Expected a %1 envelope, but this one holds %2."_s.arg(E2EEEnvelopeKinds::label(context.kind),
                                                                               E2EEEnvelopeKinds::label(read->kind)));
    if (!E2EEBytes::equal(read->keyId, key.id()))
        return failure(Reason::key, u"The envelope was sealed under a different key."_s);
    const auto binding = context.binding();
    if (!binding)
        return std::unexpected(binding.error());

    // The additional data takes the header bytes as received, not values rebuilt from the parsed
    // struct.
    auto body = E2EEAESGCM::open(key.key(), read->nonce, envelope.sliced(HeaderLength),
                                 additionalData(envelope.first(HeaderLength), *binding));
    if (!body)
        return failure(Reason::authentication, u"The envelope does not authenticate for this key and context."_s);
    QByteArray plain = std::move(*body);
    // The flags are acted on once the tag has vouched for them. Padding has to come off first,
    // since inflateBody refuses bytes after the end of the stream.
    if (read->flags & Padded) {
        auto unpadded = E2EEPadding::unpad(std::move(plain));
        if (!unpadded)
            return std::unexpected(unpadded.error());
        plain = std::move(*unpadded);
    }
    if (read->flags & Compressed) {
        auto inflated = inflateBody(plain);
        // The compressed form reveals the payload as well, so it is wiped whether or not inflating
        // worked.
        E2EEBytes::wipe(plain);
        return inflated;
    }
    return plain;
}

} // namespace E2EEEnvelope
