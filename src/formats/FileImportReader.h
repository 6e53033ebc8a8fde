#pragma once

#include "formats/NativeScreenplayFileImport.h"

#include <QtPlugin>

// What the import module offers: Word and PDF files read into pages of positioned text, which the layout
// recognition then types. The module carries the PDF renderer and the text recogniser and all they link,
// so only an import maps them (FileImportModule loads it). Calls may come from any thread, one at a time
// per call; the module keeps no state between them.
class FileImportReader {
public:
    virtual ~FileImportReader() = default;

    // The pages of a Word document's bytes: one item per paragraph with text, on synthetic pages that
    // break where the document forces a break. Reports progress while it reads, never its last step: the
    // caller reports that once the recognition is done.
    virtual std::expected<QList<NativeLayoutImport::Page>, NativeScreenplayFileImport::ImportError>
    wordPages(const QByteArray& bytes, const NativeScreenplayFileImport::Progress& progress) = 0;

    // The pages of a PDF: its text layer, or text recognised on its page images when that layer is empty
    // or misplaced; with the title of the document's information.
    virtual std::expected<NativeScreenplayFileImport::PagesRead, NativeScreenplayFileImport::ImportError>
    pdfPages(const QString& path, const NativeScreenplayFileImport::Progress& progress) = 0;
};

// Raised with every change to the interface above, so that a stale module is refused, not called.
#define QuirewellFileImportReader_iid "app.quirewell.FileImportReader/2"
Q_DECLARE_INTERFACE(FileImportReader, QuirewellFileImportReader_iid)
