#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A read-only ZIP archive held in memory: its central directory is indexed once, and members are handed
// out by name, stored or compressed with raw DEFLATE. The archive is outside input: every read stays
// inside its bytes, and no member inflates to more than `maxMemberSize` bytes.
class ZipArchive {
public:
    static constexpr qint64 maxMemberSize = 64 * 1024 * 1024;

    // Nothing when the bytes are no ZIP archive (too short, or no end-of-directory record). A damaged
    // central directory ends the index early; the members before the damage stay readable.
    static std::optional<ZipArchive> open(const QByteArray& data);

    // The member's bytes, or nothing when it is missing, damaged, of a compression this reader does not
    // know, too large, or not of the size the directory gives. Names match exactly, case included.
    std::optional<QByteArray> file(const QString& name) const;

    qsizetype memberCount() const { return m_entries.size(); }

private:
    struct Entry {
        quint16 method = 0;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
        qint64 localHeaderOffset = 0;
    };

    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};
