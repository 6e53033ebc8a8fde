/*
 * Builds the error value for each way that opening or saving a script can fail, pairing a sentence
 * for the writer with a detail for logs. Each factory fills the struct in the order its fields are
 * declared, so reordering those fields would put texts in the wrong place. Only a failed write
 * passes a disk refusal on; the others leave it at Other.
 */
#include "model/ScreenplayDocumentError.h"

#include "model/ScriptFileError.h"

#include <QFileInfo>

namespace {

QString nameOf(const QString& path)
{
    // "/scripts/draft.txt" gives "draft.txt". An empty path, or one that ends in a slash, has no
    // file name and falls back to "Untitled".
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

} // namespace

ScreenplayDocumentError ScreenplayDocumentError::unreadable(const QString& path, const QString& reason)
{
    return {Kind::Unreadable, QStringLiteral("The file “%1” couldn’t be opened.").arg(nameOf(path)), reason};
}

ScreenplayDocumentError ScreenplayDocumentError::notAScript(const ScriptFileError& error, const QString& path)
{
    // With no path there is no file to quote, and the wording below would speak of a file called
    // “Untitled”.
    if (path.isEmpty())
        return {Kind::NotAScript, error.message(), error.describe()};
    return {
        Kind::NotAScript,
        QStringLiteral("The file “%1” couldn’t be opened because it isn’t in the correct format.").arg(nameOf(path)),
        error.describe()};
}

ScreenplayDocumentError ScreenplayDocumentError::unsupportedType(const QString& path)
{
    // The detail is what follows the last dot of the file name, and is empty for a name without
    // one.
    return {Kind::UnsupportedType,
            QStringLiteral("The file “%1” couldn’t be opened because scripts of this kind can’t be read yet.")
                .arg(nameOf(path)),
            QFileInfo(path).suffix()};
}

ScreenplayDocumentError ScreenplayDocumentError::importFailed(const QString& message)
{
    return {Kind::ImportFailed, message, message};
}

ScreenplayDocumentError ScreenplayDocumentError::noPermission(const QString& path)
{
    return {Kind::NoPermission, QStringLiteral("You don’t have permission to save the file “%1”.").arg(nameOf(path)),
            QStringLiteral("save refused for this script")};
}

ScreenplayDocumentError ScreenplayDocumentError::writeFailed(const QString& path, const QString& reason,
                                                             DiskRefusal refusal)
{
    return {Kind::WriteFailed, FileWriteFailure::message(refusal, nameOf(path)), reason, refusal};
}

ScreenplayDocumentError ScreenplayDocumentError::writeFailed(const FileWriteFailure& failure)
{
    // Goes through the overload above so that both ways of reporting a failed write give the same
    // text.
    return writeFailed(failure.path, failure.reason, failure.refusal);
}

ScreenplayDocumentError ScreenplayDocumentError::openElsewhere(const QString& path)
{
    return {Kind::OpenElsewhere,
            QStringLiteral("The file “%1” couldn’t be saved because it is open in another window. Choose another "
                           "name, or close that script first.")
                .arg(nameOf(path)),
            QStringLiteral("the file is another open script's")};
}

ScreenplayDocumentError ScreenplayDocumentError::changedOnDisk(const QString& path)
{
    return {Kind::ChangedOnDisk, QStringLiteral("“%1” was changed by another program.").arg(nameOf(path)),
            QStringLiteral("the file changed on disk since it was read or saved")};
}
