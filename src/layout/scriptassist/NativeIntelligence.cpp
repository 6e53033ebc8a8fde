/*
 * Reads cue names, scene headings and location spellings with a shared set of compiled
 * expressions. Cue bases go through the memo, and buildContext combines them with the parts of the
 * nearest heading above an element. Apart from the compiled expressions and the memo, no state
 * outlives a call.
 */
#include "layout/scriptassist/NativeIntelligence.h"

#include "layout/LayoutLogging.h"
#include "layout/scriptassist/CueNameMemo.h"
#include "layout/scriptassist/ScriptAssistText.h"
#include "model/ScreenplayElement.h"
#include "platform/IcuRegex.h"

#include <algorithm>

using namespace ScriptAssistText;

namespace NativeIntelligence {

namespace {

// The built-in expressions, compiled once; every search keeps the wrapper's time limit.
struct Expressions {
    IcuRegex sceneIntro = IcuRegex::builtIn(QString::fromUtf16(sceneIntroPattern));
    IcuRegex looseIntro = IcuRegex::builtIn(QString::fromUtf16(looseIntroPattern));
    IcuRegex group = IcuRegex::builtIn(QStringLiteral("\\s*\\([^)]*\\)\\s*"));
    IcuRegex whitespaceRun = IcuRegex::builtIn(QStringLiteral("\\s+"));
    IcuRegex article = IcuRegex::builtIn(QStringLiteral("^(THE|A|AN)\\s+"));
    IcuRegex punctuation = IcuRegex::builtIn(QStringLiteral("[.,'`\u2019-]"));
};

const Expressions& expressions()
{
    // Built on first use; C++ makes this initialisation happen once even when several threads
    // arrive together.
    static const Expressions compiled;
    return compiled;
}

// Every match replaced; a text the expression cannot read in time is left as it is.
QString replaced(const IcuRegex& expression, const QString& text, const QString& with)
{
    std::expected<QString, IcuRegexError> result = expression.replaceAll(text, with);
    if (!result) {
        qCWarning(lcLayout) << "writing insights: text not read:" << result.error().message;
        return text;
    }
    return *result;
}

QString deriveCueBase(const QString& cueText)
{
    QString text = upper(trimmedWhitespace(cueText));
    if (text.contains(u'('))
        text = replaced(expressions().group, text, QStringLiteral(" "));
    // Runs after the groups became spaces, so that "DR.  SMITH" and "DR. SMITH" end as one base.
    text = replaced(expressions().whitespaceRun, text, QStringLiteral(" "));
    return trimmedBlanks(text);
}

bool isUsableHeading(const ScreenplayElement& element)
{
    return element.type() == ElementType::Scene && !trimmedBlanks(element.text()).isEmpty();
}

} // namespace

CueNameMemo& cueBases()
{
    static CueNameMemo memo(deriveCueBase);
    return memo;
}

QString cueBase(const QString& cueText)
{
    return cueBases().name(cueText);
}

NativeSceneHeadingParts sceneHeadingParts(const QString& text)
{
    const QString heading = upper(trimmedBlanks(text));
    NativeSceneHeadingParts parts;
    QString rest;
    // The result is an optional inside an expected: a failed search and a search without a match
    // both take the loose branch below.
    const auto intro = expressions().sceneIntro.firstMatch(heading);
    if (intro && *intro) {
        parts.intro = true;
        rest = heading.mid((*intro)->end());
    } else {
        // "INT.HOUSE" has no blank after its intro, so it lands here: the location is still HOUSE,
        // but `intro` stays false.
        rest = replaced(expressions().looseIntro, heading, QString());
    }
    rest = trimmedBlanks(rest);
    // "INT. HOUSE - KITCHEN - DAY" divides at the last " - " into HOUSE - KITCHEN and DAY. Without
    // a divider the whole rest is the location.
    const qsizetype divider = rest.lastIndexOf(QStringLiteral(" - "));
    QString location = rest;
    QString time;
    if (divider >= 0) {
        location = trimmedBlanks(rest.left(divider));
        time = trimmedBlanks(rest.mid(divider + 3));
    }
    // Empty parts stay absent, so callers can test the optional alone.
    if (!location.isEmpty())
        parts.location = location;
    if (!time.isEmpty())
        parts.time = time;
    return parts;
}

NativeIntelligenceContext buildContext(const QList<ScreenplayElement>& elements, qsizetype elementIndex)
{
    // The element at the index is itself left out, so a heading does not govern itself and a cue
    // does not count as its own last speaker.
    const qsizetype bound = std::clamp<qsizetype>(elementIndex, 0, elements.size());
    NativeIntelligenceContext context;

    // Searched backwards to stop at the nearest heading; headings of blanks are passed over and
    // the scene above them goes on. The omitted flag plays no part here.
    qsizetype headingIndex = -1;
    for (qsizetype i = bound - 1; i >= 0; --i) {
        if (isUsableHeading(elements.at(i))) {
            headingIndex = i;
            break;
        }
    }
    if (headingIndex >= 0) {
        const ScreenplayElement& heading = elements.at(headingIndex);
        const NativeSceneHeadingParts parts = sceneHeadingParts(heading.text());
        context.sceneElementID = heading.id();
        context.location = parts.location;
        context.timeOfDay = parts.time;
    }

    // Runs from the script's start, not from the heading, because the speaker lists cover earlier
    // scenes too.
    for (qsizetype i = 0; i < bound; ++i) {
        const ScreenplayElement& element = elements.at(i);
        if (element.type() != ElementType::Character)
            continue;
        const QString name = cueBase(element.text());
        if (name.isEmpty())
            continue;
        context.lastSpeaker = name;
        // Moving the name to the front keeps it unique: cues ANNA, BOB, ANNA leave ANNA, BOB.
        context.recentSpeakers.removeOne(name);
        context.recentSpeakers.prepend(name);
        // Without a governing heading the scene's list stays empty, even when cues precede the
        // element.
        if (headingIndex >= 0 && i > headingIndex && !context.charactersInScene.contains(name))
            context.charactersInScene.append(name);
    }
    return context;
}

QString normalizeLocation(const QString& location)
{
    QString key = upper(location);
    // The article goes first, while it still stands at the start followed by a blank; the
    // punctuation step then leaves blanks that the next two steps tidy. "THE CO-OP." and "CO OP"
    // both give CO OP.
    key = replaced(expressions().article, key, QString());
    key = replaced(expressions().punctuation, key, QStringLiteral(" "));
    key = replaced(expressions().whitespaceRun, key, QStringLiteral(" "));
    return trimmedBlanks(key);
}

} // namespace NativeIntelligence
