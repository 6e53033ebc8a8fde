/*
 * Cleans a folder name and bounds its length; the limit is applied after white space is collapsed,
 * so dropped spaces don't count.
 */
#include "cloud/library/CloudFolderName.h"

#include "platform/TextBoundaries.h"

namespace {

constexpr qsizetype maximumCharacters = 64;

bool isSpace(QChar c)
{
    // No white space lies outside the basic plane, so a surrogate half is never one.
    return !c.isSurrogate() && TextBoundaries::isWhitespaceOrNewline(c.unicode());
}

} // namespace

namespace CloudFolderName {

QString normalize(const QString& name)
{
    QString result;
    result.reserve(name.size());
    bool pendingSpace = false;
    for (const QChar c : name) {
        if (isSpace(c)) {
            // Stays false before the first kept character, and a trailing run is never followed by
            // one: "  a \n b " gives "a b".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace)
            result.append(u' ');
        pendingSpace = false;
        result.append(c);
    }
    return result;
}

std::optional<QString> valid(const QString& name)
{
    const QString normalized = normalize(name);
    if (normalized.isEmpty())
        return std::nullopt;
    const QList<qsizetype> boundaries = TextBoundaries::graphemeBoundaries(normalized);
    // n characters have n + 1 boundaries, so at(64) is the UTF-16 offset where the 65th begins.
    if (boundaries.size() - 1 <= maximumCharacters)
        return normalized;
    return normalized.left(boundaries.at(maximumCharacters));
}

} // namespace CloudFolderName
