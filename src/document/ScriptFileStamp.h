#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file on disk as one stat tells it (device, inode, size, modification time to the nanosecond), with the
// digest of its bytes once they were read or written. Two stamps with the same stat are taken to hold the
// same bytes; when the stat moved, the digests tell whether the bytes did (a touch, or a copy of the same
// bytes, moves only the stat).
struct ScriptFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray digest; // SHA-256 of the bytes; empty when they were not read

    // The stat of the file `path` names, a symbolic link followed; nothing when there is no such file.
    static std::optional<ScriptFileStamp> of(const QString& path);
    static QByteArray digestOf(const QByteArray& bytes);

    bool sameStat(const ScriptFileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
    // The same bytes: the digests agree, both known.
    bool sameBytes(const ScriptFileStamp& other) const { return !digest.isEmpty() && digest == other.digest; }
};
