#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files that survive a crash of the writing process at any instant: a write goes to a temporary file in
// the same folder, which is flushed to the disk, renamed over the target and followed by a flush of the
// folder, so the target is either wholly old or wholly new and a finished write outlives a SIGKILL (and a
// power cut). A removal flushes the folder too. Used by the folder-backed test store; blocking.
namespace DurableFiles {

// Creates missing folders on the way. False when any step failed (the old file, if any, stays whole).
bool write(const QString& path, const QByteArray& bytes);
// Nothing when the file does not exist or cannot be read.
std::optional<QByteArray> read(const QString& path);
// True when the file is gone afterwards (also when it never existed).
bool remove(const QString& path);
// Removes a folder and everything in it; true when it is gone afterwards.
bool removeFolder(const QString& path);
// The names of the files in a folder that end with ".json", none for a missing folder.
QStringList jsonFiles(const QString& folder);

} // namespace DurableFiles
