/*
 * Builds ZIP archives in memory, field by field, so that a test can state a size or method that
 * does not fit the bytes. Each member's local header and data go to the output while its directory
 * record gathers in a second buffer, which is appended after the last member and closed by the end
 * record. Word documents are built as archives of two or three parts.
 */
#include "ZipWriter.h"

#include <zlib.h>

namespace ZipWriter {

namespace {

// Low byte first, as ZIP wants; higher bits are dropped, so 70000 is written as 4464.
void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Negative window bits give a bare deflate stream without zlib's header and checksum, the form ZIP
// members hold. The buffer has the size of deflateBound, so one call with Z_FINISH can end the
// stream; the unused rest is cut off.
QByteArray deflateRaw(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray archive(const QList<Member>& members, const QByteArray& comment)
{
    QByteArray out;
    QByteArray directory;
    for (const Member& member : members) {
        const QByteArray name = member.name.toUtf8();
        const QByteArray stored = member.deflate ? deflateRaw(member.data) : member.data;
        // 0xFFFF means not set. An explicit method changes only the number written: 8 with deflate
        // off labels plain bytes as deflated.
        const quint16 method = member.method != 0xFFFF ? member.method : (member.deflate ? 8 : 0);
        const quint32 size = member.claimedSize.value_or(quint32(member.data.size()));
        // Must be taken before the header is written, as the directory points to its first byte.
        // After a stored "a" holding "alpha", the next offset is 30 + 1 + 5 = 36.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put32(out, 0);
        put32(out,
              quint32(crc32(0, reinterpret_cast<const Bytef*>(member.data.constData()), uInt(member.data.size()))));
        // The size of the bytes really written, even when the claimed size below is false.
        put32(out, quint32(stored.size()));
        put32(out, size);
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name + stored;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, 0);
        put32(directory, quint32(stored.size()));
        put32(directory, size);
        put16(directory, quint32(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(members.size()));
    put16(out, quint32(members.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, quint32(comment.size()));
    out += comment;
    return out;
}

QByteArray docx(const QString& documentXml, const QString& stylesXml)
{
    QList<Member> members{{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                          {QStringLiteral("word/document.xml"), documentXml.toUtf8()}};
    // Without styles the part is left out, not written empty.
    if (!stylesXml.isEmpty())
        members.append({QStringLiteral("word/styles.xml"), stylesXml.toUtf8()});
    return archive(members);
}

} // namespace ZipWriter
