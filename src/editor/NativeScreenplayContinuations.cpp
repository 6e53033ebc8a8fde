// Character cues and their continuation mark: reading a cue, and the rule that marks a speaker who goes
// on after an interruption with " (CONT'D)".
#include "editor/NativeScreenplayBehavior.h"

#include "model/TextComparison.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NativeScreenplayBehavior {

namespace {

// The first match is cut out of a copy. With no match, or no result from the expression, the text
// comes back as it was, so a caller can tell a removal by the shorter length.
QString continuationRemovingMatch(const IcuRegex& expression, const QString& text)
{
    const auto found = expression.firstMatch(text);
    if (!found || !*found)
        return text;
    QString result = text;
    result.remove((*found)->start(), (*found)->length());
    return result;
}

using Kind = ContinuationFacts::Kind;

// The leading space belongs to the mark, so it is appended straight to a cue. Reading accepts
// several spellings, but this is the only one written.
const QString& continuationMark()
{
    static const QString mark = u" (CONT'D)"_s;
    return mark;
}

// The kinds steer the continuation rule: a break forgets the last speaker, while every type that
// falls to the default can count as an interruption.
Kind kindOf(ElementType type)
{
    switch (type) {
    case ElementType::Scene:
    case ElementType::Transition:
        return Kind::Break;
    case ElementType::Dialogue:
        return Kind::Dialogue;
    case ElementType::Character:
        return Kind::Character;
    case ElementType::Parenthetical:
        return Kind::Parenthetical;
    default:
        return Kind::Other;
    }
}

// Whether the text holds anything but white space, without copying it.
bool hasVisibleText(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return !TextBoundaries::isWhitespaceOrNewline(c.unicode()); });
}

// Whether the cue at `characterIndex` has spoken text under it; parentheticals do not count.
bool dialogueBlockHasText(const QList<ContinuationFacts>& facts, qsizetype characterIndex)
{
    // The search runs to the end of the facts, not of the caller's stretch; a stretch that ends at
    // a scene heading or transition stops it there anyway. Omitted or blank dialogue is passed
    // over, and later dialogue in the same block can still count.
    for (qsizetype i = characterIndex + 1; i < facts.size(); ++i) {
        if (facts[i].kind == Kind::Parenthetical)
            continue;
        if (facts[i].kind != Kind::Dialogue)
            return false;
        if (!facts[i].omitted && facts[i].visible)
            return true;
    }
    return false;
}

// The white space that ends the text right at the caret, kept while the writer types the cue.
QString blanksAtCaret(const QString& text, qsizetype caret)
{
    // Blanks count only with the caret at the very end: "ANNA " with the caret at 5 gives one
    // space, at 3 nothing.
    if (caret != text.size())
        return {};
    qsizetype start = caret;
    while (start > 0 && TextBoundaries::isWhitespaceOrNewline(text.at(start - 1).unicode()))
        --start;
    return text.mid(start);
}

} // namespace

// For "Anna (V.O.) (cont'd)" the speaker is "ANNA", the cue is "ANNA (V.O.)" and continued is
// true. The speaker loses all closing parentheses so that cues with different extensions still
// match; the cue keeps its extensions because it is written back.
CharacterCues::Reading CharacterCues::read(const QString& text)
{
    if (const auto found = m_known.constFind(text); found != m_known.cend())
        return *found;

    static const IcuRegex continuation =
        IcuRegex::builtIn(u"\\s*\\((?:CONT(?:['\u2019]?D)?|CONTINUED)\\)\\s*$"_s, IcuRegex::Option::CaseInsensitive);
    static const IcuRegex extensions = IcuRegex::builtIn(u"(?:\\s*\\([^)]*\\))+\\s*$"_s);

    Reading reading;
    const QString unmarked = continuationRemovingMatch(continuation, text);
    reading.continued = unmarked.size() != text.size();
    reading.speaker = TextCase::upper(trimmed(continuationRemovingMatch(extensions, unmarked)));
    QString cue = text;
    // No-break spaces become plain ones in the cue, so a text that holds one differs from its cue
    // and is rewritten.
    cue.replace(QChar(0x00A0), QChar(u' '));
    reading.cue = TextCase::upper(trimmed(continuationRemovingMatch(continuation, cue)));

    // A full cache is emptied whole before the new reading goes in. This costs only repeated
    // reading, since a reading depends on nothing but its text.
    if (m_known.size() > 4095)
        m_known.clear();
    m_known.insert(text, reading);
    return reading;
}

ContinuationFacts ContinuationFacts::of(const ScreenplayElement& element, CharacterCues& cues)
{
    ContinuationFacts facts;
    facts.kind = kindOf(element.type());
    facts.omitted = element.omitted() == true;
    facts.visible = hasVisibleText(element.text());
    facts.id = element.id();
    if (facts.kind == Kind::Character) {
        const CharacterCues::Reading reading = cues.read(element.text());
        facts.speaker = reading.speaker;
        facts.cue = reading.cue;
        facts.textIsCue = element.text() == reading.cue;
        // Neither flag is set for "ANNA (cont'd)", whose cue is "ANNA": the spelling differs from
        // the written mark, so the rule rewrites it.
        facts.textIsContinued = !facts.textIsCue && element.text() == reading.cue + continuationMark();
        facts.marked = reading.continued;
    }
    return facts;
}

QList<ScreenplayElement> applyAutomaticCharacterContinuations(const QList<ScreenplayElement>& elements,
                                                              CharacterCues& cues,
                                                              const std::optional<TypingHold>& hold)
{
    QList<ContinuationFacts> facts;
    facts.reserve(elements.size());
    // Facts follow the order of the elements, because the rule uses one index for both lists.
    for (const ScreenplayElement& element : elements)
        facts.append(ContinuationFacts::of(element, cues));
    return applyAutomaticCharacterContinuations(ScreenplayElementList(elements), facts, hold).toList();
}

ScreenplayElementList applyAutomaticCharacterContinuations(const ScreenplayElementList& elements,
                                                           const QList<ContinuationFacts>& facts,
                                                           const std::optional<TypingHold>& hold)
{
    // The list is copied only when a cue actually changes, so an unchanged script costs no copy.
    ScreenplayElementList result = elements;
    applyAutomaticCharacterContinuations(elements, facts, hold, 0, elements.size(), result);
    return result;
}

bool applyAutomaticCharacterContinuations(const ScreenplayElementList& elements, const QList<ContinuationFacts>& facts,
                                          const std::optional<TypingHold>& hold, qsizetype first, qsizetype end,
                                          ScreenplayElementList& result)
{
    bool changed = false;
    // This points into the facts, which must stay unchanged during the pass.
    const QString* lastSpeaker = nullptr;
    bool interrupted = false;
    for (qsizetype i = first; i < end; ++i) {
        const ContinuationFacts& fact = facts[i];
        // An omitted element leaves the state alone: an omitted scene heading does not end the
        // section, and an omitted cue does not replace the last speaker.
        if (fact.omitted)
            continue;
        if (fact.kind == Kind::Break) {
            lastSpeaker = nullptr;
            interrupted = false;
            continue;
        }
        if (fact.kind == Kind::Character) {
            // ANNA with dialogue, an action, then ANNA with dialogue marks the second cue. Without
            // the action it stays unmarked.
            const bool hasText = dialogueBlockHasText(facts, i);
            const bool continues = !fact.speaker.isEmpty() && hasText && interrupted && lastSpeaker
                && sameText(fact.speaker, *lastSpeaker);
            // A cue whose writer has just typed a space keeps it, and gains its mark once the name goes on.
            const QString blanks =
                hold && hold->elementID == fact.id ? blanksAtCaret(elements[i].text(), hold->caretOffset) : QString();
            const bool marked = blanks.isEmpty() && continues && !fact.cue.isEmpty();
            // Most cues stand as they should; only a cue that changes is looked at again.
            const bool unchanged = blanks.isEmpty() && (marked ? fact.textIsContinued : fact.textIsCue);
            if (!unchanged) {
                const QString text = fact.cue + (marked ? continuationMark() : blanks);
                // Held blanks always lead here, so this comparison keeps an already correct "ANNA
                // " from counting as a change.
                if (text != elements[i].text()) {
                    result[i].setText(text);
                    changed = true;
                }
            }
            // A cue without spoken text clears the speaker, so the next cue of the same name gets
            // no mark.
            lastSpeaker = hasText && !fact.speaker.isEmpty() ? &fact.speaker : nullptr;
            interrupted = false;
            continue;
        }
        // Dialogue, parentheticals and blank paragraphs do not interrupt, nor does anything before
        // a cue has spoken.
        if (lastSpeaker && fact.kind == Kind::Other && fact.visible)
            interrupted = true;
    }
    return changed;
}

} // namespace NativeScreenplayBehavior
