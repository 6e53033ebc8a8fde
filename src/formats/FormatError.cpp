/*
 * Builds the errors of the script readers and words them twice: message() for the writer,
 * describe() for the log. Two kinds share one text for the writer, so the log line is where they
 * differ.
 */
#include "formats/FormatError.h"

FormatError FormatError::notWellFormed(const QString& detail)
{
    return {Kind::NotWellFormed, detail};
}

FormatError FormatError::corruptFile(const QString& detail)
{
    return {Kind::CorruptFile, detail};
}

FormatError FormatError::inapplicableEncoding()
{
    return {Kind::InapplicableEncoding, QStringLiteral("no supported text encoding decodes the bytes")};
}

QString FormatError::message() const
{
    switch (kind) {
    case Kind::InapplicableEncoding:
        return QStringLiteral("The file couldn’t be opened because the text encoding of its contents can’t be "
                              "determined.");
    case Kind::NotWellFormed:
    case Kind::CorruptFile:
        break;
    }
    return QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
}

QString FormatError::describe() const
{
    // Indexed by the enum's value, so the order must follow Kind: CorruptFile is 1 and gives
    // "corrupt file".
    static const char* const names[] = {"not well-formed", "corrupt file", "inapplicable encoding"};
    QString text = QString::fromLatin1(names[int(kind)]);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}
