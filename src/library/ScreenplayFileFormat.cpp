/*
 * Maps each screenplay format to its file extension, row symbol and detail text, and a path back
 * to its format. rawValue() is the one table of extensions: forPath() compares a path's
 * lower-cased suffix with its strings, so they must stay lower case and distinct.
 */
#include "library/ScreenplayFileFormat.h"

#include <QFileInfo>

namespace ScreenplayFileFormats {

// forPath() searches this list, so a format left out of it would not be recognised.
QList<ScreenplayFileFormat> all()
{
    return {ScreenplayFileFormat::quirewell, ScreenplayFileFormat::legacyQuirewell, ScreenplayFileFormat::finalDraft,
            ScreenplayFileFormat::fountain, ScreenplayFileFormat::plainText};
}

QString rawValue(ScreenplayFileFormat format)
{
    switch (format) {
    case ScreenplayFileFormat::quirewell:
        return QStringLiteral("qwg");
    case ScreenplayFileFormat::legacyQuirewell:
        return QStringLiteral("loamfold");
    case ScreenplayFileFormat::finalDraft:
        return QStringLiteral("fdx");
    case ScreenplayFileFormat::fountain:
        return QStringLiteral("fountain");
    case ScreenplayFileFormat::plainText:
        return QStringLiteral("txt");
    }
    // Reached only for a value that is none of the enumerators above.
    return {};
}

std::optional<ScreenplayFileFormat> forPath(const QString& path)
{
    // Only the last extension counts: "Pilot.rev.fdx" is a Final Draft file.
    const QString extension = QFileInfo(path).suffix().toLower();
    // "Pilot.FDX" gives "fdx" and matches finalDraft; "Pilot" gives an empty suffix, which equals
    // no raw value, so the result is none.
    for (const ScreenplayFileFormat format : all()) {
        if (rawValue(format) == extension)
            return format;
    }
    return std::nullopt;
}

QString rowSymbol(ScreenplayFileFormat format)
{
    switch (format) {
    case ScreenplayFileFormat::quirewell:
    case ScreenplayFileFormat::legacyQuirewell:
        return QStringLiteral("doc.text");
    case ScreenplayFileFormat::finalDraft:
        return QStringLiteral("doc.richtext");
    case ScreenplayFileFormat::fountain:
    case ScreenplayFileFormat::plainText:
        return QStringLiteral("doc.plaintext");
    }
    return {};
}

// Empty for quirewell, so a caller can't tell that format from an unknown value by this text.
QString rowDetail(ScreenplayFileFormat format)
{
    switch (format) {
    case ScreenplayFileFormat::quirewell:
        return {};
    case ScreenplayFileFormat::legacyQuirewell:
        return QStringLiteral("Quirewell (Legacy)");
    case ScreenplayFileFormat::finalDraft:
        return QStringLiteral("Final Draft");
    case ScreenplayFileFormat::fountain:
        return QStringLiteral("Fountain");
    case ScreenplayFileFormat::plainText:
        return QStringLiteral("Plain Text");
    }
    return {};
}

} // namespace ScreenplayFileFormats
