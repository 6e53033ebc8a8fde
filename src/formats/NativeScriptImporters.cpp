/*
 * Hands each script format to its parser and turns that parser's own error into the
 * ScreenplayDocumentError the document layer expects. Every refusal is logged on the way, and the
 * log names the file without its folders. The FDX and Fountain calls get bytes already read, while
 * the Word and PDF call gets a path and leaves the reading to the import below it.
 */
#include "formats/NativeScriptImporters.h"

#include "formats/FormatsLogging.h"
#include "formats/NativeScreenplayFileImport.h"
#include "formats/fdx/NativeFDXParser.h"
#include "formats/fountain/NativeFountainParser.h"
#include "model/ScreenplayDocumentError.h"
#include "platform/MainThread.h"

#include <QFileInfo>

namespace {

// message() goes to the writer and describe() becomes the detail, so the log and the error carry
// the same technical reason.
ScreenplayDocumentError refused(const QString& path, const FormatError& error)
{
    qCInfo(lcFormats) << "import of" << QFileInfo(path).fileName() << "refused:" << error.describe();
    return {ScreenplayDocumentError::Kind::ImportFailed, error.message(), error.describe()};
}

} // namespace

std::expected<QuirewellDocumentModel, ScreenplayDocumentError> NativeScriptImporters::fdx(const QByteArray& data,
                                                                                          const QString& path)
{
    auto model = NativeFDXParser::parse(data, path);
    if (!model)
        return std::unexpected(refused(path, model.error()));
    return std::move(*model);
}

std::expected<QuirewellDocumentModel, ScreenplayDocumentError> NativeScriptImporters::fountain(const QByteArray& data,
                                                                                               const QString& path)
{
    auto model = NativeFountainParser::parse(data, path);
    if (!model)
        return std::unexpected(refused(path, model.error()));
    return std::move(*model);
}

std::expected<ScriptImporting::Imported, ScreenplayDocumentError>
NativeScriptImporters::fileImport(const QString& path, const Progress& progress)
{
    // Rendering pages and recognising their text takes seconds: never where the interface runs.
    expectOffMainThread("importing a Word or PDF script");
    auto imported = NativeScreenplayFileImport::model(path, progress);
    if (imported)
        return Imported{std::move(imported->model), std::move(imported->notice)};

    using Kind = NativeScreenplayFileImport::ImportError::Kind;
    const NativeScreenplayFileImport::ImportError& error = imported.error();
    qCInfo(lcFormats) << "import of" << QFileInfo(path).fileName() << "failed:" << error.message() << error.detail;
    // A file the system could not read is reported as unreadable, with its path, apart from files
    // whose content was refused.
    if (error.kind == Kind::ReadFailed)
        return std::unexpected(ScreenplayDocumentError::unreadable(path, error.detail));
    // An error may come without a detail; the message then stands in for it.
    return std::unexpected(ScreenplayDocumentError{ScreenplayDocumentError::Kind::ImportFailed, error.message(),
                                                   error.detail.isEmpty() ? error.message() : error.detail});
}
