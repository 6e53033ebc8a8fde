#pragma once

#include "platform/FileReplacement.h"

#include <QString>

struct ScriptFileError;

// Why a script could not be opened or saved, with the text shown to the writer. The texts are those of
// the document framework; a reader's or importer's own message passes through unchanged.
struct ScreenplayDocumentError {
    enum class Kind {
        Unreadable,      // the file could not be read from disk
        NotAScript,      // the bytes are not a script this program reads
        UnsupportedType, // no reader for this kind of file is available
        ImportFailed,    // an importer refused the file
        NoPermission,    // this save is not allowed for the script
        WriteFailed,     // the file could not be written; the old file is untouched
        OpenElsewhere,   // the file is another open script's: writing it would undo that window's work
        ChangedOnDisk,   // another program changed the file since it was read or saved: nothing was written
    };

    Kind kind = Kind::Unreadable;
    QString message;                          // for the writer
    QString detail;                           // what went wrong, for logs and tests
    DiskRefusal refusal = DiskRefusal::Other; // for a failed write: why the disk refused it

    static ScreenplayDocumentError unreadable(const QString& path, const QString& reason);
    // `path` names the file that did not read in the message; without it the message is the error's own.
    static ScreenplayDocumentError notAScript(const ScriptFileError& error, const QString& path = {});
    static ScreenplayDocumentError unsupportedType(const QString& path);
    static ScreenplayDocumentError importFailed(const QString& message);
    static ScreenplayDocumentError noPermission(const QString& path);
    static ScreenplayDocumentError writeFailed(const QString& path, const QString& reason,
                                               DiskRefusal refusal = DiskRefusal::Other);
    static ScreenplayDocumentError writeFailed(const FileWriteFailure& failure);
    static ScreenplayDocumentError openElsewhere(const QString& path);
    static ScreenplayDocumentError changedOnDisk(const QString& path);
};
