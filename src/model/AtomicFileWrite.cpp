#include "model/AtomicFileWrite.h"

#include "platform/MainThread.h"

#include <QSaveFile>

std::expected<void, ScreenplayDocumentError> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    expectOffMainThread("writing a script file");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(ScreenplayDocumentError::writeFailed(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(ScreenplayDocumentError::writeFailed(path, reason));
    }
    if (!file.commit())
        return std::unexpected(ScreenplayDocumentError::writeFailed(path, file.errorString()));
    return {};
}
