/*
 * Indexes a ZIP archive from its directory and unpacks single members on demand. open() finds the
 * end record, follows its offset to the directory and keeps an entry per record, keyed by name,
 * beside the archive bytes. file() goes from the entry to the local header and on to the data,
 * then copies or inflates it. Offsets are 64-bit, so sums of the format's 32-bit fields cannot
 * wrap before the bounds checks.
 */
#include "formats_import/docx/ZipArchive.h"

#include <QStringDecoder>

#include <zlib.h>

namespace {

constexpr quint32 endOfDirectorySignature = 0x06054b50;
constexpr quint32 directorySignature = 0x02014b50;
constexpr quint32 localHeaderSignature = 0x04034b50;

// Little-endian numbers at an offset the caller has checked.
quint16 u16(const QByteArray& data, qint64 offset)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + offset);
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const QByteArray& data, qint64 offset)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + offset);
    // Each byte is widened before its shift: promoted to int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

QString memberName(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    QString name = decoder.decode(bytes);
    // Names that are not valid UTF-8 become null strings, so in the index they share one key and
    // the last one read replaces the others.
    return decoder.hasError() ? QString() : name;
}

// Raw DEFLATE into a buffer of exactly the expected size; the stream must end there.
std::optional<QByteArray> inflateRaw(QByteArrayView compressed, qint64 expected)
{
    if (expected == 0)
        return QByteArray();
    QByteArray out(expected, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // One call gets the whole input and output: a longer stream runs out of room before
    // Z_STREAM_END, and a shorter one fails the count below.
    const int status = inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != expected)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<ZipArchive> ZipArchive::open(const QByteArray& data)
{
    const qint64 count = data.size();
    if (count < 22)
        return std::nullopt;
    qint64 end = -1;
    // The record is 22 bytes plus a comment of up to 65535, so the search runs back from the last
    // place it fits.
    for (qint64 at = count - 22; at >= std::max<qint64>(0, count - 22 - 65535); --at) {
        if (u32(data, at) == endOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;

    ZipArchive archive;
    archive.m_data = data;
    const quint16 total = u16(data, end + 10);
    qint64 p = u32(data, end + 16);
    for (int record = 0; record < total; ++record) {
        if (p + 46 > count || u32(data, p) != directorySignature)
            break;
        const qint64 nameLength = u16(data, p + 28);
        const qint64 extraLength = u16(data, p + 30);
        const qint64 commentLength = u16(data, p + 32);
        if (p + 46 + nameLength > count)
            break;
        Entry entry;
        entry.method = u16(data, p + 10);
        entry.compressedSize = u32(data, p + 20);
        entry.uncompressedSize = u32(data, p + 24);
        entry.localHeaderOffset = u32(data, p + 42);
        archive.m_entries.insert(memberName(QByteArrayView(data).sliced(p + 46, nameLength)), entry);
        p += 46 + nameLength + extraLength + commentLength;
    }
    return archive;
}

std::optional<QByteArray> ZipArchive::file(const QString& name) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend())
        return std::nullopt;
    const Entry& entry = *found;
    const qint64 count = m_data.size();
    const qint64 header = entry.localHeaderOffset;
    if (header + 30 > count || u32(m_data, header) != localHeaderSignature)
        return std::nullopt;
    // The local header's own name and extra lengths count here, as its extra field may differ from
    // the directory's. With a 17-byte name and no extra field, the data starts at header + 47.
    const qint64 start = header + 30 + u16(m_data, header + 26) + u16(m_data, header + 28);
    const qint64 end = start + entry.compressedSize;
    if (end > count)
        return std::nullopt;
    const QByteArrayView member = QByteArrayView(m_data).sliced(start, end - start);
    switch (entry.method) {
    case 0:
        return member.toByteArray();
    case 8:
        if (entry.uncompressedSize > maxMemberSize)
            return std::nullopt;
        return inflateRaw(member, entry.uncompressedSize);
    default:
        return std::nullopt;
    }
}
