/*
 * Checks a script's form in one pass and reports what breaks the rules. The omitted elements are
 * dropped first, then each remaining one is tested on its trimmed text and on the types of the
 * elements directly before and after it. Flaws in an element's own text are warnings; a broken
 * order of cue, parenthetical and dialogue is an error. The patterns and labels are built on first
 * use and only read afterwards.
 */
#include "analysis/NativeAnalysisAudit.h"

#include "model/ScreenplayElement.h"
#include "platform/IcuRegex.h"
#include "platform/TextCase.h"

using namespace Qt::StringLiterals;

namespace NativeAnalysis {

namespace {

// A search that fails (time limit on a pathological text) counts as no match: the rule then flags the
// element, which is the safe side for a formatting hint.
bool holds(const IcuRegex& pattern, const QString& text)
{
    const auto found = pattern.hasMatch(text);
    return found && *found;
}

// Upper case means that uppercasing changes nothing, so text without letters, such as "24", passes
// as well.
bool isUpperCase(const QString& text)
{
    return TextCase::upper(text) == text;
}

// The prefix must be followed by white space. As audit passes trimmed text, "INT." alone fails,
// while "int. house" passes because case is ignored.
const IcuRegex& headingPattern()
{
    static const IcuRegex pattern = IcuRegex::builtIn(uR"(^(INT\.|EXT\.|INT\.?/EXT\.|EXT\.?/INT\.|I/E\.|EST\.)\s+)"_s,
                                                      IcuRegex::Option::CaseInsensitive);
    return pattern;
}

// Must match the whole text. \p{Lu} takes accented capitals too, so "MARÍA (V.O.)" passes, but
// "TOM & ANN" fails on the "&".
const IcuRegex& cuePattern()
{
    static const IcuRegex pattern = IcuRegex::builtIn(uR"(^[\p{Lu}\p{N} .'\-’()]+$)"_s);
    return pattern;
}

AuditIssue issue(const QString& code, qint64 id, const QString& message, Severity severity)
{
    return {code, id, message, severity};
}

} // namespace

QString rawValue(Severity severity)
{
    switch (severity) {
    case Severity::error:
        return u"error"_s;
    case Severity::warning:
        return u"warning"_s;
    case Severity::note:
        return u"note"_s;
    }
    return {};
}

// Searches through rawValue, so the two directions can't disagree. The match is exact: "Error"
// gives nothing. A new severity has to be added to this list as well as to the switch above.
std::optional<Severity> severityFromRawValue(const QString& raw)
{
    for (Severity s : {Severity::error, Severity::warning, Severity::note})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

// The keys must stay the same as the codes audit passes to issue; a rule added there needs its
// label here.
const QHash<QString, QString>& issueLabels()
{
    static const QHash<QString, QString> labels{
        {u"character-block-break"_s, u"Cue without dialogue"_s},
        {u"character-cue-shape"_s, u"Character cue formatting"_s},
        {u"dialogue-entry"_s, u"Dialogue needs a cue"_s},
        {u"empty-element"_s, u"Empty screenplay element"_s},
        {u"parenthetical-entry"_s, u"Floating parenthetical"_s},
        {u"parenthetical-exit"_s, u"Parenthetical needs dialogue"_s},
        {u"scene-heading-shape"_s, u"Scene heading formatting"_s},
        {u"transition-shape"_s, u"Transition formatting"_s},
    };
    return labels;
}

// Trims for itself, so raw text may be passed. "CUT TO:" passes by its ending, "SMASH CUT TO
// BLACK." by the first pattern and "FADE OUT." by the second. "Cut to:" fails on case, and "FADE
// TO BLACK." fits none of the endings.
bool isTransition(const QString& text)
{
    static const IcuRegex cutToBlack = IcuRegex::builtIn(uR"(\bCUT TO BLACK\.?$)"_s);
    static const IcuRegex fade = IcuRegex::builtIn(uR"(^FADE (IN|OUT)[:.]?$)"_s);
    const QString t = text.trimmed();
    if (!isUpperCase(t))
        return false;
    if (t.endsWith(u"TO:"_s))
        return true;
    if (holds(cutToBlack, t))
        return true;
    return holds(fade, t);
}

QList<AuditIssue> audit(const QList<ScreenplayElement>& elements)
{
    // Holds pointers into the caller's list, valid for the length of the call. Leaving omitted
    // elements out here makes their neighbours adjacent: a cue, an omitted scene and a dialogue
    // count as cue followed by dialogue.
    QList<const ScreenplayElement*> work;
    work.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        if (element.omitted() != true)
            work.append(&element);

    QList<AuditIssue> issues;
    for (qsizetype i = 0; i < work.size(); ++i) {
        const ScreenplayElement& element = *work[i];
        const ElementType type = element.type();
        const QString t = element.text().trimmed();
        const qint64 id = element.id();
        const ScreenplayElement* previous = i > 0 ? work[i - 1] : nullptr;
        const ScreenplayElement* next = i + 1 < work.size() ? work[i + 1] : nullptr;

        // An empty element gets this one issue at most and skips its type's rules. It remains a
        // neighbour, though: a cue before an empty dialogue line is not reported as broken off.
        if (t.isEmpty()) {
            if (type != ElementType::General)
                issues.append(issue(u"empty-element"_s, id, element.typeName() + u" elements should not be empty."_s,
                                    Severity::warning));
            continue;
        }
        switch (type) {
        case ElementType::Scene:
            if (!holds(headingPattern(), t))
                issues.append(issue(u"scene-heading-shape"_s, id,
                                    u"Scene headings should start with INT., EXT., INT./EXT., or I/E."_s,
                                    Severity::warning));
            break;
        case ElementType::Character:
            if (!isUpperCase(t) || !holds(cuePattern(), t))
                issues.append(
                    issue(u"character-cue-shape"_s, id,
                          u"Character cues should be uppercase and may include spaces or parenthetical extensions."_s,
                          Severity::warning));
            // Only a wrong successor counts, so a cue that ends the script raises nothing here. A
            // parenthetical at the end does, by its exit rule.
            if (next && next->type() != ElementType::Dialogue && next->type() != ElementType::Parenthetical)
                issues.append(issue(u"character-block-break"_s, id,
                                    u"Character cues should be followed by dialogue or a parenthetical."_s,
                                    Severity::error));
            break;
        case ElementType::Parenthetical:
            // The entry and exit rules are independent; a parenthetical standing alone in a script
            // gets both errors.
            if (!previous || (previous->type() != ElementType::Character && previous->type() != ElementType::Dialogue))
                issues.append(issue(u"parenthetical-entry"_s, id,
                                    u"Parentheticals should sit inside a character dialogue block."_s,
                                    Severity::error));
            if (!next || next->type() != ElementType::Dialogue)
                issues.append(issue(u"parenthetical-exit"_s, id, u"Parentheticals should sit tight above dialogue."_s,
                                    Severity::error));
            break;
        case ElementType::Dialogue:
            // Dialogue may follow dialogue, so only the first line of a stray block is flagged:
            // after a scene heading, two dialogue lines give one issue.
            if (!previous
                || (previous->type() != ElementType::Character && previous->type() != ElementType::Parenthetical
                    && previous->type() != ElementType::Dialogue))
                issues.append(
                    issue(u"dialogue-entry"_s, id,
                          u"Dialogue should follow a character cue, parenthetical, or continuing dialogue line."_s,
                          Severity::error));
            break;
        case ElementType::Transition:
            if (!isTransition(t))
                issues.append(issue(u"transition-shape"_s, id,
                                    u"Transitions should be uppercase and conventionally end with TO: or FADE OUT."_s,
                                    Severity::warning));
            break;
        default:
            break;
        }
    }
    return issues;
}

} // namespace NativeAnalysis
