#pragma once

#include "document/ScriptFileStamp.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayDocumentError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class ScriptImporting;

// What reading a script file gives: the script, and what the document notes of the file it came from.
struct ScriptFileRead {
    QuirewellDocumentModel model;
    // Read through an importer (Final Draft, Fountain, text, Word, PDF): it saves as a new native file.
    bool imported = false;
    bool repairedBeatIDs = false;
    // The native file as read, to notice a later change by another program; and its modification time.
    std::optional<ScriptFileStamp> stamp;
    std::optional<QDateTime> modified;
    // What a Word or PDF import did, for the writer.
    std::optional<QString> importNotice;
};

// A native script file as it is now: its stamp, and its script when its bytes are not the ones noted.
struct ScriptFileVersion {
    ScriptFileStamp stamp;
    std::optional<QuirewellDocumentModel> model; // none when the bytes are those noted
    std::optional<QDateTime> modified;
};

// Reads a file of any supported type off the main thread: the extension chooses the reader first ("fdx";
// "pdf" and "docx"; "fountain" and "txt"), then the type name ("final draft", "fountain"), and every other
// file is read as a native script. Every script file is read through `readBoundedFile`: one past
// `maximumScriptFileBytes` or anything but a regular file is refused as not a script before a byte is read,
// and a reader or importer that runs out of memory ends the read with an error.
class ScriptFileReader {
public:
    // Pages done of pages in all, on the main thread, every report before the read ends. A Word or PDF
    // import reports (0, 0) as it starts.
    using Progress = std::function<void(int done, int total)>;

    static QCoro::Task<std::expected<ScriptFileRead, ScreenplayDocumentError>>
    read(QString path, QString typeName, std::shared_ptr<ScriptImporting> importers, Progress progress);
    // The native file at `path` as another program may have left it, off the main thread; `noted` is the
    // digest of the bytes the document holds (its script is read only when the bytes differ).
    static QCoro::Task<std::expected<ScriptFileVersion, ScreenplayDocumentError>> readVersionOnDisk(QString path,
                                                                                                    QByteArray noted);
};
