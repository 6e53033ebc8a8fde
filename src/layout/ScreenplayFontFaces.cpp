/*
 * Makes the bold and italic faces of the screenplay font distinguishable, loading patched copies
 * of the font files when the system's family lacks those styles. ensureRegistered() asks the font
 * database first and only then goes through the folders. Each file read there passes through
 * relabeled(), which changes the bytes in memory and leaves the disk alone. That patching works on
 * raw big-endian OpenType data: findTable() locates tables through the directory, relabeledNames()
 * builds a new name table, and checksum() runs last because it must cover the finished bytes. The
 * cached answer is shared between threads under a mutex.
 */
#include "layout/ScreenplayFontFaces.h"

#include "layout/LayoutLogging.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace ScreenplayFontFaces {

namespace {

// Where a table's bytes lie and where the directory describes it; the latter lets relabeled()
// patch the same record afterwards.
struct TableRecord {
    qsizetype recordAt = 0; // where the record sits in the table directory
    quint32 offset = 0;
    quint32 length = 0;
};

// Reads without a range check, so a caller first makes sure that the two bytes (four for the
// 32-bit helpers) lie within the data.
quint16 read16(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// data() detaches a shared array first, so writing into a copy leaves the font it was copied from
// unchanged.
void write16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToBigEndian<quint16>(value, bytes.data() + at);
}

void write32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToBigEndian<quint32>(value, bytes.data() + at);
}

// Walks the table directory, which follows the 12-byte header with 16 bytes per table: 10 tables
// need 12 + 160 = 172 bytes. The font must hold at least 12 bytes, because the count is read
// unchecked. Empty when the directory or the table found runs past the end of the data.
std::optional<TableRecord> findTable(const QByteArray& font, const char (&tag)[5])
{
    const quint16 count = read16(font, 4);
    if (12 + qsizetype(count) * 16 > font.size())
        return std::nullopt;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 12 + qsizetype(i) * 16;
        if (memcmp(font.constData() + at, tag, 4) != 0)
            continue;
        // A directory record is tag, checksum, offset and length, 4 bytes each.
        TableRecord record{at, read32(font, at + 8), read32(font, at + 12)};
        if (qsizetype(record.offset) + record.length > font.size())
            return std::nullopt;
        return record;
    }
    return std::nullopt;
}

// Adds the range up as big-endian 32-bit words and lets the sum wrap, as OpenType defines it. A
// partial last word is filled with zero bytes: for a length of 5 the second word is the fifth byte
// shifted left by 24.
quint32 checksum(const QByteArray& bytes, qsizetype offset, qsizetype length)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (offset + i + k < offset + length ? quint8(bytes[offset + i + k]) : 0);
        sum += word;
    }
    return sum;
}

// A name table entry that holds its string itself, so that entries can be sorted before string
// offsets are assigned.
struct NameRecord {
    quint16 platform = 0;
    quint16 encoding = 0;
    quint16 language = 0;
    quint16 nameID = 0;
    QByteArray text;
};

// The name table with the family, style, full and PostScript names of the face, and without the
// typographic family and style names that some packagings got wrong.
QByteArray relabeledNames(const QByteArray& table, const QString& style)
{
    QList<NameRecord> records;
    if (table.size() >= 6) {
        const quint16 count = read16(table, 2);
        const quint16 storage = read16(table, 4);
        // Stops at the first record that does not fit whole in the table, whatever the count says.
        for (quint16 i = 0; i < count && 6 + (qsizetype(i) + 1) * 12 <= table.size(); ++i) {
            const qsizetype at = 6 + qsizetype(i) * 12;
            NameRecord record{
                read16(table, at), read16(table, at + 2), read16(table, at + 4), read16(table, at + 6), {}};
            const qsizetype start = qsizetype(storage) + read16(table, at + 10);
            const qsizetype length = read16(table, at + 8);
            static const QList<quint16> replaced{1, 2, 3, 4, 6, 16, 17};
            // Names that are written anew below are dropped, and so are entries whose string runs
            // past the table; the others are carried over byte for byte.
            if (replaced.contains(record.nameID) || start + length > table.size())
                continue;
            record.text = table.mid(start, length);
            records.append(record);
        }
    }

    const QString familyName = QString::fromLatin1(family);
    const QString fullName = familyName + u' ' + style;
    const QString postScriptName = QString(familyName).remove(u' ') + u'-' + QString(style).remove(u' ');
    const std::pair<quint16, QString> names[] = {
        {1, familyName}, {2, style}, {3, fullName}, {4, fullName}, {6, postScriptName}};
    // Each name goes in twice: in single bytes for the Macintosh platform (1, 0, 0) and in
    // big-endian UTF-16 for Windows US English (3, 1, 0x409).
    for (const auto& [id, text] : names) {
        records.append({1, 0, 0, id, text.toLatin1()});
        QByteArray utf16(text.size() * 2, Qt::Uninitialized);
        qToBigEndian<char16_t>(text.utf16(), text.size(), utf16.data());
        records.append({3, 1, 0x409, id, utf16});
    }
    // The format requires the records in this order of keys.
    std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.nameID)
            < std::tie(b.platform, b.encoding, b.language, b.nameID);
    });

    // The strings follow the 6-byte header and the 12-byte records, at 126 when there are ten. The
    // offsets in the records count from here, not from the start of the table.
    const qsizetype storageStart = 6 + records.size() * 12;
    QByteArray result(storageStart, '\0');
    write16(result, 0, 0);
    write16(result, 2, quint16(records.size()));
    write16(result, 4, quint16(storageStart));
    QByteArray storage;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const NameRecord& record = records[i];
        const qsizetype at = 6 + i * 12;
        write16(result, at, record.platform);
        write16(result, at + 2, record.encoding);
        write16(result, at + 4, record.language);
        write16(result, at + 6, record.nameID);
        write16(result, at + 8, quint16(record.text.size()));
        write16(result, at + 10, quint16(storage.size()));
        storage += record.text;
    }
    // Offsets into the strings are 16-bit.
    if (storage.size() > 0xffff)
        return {};
    return result + storage;
}

struct FaceFile {
    const char* fileName;
    bool bold;
    bool italic;
};

constexpr FaceFile faceFiles[] = {
    {"Courier Prime.otf", false, false},
    {"Courier Prime Bold.otf", true, false},
    {"Courier Prime Italic.otf", false, true},
    {"Courier Prime Bold Italic.otf", true, true},
};

// Whether the system tells the family's bold and italic faces from the regular one.
bool familyHasStyles()
{
    const QString name = QString::fromLatin1(family);
    if (!QFontDatabase::hasFamily(name))
        return false;
    // The two may come from different styles: Regular, Bold and Italic are enough without a Bold
    // Italic.
    bool bold = false;
    bool italic = false;
    for (const QString& style : QFontDatabase::styles(name)) {
        bold = bold || QFontDatabase::weight(name, style) >= QFont::Bold;
        italic = italic || QFontDatabase::italic(name, style);
    }
    return bold && italic;
}

// The first folder that yields a face ends the search, so faces of two folders are not mixed. With
// three of the four registered the answer is false, and the three stay registered.
bool registerFromFolders()
{
    for (const QString& folder : searchFolders()) {
        int registered = 0;
        for (const FaceFile& face : faceFiles) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(face.fileName)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = relabeled(file.readAll(), face.bold, face.italic);
            if (!bytes.isEmpty() && QFontDatabase::addApplicationFontFromData(bytes) >= 0)
                ++registered;
        }
        if (registered > 0) {
            qCDebug(lcLayout) << "registered" << registered << "faces of the screenplay font from" << folder;
            return registered == int(std::size(faceFiles));
        }
    }
    return false;
}

} // namespace

QStringList searchFolders()
{
    QStringList folders;
    for (const char* sub : {"fonts/opentype/courier-prime", "fonts/truetype/courier-prime"})
        folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QString::fromLatin1(sub),
                                             QStandardPaths::LocateDirectory);
    return folders;
}

bool ensureRegistered()
{
    // Held while the answer is worked out, so that threads calling together wait instead of
    // registering the faces twice. A negative answer is kept too and not tried again.
    static QMutex mutex;
    static std::optional<bool> usable;
    QMutexLocker lock(&mutex);
    if (!usable)
        usable = familyHasStyles() || registerFromFolders();
    return *usable;
}

QByteArray relabeled(const QByteArray& font, bool bold, bool italic)
{
    if (font.size() < 12)
        return {};
    const auto os2 = findTable(font, "OS/2");
    const auto head = findTable(font, "head");
    const auto name = findTable(font, "name");
    // The least lengths cover the fields written below; the selection flags, for one, take bytes
    // 62 and 63 of OS/2.
    if (!os2 || os2->length < 64 || !head || head->length < 54 || !name)
        return {};

    QByteArray result = font;
    write16(result, os2->offset + 4, bold ? 700 : 400);
    // Clears the italic (0x01), bold (0x20) and regular (0x40) bits, together 0x61, and keeps the
    // rest. Bold italic then sets 0x21, and a plain face 0x40.
    const quint16 selection = read16(result, os2->offset + 62) & ~quint16(0x0061);
    write16(result, os2->offset + 62,
            selection | (italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0));
    write16(result, head->offset + 44, (bold ? 0x1 : 0) | (italic ? 0x2 : 0));

    const QString style = bold && italic ? QStringLiteral("Bold Italic")
        : bold                           ? QStringLiteral("Bold")
        : italic                         ? QStringLiteral("Italic")
                                         : QStringLiteral("Regular");
    // The new name table goes at the end, so that no other table moves.
    result.append(QByteArray((4 - result.size() % 4) % 4, '\0'));
    const QByteArray names = relabeledNames(font.mid(name->offset, name->length), style);
    if (names.isEmpty())
        return {};
    // The old name table stays in the data, but the directory record now leads here. The recorded
    // length leaves out the padding.
    const quint32 namesAt = quint32(result.size());
    result.append(names);
    result.append(QByteArray((4 - result.size() % 4) % 4, '\0'));
    write32(result, name->recordAt + 8, namesAt);
    write32(result, name->recordAt + 12, quint32(names.size()));

    // Table checksums, and the whole-font adjustment kept in the head table.
    write32(result, head->offset + 8, 0);
    // Only these three tables have changed. The head table is summed while its adjustment field is
    // zero, as the format asks.
    for (const TableRecord& table : {*os2, *head, TableRecord{name->recordAt, namesAt, quint32(names.size())}})
        write32(result, table.recordAt + 4, checksum(result, table.offset, table.length));
    // Comes last because the sum also covers the directory, with the checksums just written. The
    // field is set to what brings the whole font's sum to 0xB1B0AFBA.
    write32(result, head->offset + 8, 0xB1B0AFBAu - checksum(result, 0, result.size()));
    return result;
}

} // namespace ScreenplayFontFaces
