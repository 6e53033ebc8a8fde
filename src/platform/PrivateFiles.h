#pragma once

#include "platform/FileReplacement.h"

#include <QByteArray>
#include <QString>

#include <expected>

// The application's data folder and the private files kept in it: folders the application creates
// there are 0700 and files 0600, and every file is replaced whole or not at all.

// Why a private write or folder failed, with the text to show the writer.
struct PrivateFileError {
    enum class Kind {
        CreateFolder, // a folder on the way could not be made (or a file stands in its place)
        Open,         // the file could not be opened for writing
        Write,        // writing the new contents failed; the old file is untouched
    };

    Kind kind = Kind::Write;
    QString path;                             // the file or folder concerned
    QString reason;                           // the system's description of the failure
    DiskRefusal refusal = DiskRefusal::Other; // why, in the writer's terms

    QString message() const;
};

// The product's folder in the user's data folder ($XDG_DATA_HOME/Quirewell). Only composes the path.
QString applicationDataFolder();

// Creates `folder` and any missing parents, each new one 0700, and makes `folder` itself 0700 if it
// already existed with wider permissions. Blocks on the disk: keep it off the main thread where the
// folder may not exist yet.
std::expected<void, PrivateFileError> ensurePrivateFolder(const QString& folder);

// Makes the file at `path` private for a writer that is not ours (such as QSettings): its folder as
// ensurePrivateFolder() does, the file created empty as 0600 when missing, else narrowed to 0600 when
// others may read it. Blocks on the disk.
std::expected<void, PrivateFileError> ensurePrivateFile(const QString& path);

// Replaces the file at `path` with `contents` atomically (the old contents stay whole if anything
// fails), as a 0600 file, creating its folder (0700) when missing. Blocks on the disk.
std::expected<void, PrivateFileError> writePrivateFile(const QString& path, const QByteArray& contents);
