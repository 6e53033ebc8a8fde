/*
 * Splits a character cue into an upper-case name and the bracketed groups at its end, leaving out
 * those that only mark a continuation. "Anna (V.O.) (cont'd)" gives the name "ANNA" and the single
 * extension "(V.O.)".
 */
#include "model/ScreenplayCharacterCueParser.h"

#include "model/ModelLogging.h"
#include "platform/IcuRegex.h"
#include "platform/TextCase.h"

namespace ScreenplayCharacterCueParser {

namespace {

// Matches only groups that run to the end of the text, so "ANNA (OLD) SMITH" keeps its brackets in
// the name.
const IcuRegex& trailingGroups()
{
    static const IcuRegex regex = IcuRegex::builtIn(QStringLiteral("(?:\\s*\\([^)]*\\))+\\s*$"));
    return regex;
}

const IcuRegex& oneGroup()
{
    static const IcuRegex regex = IcuRegex::builtIn(QStringLiteral("\\([^)]*\\)"));
    return regex;
}

} // namespace

bool isAutomaticContinuation(const QString& extension)
{
    QString normal = TextCase::upper(extension);
    // Curly apostrophes and spaces are evened out first, so "(Cont’d)" and "( CONT'D )" both
    // match.
    normal.replace(QChar(0x2019), QLatin1Char('\''));
    normal.remove(QLatin1Char(' '));
    return normal == u"(CONT)" || normal == u"(CONT'D)" || normal == u"(CONTINUED)";
}

ScreenplayCharacterCue parse(const QString& text)
{
    const QString upper = TextCase::upper(text.trimmed());
    ScreenplayCharacterCue cue;
    // Without a parenthesis there is nothing to take off, and the expressions need not run.
    if (!upper.contains(QLatin1Char('('))) {
        cue.name = upper.trimmed();
        return cue;
    }
    const std::expected<QString, IcuRegexError> base = trailingGroups().replaceAll(upper, QString());
    if (!base) {
        // A cue the expression cannot read in time keeps its whole text as the name.
        qCWarning(lcModel) << "cue not read:" << base.error().message;
        cue.name = upper.trimmed();
        return cue;
    }
    cue.name = base->trimmed();
    // The cut uses the untrimmed base, whose length is exactly where the removed groups began.
    const QString suffix = upper.mid(base->size());
    const std::expected<QList<IcuRegexMatch>, IcuRegexError> groups = oneGroup().allMatches(suffix);
    if (!groups)
        return cue;
    for (const IcuRegexMatch& match : *groups) {
        const QString group = match.captured();
        if (!isAutomaticContinuation(group))
            cue.extensions.append(group);
    }
    return cue;
}

} // namespace ScreenplayCharacterCueParser
