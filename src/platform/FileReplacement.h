#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>

// Replacing a file whole or not at all, below every area that writes one (script files, exports, the
// private stores of the data folder).
//
// The bytes go to a hidden temporary file beside the target, unbuffered, so that a write the disk refuses
// (a full disk, a quota, a file-size limit) shows in that write's own count; the file is synced and closed,
// both checked, and only then renamed over the target. On any failure the temporary file goes and the old
// file stays as it was. (Qt's QSaveFile, as of 6.4, renames even when the flush of its buffer failed.)

// Why the disk refused, in the terms the writer is told.
enum class DiskRefusal {
    NoSpace,      // the disk or the writer's quota is full, or the file would be larger than allowed
    NoPermission, // the file or its folder may not be written by this user
    FolderGone,   // the folder the file was to go in no longer exists
    ReadOnlyDisk, // the disk is mounted read-only
    Other,
};

struct FileWriteFailure {
    DiskRefusal refusal = DiskRefusal::Other;
    QString path;   // the file that was to be replaced
    QString reason; // the system's description of the failure, for logs

    // The refusal an errno value stands for.
    static DiskRefusal refusalOf(int error);
    // What the writer is told of a file named `name` (a file name, not a path) that could not be saved:
    // "There isn't enough space on the disk to save “X”." and the like.
    static QString message(DiskRefusal refusal, const QString& name);
    QString message() const;
};

enum class ReplacedFileMode {
    KeepOrDefault, // the old file's permissions, or those of a new file of the writer's (0666 less the umask)
    Private,       // 0600, set before the first byte goes in
};

// Writes `bytes` to the open file `fd` unbuffered and syncs it, each step checked: 0 when every byte is on
// the disk, else the errno that stopped it. (A file system that cannot sync still holds what was written.)
int writeAndSync(int fd, QByteArrayView bytes);

// Replaces the file at `path` (a symbolic link's target, when it is one) with `bytes`. An existing file the
// user may not write is refused rather than replaced. Blocks on the disk: off the main thread.
std::expected<void, FileWriteFailure> replaceFileWhole(const QString& path, QByteArrayView bytes,
                                                       ReplacedFileMode mode = ReplacedFileMode::KeepOrDefault);
