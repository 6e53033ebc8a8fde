/*
 * Builds the errors of script reading and writing and turns them into text. The factories fill in
 * kind, path and detail; code that reads a nested record then lengthens the path with inside(),
 * and message() or describe() puts the result into words.
 */
#include "model/ScriptFileError.h"

ScriptFileError ScriptFileError::missingKey(const QString& path)
{
    return {Kind::MissingKey, path, QStringLiteral("required key is missing")};
}

ScriptFileError ScriptFileError::wrongType(const QString& path, const QString& expected)
{
    return {Kind::WrongType, path, QStringLiteral("expected ") + expected};
}

ScriptFileError ScriptFileError::corruptFile()
{
    return {Kind::CorruptFile, {}, {}};
}

// Works on a copy, so the original keeps its path: "omitted" inside "elements[3]" gives
// "elements[3].omitted", while an empty path becomes the prefix alone, with no trailing dot.
ScriptFileError ScriptFileError::inside(const QString& prefix) const
{
    ScriptFileError error = *this;
    if (path.isEmpty())
        error.path = prefix;
    else
        error.path = prefix + u'.' + path;
    return error;
}

QString ScriptFileError::message() const
{
    if (kind == Kind::UnwritableNumber || kind == Kind::WriteFailed)
        return QStringLiteral("The script couldn’t be saved because some of its content can’t be written.");
    return QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
}

QString ScriptFileError::describe() const
{
    // Indexed by the enumerator's value, so the names must stay in the order of Kind.
    static const char* const names[] = {"invalid JSON", "missing key",       "wrong type",
                                        "corrupt file", "unwritable number", "write failed"};
    QString text = QString::fromLatin1(names[int(kind)]);
    if (!path.isEmpty())
        text += QStringLiteral(" at ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}
