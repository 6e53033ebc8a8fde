#pragma once

#include <QList>
#include <QString>

#include <optional>

// The script formats the library lists, each known by its file extension. PDF and Word files open
// as scripts too, but never appear in the library.
enum class ScreenplayFileFormat {
    quirewell,       // "qwg", the application's own script file
    legacyQuirewell, // "loamfold", the earlier native format, read by the same reader
    finalDraft,      // "fdx"
    fountain,        // "fountain"
    plainText,       // "txt"
};

namespace ScreenplayFileFormats {

// Every format, in the order above.
QList<ScreenplayFileFormat> all();

// The file extension of a format, which is also its stored name.
QString rawValue(ScreenplayFileFormat format);

// The format of a file, chosen by its extension in lower case ("Scene.QWG" is a script file); none
// when the extension is not a script format's.
std::optional<ScreenplayFileFormat> forPath(const QString& path);

// The symbol a library row shows for a file of this format.
QString rowSymbol(ScreenplayFileFormat format);

// The short note a library row shows after the file's location; empty for the application's own files.
QString rowDetail(ScreenplayFileFormat format);

} // namespace ScreenplayFileFormats
