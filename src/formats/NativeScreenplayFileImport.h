#pragma once

#include "formats/layout/NativeLayoutImport.h"
#include "model/QuirewellDocumentModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>

class FileImportReader;

// Imports a Word (".docx") or PDF script: a reader turns the file into pages of positioned text, the
// layout recognition types them, and the result becomes a new script and a one-line notice. Slow and
// blocking (text recognition included): call it away from the main thread. Stateless.
namespace NativeScreenplayFileImport {

struct ImportError {
    enum class Kind {
        Unreadable,        // neither "pdf" nor "docx", or a PDF that does not open
        NoText,            // a PDF with no text in its text layer nor on its page images
        NotAWordFile,      // not a ZIP archive, or no readable main document with a body
        ReadFailed,        // the file could not be read from disk (the system's message is the detail)
        RecognitionFailed, // the text recogniser could not run on a page image
        ModuleMissing,     // the Word and PDF import module could not be loaded (the detail says why)
    };

    Kind kind = Kind::Unreadable;
    QString detail;

    QString message() const;
};

struct Outcome {
    NativeLayoutImport::Result result;
    bool readFromImage = false;
};

// What the import module reads from a file, before the layout recognition.
struct PagesRead {
    QList<NativeLayoutImport::Page> pages;
    bool readFromImage = false;
    // The title the file's own information gives (a PDF's Title), as its writer typed it; empty when none.
    QString documentTitle;
};

struct Imported {
    QuirewellDocumentModel model;
    QString notice;
};

// Reports how far a long import has come: pages done of pages in all.
using Progress = std::function<void(int done, int total)>;

// Loads the import module on the first Word or PDF file (FileImportModule).
std::expected<Outcome, ImportError> importScreenplay(const QString& path, const Progress& progress = {});
// The same with the module given, or the reason there is none.
std::expected<Outcome, ImportError> importScreenplay(const QString& path, const Progress& progress,
                                                     const std::expected<FileImportReader*, QString>& module);
std::expected<Imported, ImportError> model(const QString& path, const Progress& progress = {},
                                           const QDateTime& now = QDateTime::currentDateTimeUtc());

// The title found on the pages as the file's own information spells it, when the two differ only in
// case (a title page prints its title in capitals); the title found on the pages otherwise.
std::optional<QString> titleAsWritten(const std::optional<QString>& onPage, const QString& documentTitle);

// "Imported 42 elements from Word." and the sentences on judgement calls and page images.
QString notice(const Outcome& outcome, bool fromPdf);

} // namespace NativeScreenplayFileImport
