#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Why a whole-file read was refused or failed.
struct BoundedReadError {
    enum class Kind {
        Unreadable, // the file could not be opened or read
        NotAFile,   // a folder, device, pipe or socket: nothing a document is kept in
        TooLarge,   // more bytes than the caller's limit
    };

    Kind kind = Kind::Unreadable;
    QString detail; // the system's words, or what was refused
};

// Reads the regular file at `path` whole, refusing it once it holds more than `limit` bytes: the size the
// file reports is checked first, and the read itself stops at `limit` + 1 bytes, so a file that grows, or
// lies about its size, never takes more memory than that. Blocks on the disk.
std::expected<QByteArray, BoundedReadError> readBoundedFile(const QString& path, qint64 limit);
