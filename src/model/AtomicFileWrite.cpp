/*
 * Checks the thread, has the file replaced as a whole, and turns a failure into a document error
 * that carries its cause.
 */
#include "model/AtomicFileWrite.h"

#include "platform/FileReplacement.h"
#include "platform/MainThread.h"

std::expected<void, ScreenplayDocumentError> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    expectOffMainThread("writing a script file");
    if (auto replaced = replaceFileWhole(path, bytes, ReplacedFileMode::KeepOrDefault); !replaced)
        return std::unexpected(ScreenplayDocumentError::writeFailed(replaced.error()));
    return {};
}
