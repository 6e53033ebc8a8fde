/*
 * Offers at most one completion for the text of a script element. The entry point picks character,
 * scene or transition matching by element type; each compares the trimmed, upper-cased text with
 * its candidates and returns the first match, so the order of the candidates decides what is
 * offered. Candidates equal to the typed text are passed over, since they would add nothing. Names
 * learned from the script are gathered anew per call, and the derivation of a name from a cue is
 * remembered process-wide.
 */
#include "layout/scriptassist/ScriptAssistEngine.h"

#include "layout/LayoutLogging.h"
#include "layout/scriptassist/CueNameMemo.h"
#include "layout/scriptassist/NativeIntelligence.h"
#include "layout/scriptassist/ScriptAssistText.h"
#include "model/ScreenplayElement.h"
#include "model/ScriptAssistSettings.h"
#include "platform/Collator.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace ScriptAssistText;

namespace ScriptAssistEngine {

namespace {

// Counted in grapheme clusters, not UTF-16 units. Longer text is not compared with the transitions
// at all, which spares the work on ordinary paragraphs of action.
constexpr qsizetype longestTransition = 18;

// A cue's character name: trailing extensions off, upper case. Groups inside the name stay, unlike the
// cue base of the writing insights: "Dr. (Old) Smith (V.O.)" is DR. (OLD) SMITH.
QString deriveCharacterName(const QString& cueText)
{
    QString text = cueText;
    // Cues without a parenthesis skip the expression.
    if (text.contains(u'(')) {
        // Tied to the end of the text and repeated, so "BOB (V.O.) (CONT'D)" loses both groups in
        // one replacement. A cue that is nothing but groups gives an empty name, which the callers
        // drop.
        static const IcuRegex trailingGroups = IcuRegex::builtIn(QStringLiteral("(?:\\s*\\([^)]*\\))+\\s*$"));
        std::expected<QString, IcuRegexError> name = trailingGroups.replaceAll(text, QString());
        if (name)
            text = *name;
        else
            qCWarning(lcLayout) << "Script Assist: cue not read:" << name.error().message;
    }
    return upper(trimmedWhitespace(text));
}

CueNameMemo& characterNames()
{
    static CueNameMemo memo(deriveCharacterName);
    return memo;
}

QString characterName(const QString& cueText)
{
    return characterNames().name(cueText);
}

// The last " -" of a heading (a white-space character, a hyphen and any white space after it).
const IcuRegex& timeDivider()
{
    // The lookahead rejects a divider that has another after it: in "INT. HOUSE - KITCHEN - DAY"
    // the match is the blank, hyphen and blank before DAY. The hyphen of "CO-OP" has no white
    // space before it and does not count.
    static const IcuRegex regex = IcuRegex::builtIn(QStringLiteral("\\s-(?![\\s\\S]*\\s-)\\s*"));
    return regex;
}

std::optional<IcuRegexMatch> lastTimeDivider(const QString& text)
{
    // No match and a failed search both come back as no divider; the failure alone is logged.
    auto match = timeDivider().firstMatch(text);
    if (!match) {
        qCWarning(lcLayout) << "Script Assist: heading not read:" << match.error().message;
        return std::nullopt;
    }
    return *match;
}

std::optional<qsizetype> indexOfElement(const ScreenplayElementList& elements, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements.at(i).id() == *id)
            return i;
    }
    return std::nullopt;
}

bool isOmitted(const ScreenplayElement& element)
{
    return element.omitted().value_or(false);
}

bool characterHasDialogue(const ScreenplayElementList& elements, qsizetype cue, qsizetype limit)
{
    // Looks for spoken text right after the cue. Parentheticals and empty or omitted dialogue are
    // passed over, and an element of another type ends the search, even an omitted one.
    for (qsizetype i = cue + 1; i < limit; ++i) {
        const ScreenplayElement& element = elements.at(i);
        if (element.type() == ElementType::Parenthetical)
            continue;
        if (element.type() != ElementType::Dialogue)
            return false;
        if (!isOmitted(element) && !trimmedWhitespace(element.text()).isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> guessNextCharacterName(const ScreenplayElementList& elements, qsizetype currentIndex)
{
    // Stops before the current element, so its own text cannot influence the guess.
    const qsizetype limit = std::min(currentIndex, elements.size());
    if (limit <= 0)
        return std::nullopt;
    // Stays 0 when no heading or transition precedes the element; the scene then starts with the
    // script.
    qsizetype sceneStart = 0;
    for (qsizetype i = limit - 1; i >= 0; --i) {
        const ScreenplayElement& element = elements.at(i);
        if (!isOmitted(element)
            && (element.type() == ElementType::Scene || element.type() == ElementType::Transition)) {
            sceneStart = i + 1;
            break;
        }
    }
    QStringList speakers;
    for (qsizetype i = sceneStart; i < limit; ++i) {
        const ScreenplayElement& element = elements.at(i);
        if (isOmitted(element) || element.type() != ElementType::Character)
            continue;
        const QString name = characterName(element.text());
        // A cue with nothing said under it is no speaker; the limit keeps dialogue at or after the
        // current element from counting.
        if (!name.isEmpty() && characterHasDialogue(elements, i, limit))
            speakers.append(name);
    }
    if (speakers.isEmpty())
        return std::nullopt;
    const QString& last = speakers.constLast();
    // Finds the latest speaker other than the last one: ANNA, BOB, BOB gives ANNA. A scene with a
    // single voice gives no guess.
    for (qsizetype i = speakers.size() - 2; i >= 0; --i) {
        if (speakers.at(i) != last)
            return speakers.at(i);
    }
    return std::nullopt;
}

QStringList rankCharacters(const QStringList& learned, const QStringList& configured,
                           const ScriptAssistSettings& settings,
                           const std::optional<NativeIntelligenceContext>& context)
{
    struct Candidate {
        QString name;
        int count = 0;
        // Index of the name's last cue among the learned names. Names known just from the settings
        // keep 0.
        qsizetype lastUse = 0;
        // The maximum places names missing from the settings list after the listed ones.
        qsizetype listPosition = std::numeric_limits<qsizetype>::max();
        // 0 for a name in the current scene, 1 for one that also spoke last, 2 for the rest.
        int tier = 2;
    };
    QList<Candidate> candidates;
    QHash<QString, qsizetype> byName;
    // The reference points into `candidates` and may dangle after the next append, so finish with
    // it before calling again.
    auto entry = [&](const QString& name) -> Candidate& {
        auto found = byName.constFind(name);
        if (found != byName.cend())
            return candidates[*found];
        // The size before the append is the index the new candidate will have.
        byName.insert(name, candidates.size());
        candidates.append(Candidate{name});
        return candidates.last();
    };
    for (qsizetype i = 0; i < learned.size(); ++i) {
        const QString name = characterName(learned.at(i));
        if (name.isEmpty())
            continue;
        Candidate& candidate = entry(name);
        ++candidate.count;
        // Overwritten at each occurrence, so the latest one remains.
        candidate.lastUse = i;
    }
    for (qsizetype i = 0; i < configured.size(); ++i) {
        // Reduced like a cue, so a configured "Bob (V.O.)" joins the learned BOB instead of
        // standing beside it.
        const QString name = characterName(configured.at(i));
        if (name.isEmpty())
            continue;
        Candidate& candidate = entry(name);
        // Keeps the first position when several list entries reduce to one name.
        candidate.listPosition = std::min(candidate.listPosition, i);
    }
    if (context) {
        for (Candidate& candidate : candidates) {
            // The context holds cue bases, which also drop groups inside a name. DR. (OLD) SMITH
            // must therefore be looked up as DR. SMITH.
            const QString base = NativeIntelligence::cueBase(candidate.name);
            if (context->charactersInScene.contains(base))
                candidate.tier = context->lastSpeaker == base ? 1 : 0;
        }
    }

    static const Collator collator(Qt::CaseInsensitive);
    const bool alphabetical = settings.listOrder == ScriptAssistListOrder::Alphabetical;
    // The count switch also works with the custom order: counts are then compared first and list
    // positions settle ties. It has no effect on the alphabetical order, which is decided earlier.
    const bool byCount =
        settings.listOrder == ScriptAssistListOrder::DocumentFrequency || settings.sortCharactersByDialogueCount;
    const bool byList = settings.listOrder == ScriptAssistListOrder::Custom;
    // The tier outranks the chosen list order. Being stable, the sort leaves names that compare
    // equal in insertion order, learned ones before those from the settings.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.tier != b.tier)
            return a.tier < b.tier;
        if (alphabetical)
            return collator.lessThan(a.name, b.name);
        if (byCount && a.count != b.count)
            return a.count > b.count;
        if (byList && a.listPosition != b.listPosition)
            return a.listPosition < b.listPosition;
        // The most recently used name wins when nothing above has decided.
        return a.lastUse > b.lastUse;
    });

    QStringList ranked;
    ranked.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        ranked.append(candidate.name);
    return ranked;
}

} // namespace

std::optional<ScriptAssistCompletion> characterCompletion(const QString& text, const ScreenplayElementList& elements,
                                                          std::optional<qint64> currentElementID,
                                                          const ScriptAssistSettings& settings,
                                                          bool intelligenceEnabled)
{
    if (!settings.characterMatching)
        return std::nullopt;
    const QString typed = upper(trimmedBlanks(text));

    // A parenthesis at the very start has no name before it, so such text goes on to the name
    // matching.
    const qsizetype open = typed.lastIndexOf(u'(');
    if (open > 0) {
        // The parenthesis stays in the partial: for "BOB (V" it is "(V", and a matching entry
        // "(V.O.)" gives "BOB (V.O.)". When no extension matches, the names below are still tried.
        const QString partial = typed.mid(open);
        for (const QString& entry : settings.items(ScriptAssistListKind::Extensions)) {
            if (entry == partial || !matches(entry, partial, settings.matchingMode))
                continue;
            return ScriptAssistCompletion{trimmedBlanks(typed.left(open)) + u' ' + entry, continuation(entry, partial),
                                          std::nullopt};
        }
    }

    // Absent for a missing or unknown id; the guess and the scene context are then skipped, while
    // matching by name still works.
    const std::optional<qsizetype> current = indexOfElement(elements, currentElementID);
    if (typed.isEmpty()) {
        if (settings.autoGuessNextCharacterName && current) {
            // With nothing typed, the whole name serves as both the replacement and the
            // continuation.
            if (std::optional<QString> guess = guessNextCharacterName(elements, *current))
                return ScriptAssistCompletion{*guess, *guess, std::nullopt};
        }
        return std::nullopt;
    }

    // Taken from the whole script, later cues included. Repeats stay in, because the ranking
    // counts them and reads recency from their positions.
    QStringList learned;
    for (const ScreenplayElement& element : elements) {
        if (element.type() != ElementType::Character)
            continue;
        const QString name = characterName(element.text());
        if (!name.isEmpty())
            learned.append(name);
    }
    std::optional<NativeIntelligenceContext> context;
    if (intelligenceEnabled && current)
        context = NativeIntelligence::buildContext(elements, *current);

    const QStringList ranked =
        rankCharacters(learned, settings.items(ScriptAssistListKind::Characters), settings, context);
    for (const QString& name : ranked) {
        if (name != typed && matches(name, typed, settings.matchingMode))
            return ScriptAssistCompletion{name, continuation(name, typed), std::nullopt};
    }
    return std::nullopt;
}

std::optional<ScriptAssistCompletion> sceneCompletion(const QString& text, const ScreenplayElementList& elements,
                                                      const ScriptAssistSettings& settings)
{
    const QString typed = upper(trimmedBlanks(text));
    if (!settings.sceneHeadingMatching || typed.isEmpty())
        return std::nullopt;

    // The text decides what is completed: an intro before the first full stop, a time once there
    // is a divider, otherwise a location. The stages do not fall back on one another.
    if (!typed.contains(u'.')) {
        for (const QString& entry : settings.items(ScriptAssistListKind::SceneIntros)) {
            if (entry == typed || !matches(entry, typed, settings.matchingMode))
                continue;
            // With "." as separator the entry INT becomes "INT. ", so the next keystroke already
            // belongs to the location.
            const QString replacement = entry + settings.sceneIntroSeparator + u' ';
            return ScriptAssistCompletion{replacement, continuation(replacement, typed), std::nullopt};
        }
        return std::nullopt;
    }

    if (const std::optional<IcuRegexMatch> divider = lastTimeDivider(typed)) {
        const QString partial = trimmedBlanks(typed.mid(divider->end()));
        for (const QString& entry : settings.items(ScriptAssistListKind::Times)) {
            if (entry == partial || !matches(entry, partial, settings.matchingMode))
                continue;
            // Upper-casing may change lengths, so the divider is found again in the text as given.
            const std::optional<IcuRegexMatch> given = lastTimeDivider(text);
            if (!given)
                return std::nullopt;
            // What stands before the divider keeps the writer's case: with "-" as separator, "int.
            // House - d" completed by DAY becomes "int. House - DAY".
            const QString replacement =
                trimmedBlanks(text.left(given->start())) + u' ' + settings.timeSeparator + u' ' + entry;
            return ScriptAssistCompletion{replacement, continuation(entry, partial), std::nullopt};
        }
        return std::nullopt;
    }

    // "INT. KIT" leaves KIT; with nothing after the full stop, no location is offered.
    const QString partial = trimmedBlanks(typed.mid(typed.indexOf(u'.') + 1));
    if (partial.isEmpty())
        return std::nullopt;
    QSet<QString> distinct;
    QStringList candidates;
    auto add = [&](const QString& location) {
        if (!distinct.contains(location)) {
            distinct.insert(location);
            candidates.append(location);
        }
    };
    for (const ScreenplayElement& element : elements) {
        if (element.type() != ElementType::Scene)
            continue;
        // Uses the first full stop, as the typed text does above; headings without one teach no
        // location.
        const qsizetype stop = element.text().indexOf(u'.');
        if (stop < 0)
            continue;
        // The full stop and hyphen are untouched by upper-casing, so only the part after it needs it.
        const QString afterStop = upper(element.text().mid(stop + 1));
        qsizetype start = 0;
        // Hyphens directly after the stop are not the divider: "-HOUSE - DAY" starts at H and ends
        // at the next hyphen, giving HOUSE.
        while (start < afterStop.size() && afterStop.at(start) == u'-')
            ++start;
        const qsizetype hyphen = afterStop.indexOf(u'-', start);
        // A length of -1 takes the rest when no hyphen follows.
        const QString location = trimmedWhitespace(afterStop.mid(start, hyphen < 0 ? -1 : hyphen - start));
        if (!location.isEmpty())
            add(location);
    }
    for (const QString& location : settings.items(ScriptAssistListKind::Locations))
        add(location);
    // Makes the first match independent of where a location stands in the script or the settings.
    std::sort(candidates.begin(), candidates.end(), codePointLess);

    for (const QString& candidate : candidates) {
        if (candidate == partial || !matches(candidate, partial, settings.matchingMode))
            continue;
        // The text up to and including the stop is kept as typed, so "int. kit" can become "int.
        // KITCHEN".
        const QString replacement = text.left(text.indexOf(u'.') + 1) + u' ' + candidate;
        return ScriptAssistCompletion{replacement, continuation(candidate, partial), std::nullopt};
    }
    return std::nullopt;
}

std::optional<ScriptAssistCompletion> transitionCompletion(const QString& text, ElementType type,
                                                           const ScriptAssistSettings& settings)
{
    if (!settings.transitionMatching)
        return std::nullopt;
    const QString typed = upper(trimmedBlanks(text));
    if (typed.isEmpty() || TextBoundaries::graphemeCount(typed) > longestTransition)
        return std::nullopt;
    for (const QString& entry : settings.items(ScriptAssistListKind::Transitions)) {
        if (entry == typed)
            continue;
        // Narrows [from, to) past full stops and colons at both ends: "FADE OUT." has the stem
        // FADE OUT. An entry made of marks alone ends with an empty stem.
        qsizetype from = 0;
        qsizetype to = entry.size();
        auto isMark = [](QChar c) { return c == u'.' || c == u':'; };
        while (from < to && isMark(entry.at(from)))
            ++from;
        while (to > from && isMark(entry.at(to - 1)))
            --to;
        const QString stem = entry.mid(from, to - from);
        // Either form may match, but the completion below uses the full entry with its marks.
        if (!matches(entry, typed, settings.matchingMode) && !matches(stem, typed, settings.matchingMode))
            continue;
        // Set when accepting the entry should turn another element into a transition; absent when
        // it is one already.
        std::optional<ElementType> resultingType;
        if (type != ElementType::Transition)
            resultingType = ElementType::Transition;
        return ScriptAssistCompletion{entry, continuation(entry, typed), resultingType};
    }
    return std::nullopt;
}

std::optional<QString> canonicalTransition(const QString& text, const ScriptAssistSettings& settings)
{
    static const IcuRegex whitespaceRun = IcuRegex::builtIn(QStringLiteral("\\s+"));
    // Brings the spacing to single blanks before the exact comparison: "cut   to:" is compared as
    // CUT TO:. If the expression fails, the text counts as no known transition.
    std::expected<QString, IcuRegexError> single =
        whitespaceRun.replaceAll(trimmedWhitespace(text), QStringLiteral(" "));
    if (!single)
        return std::nullopt;
    const QString normal = upper(*single);
    for (const QString& entry : settings.items(ScriptAssistListKind::Transitions)) {
        if (entry == normal)
            return entry;
    }
    return std::nullopt;
}

std::optional<ScriptAssistCompletion> completion(ElementType type, const QString& text,
                                                 const ScreenplayElementList& elements,
                                                 std::optional<qint64> currentElementID,
                                                 const ScriptAssistSettings& settings, bool intelligenceEnabled)
{
    // The element types not named here, such as dialogue and parentheticals, get no completion.
    switch (type) {
    case ElementType::Character:
        return characterCompletion(text, elements, currentElementID, settings, intelligenceEnabled);
    case ElementType::Scene:
        return sceneCompletion(text, elements, settings);
    // These types share the transition matching; the type is passed on so that the result can tell
    // whether it has to change.
    case ElementType::Action:
    case ElementType::General:
    case ElementType::Shot:
    case ElementType::Transition:
        return transitionCompletion(text, type, settings);
    default:
        return std::nullopt;
    }
}

} // namespace ScriptAssistEngine
