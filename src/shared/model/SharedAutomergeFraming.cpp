/*
 * Decodes chunk headers and the variable-length integers in them, checking bounds before each read
 * so that short input gives nothing.
 */
#include "shared/model/SharedAutomergeFraming.h"

namespace SharedAutomerge::Framing {

namespace {
constexpr char Magic[] = {char(0x85), char(0x6F), char(0x4A), char(0x83)};
}

std::optional<quint64> readUleb(QByteArrayView bytes, qsizetype& at)
{
    quint64 value = 0;
    // Eight bytes of seven bits make 56 bits, so the value fits a quint64. `at` moves only on
    // success.
    for (int i = 0; i < 8; ++i) {
        if (at + i >= bytes.size())
            return std::nullopt;
        const quint8 byte = quint8(bytes[at + i]);
        value |= quint64(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) {
            at += i + 1;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<Frame> readFrame(QByteArrayView bytes, qsizetype p)
{
    const qsizetype n = bytes.size();
    // Four bytes of magic, four of checksum, the type and at least one length byte.
    if (p < 0 || n - p < 10)
        return std::nullopt;
    if (bytes.sliced(p, 4) != QByteArrayView(Magic, 4))
        return std::nullopt;
    Frame frame;
    frame.checksum = bytes.sliced(p + 4, 4);
    frame.type = quint8(bytes[p + 8]);
    qsizetype q = p + 9;
    const auto length = readUleb(bytes, q);
    // Compared unsigned, before the cast below, so a huge length cannot turn negative.
    if (!length || *length > quint64(n - q))
        return std::nullopt;
    frame.contentsBegin = q;
    frame.contentsEnd = q + qsizetype(*length);
    return frame;
}

} // namespace SharedAutomerge::Framing
