/*
 * Holds the rules of screenplay typing as functions over element types, texts and lists, with no
 * state but compiled expressions kept in statics. Normalizing an element first infers its type
 * from the text and then cleans the text for that type. Other functions answer what Enter, Tab or
 * a typed letter should lead to, and leave the change itself to the caller. The list functions
 * identify elements by id, so they rely on ids being unique, which normalizeElementIDs() restores.
 */
#include "editor/NativeScreenplayBehavior.h"

#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QSet>

#include <algorithm>
#include <vector>
#include <array>

using namespace Qt::StringLiterals;

namespace NativeScreenplayBehavior {

namespace {

// A search that fails (its time ran out on some odd text) counts as no match.
bool matches(const IcuRegex& expression, const QString& text)
{
    const auto found = expression.hasMatch(text);
    return found && *found;
}

// The text without the first match of the expression.
QString removingMatch(const IcuRegex& expression, const QString& text)
{
    // A failed search and a search without a match both leave the text whole.
    const auto found = expression.firstMatch(text);
    if (!found || !*found)
        return text;
    QString result = text;
    result.remove((*found)->start(), (*found)->length());
    return result;
}

// These are compared with upper-cased text, so an entry has to be in capitals to match at all.
constexpr std::array<QStringView, 10> transitionOpeners = {
    u"CUT TO:",       u"FADE IN:",      u"FADE OUT.", u"FADE TO:",     u"DISSOLVE TO:",
    u"SMASH CUT TO:", u"MATCH CUT TO:", u"BACK TO:",  u"TIME CUT TO:", u"JUMP CUT TO:",
};

// Tried by inferredType() only when the text ends in a colon or a period.
constexpr std::array<QStringView, 13> shotOpeners = {
    u"ANGLE ON", u"CLOSE ON", u"CLOSE UP", u"INSERT", u"POV",    u"PAN",    u"TRACKING",
    u"WIDE",     u"AERIAL",   u"BACK TO",  u"REVEAL", u"SUPER:", u"TITLE:",
};

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// An opener that ends in a letter counts only as a whole word: "PAN" opens "PAN LEFT." but not "PANCAKES".
bool beginsWithWord(const QString& text, QStringView opener)
{
    if (!text.startsWith(opener))
        return false;
    // The size test also guards the at() below, which would read past the end when the text is
    // just the opener. "SUPER:" ends in a colon, so whatever follows it is accepted.
    if (text.size() == opener.size() || !isWordCharacter(opener.back()))
        return true;
    return !isWordCharacter(text.at(opener.size()));
}

// The types whose typed letters normalizeSentenceTypedText() may change in case.
bool isSentenceType(ElementType type)
{
    switch (type) {
    case ElementType::Action:
    case ElementType::Centered:
    case ElementType::Dialogue:
    case ElementType::General:
    case ElementType::Lyrics:
    case ElementType::Note:
    case ElementType::Parenthetical:
    case ElementType::Summary:
        return true;
    default:
        return false;
    }
}

bool isLetterScalar(char32_t c)
{
    // The range tests rely on the order of QChar::Category, where the letter categories are
    // neighbours and so are the mark categories.
    const QChar::Category category = QChar::category(c);
    return (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other)
        || (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing);
}

// Space and tab, not line breaks: what is trimmed after a closing mark is stripped.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The closed index range of the dialogue block at `index`: a character cue and the dialogue and
// parentheticals under it.
std::optional<std::pair<qsizetype, qsizetype>> dialogueBlock(const QList<ScreenplayElement>& elements, qsizetype index)
{
    if (index < 0 || index >= elements.size())
        return std::nullopt;
    const auto inBlock = [&](qsizetype i) {
        const ElementType type = elements[i].type();
        return type == ElementType::Dialogue || type == ElementType::Parenthetical;
    };
    qsizetype start = index;
    // Walks up over dialogue and parentheticals to the line that should be the cue. An index
    // already on a cue does not move; running off the top or stopping at another type means there
    // is no block.
    while (start >= 0 && inBlock(start))
        --start;
    if (start < 0 || elements[start].type() != ElementType::Character)
        return std::nullopt;
    // A cue with nothing under it is a block of its own, with start and end equal.
    qsizetype end = start;
    while (end + 1 < elements.size() && inBlock(end + 1))
        ++end;
    return std::pair{start, end};
}

// A linear search for the first element with this id, or -1.
qsizetype indexOfID(const QList<ScreenplayElement>& elements, qint64 id)
{
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i].id() == id)
            return i;
    }
    return -1;
}

} // namespace

bool isUpperCaseType(ElementType type)
{
    switch (type) {
    case ElementType::Scene:
    case ElementType::Character:
    case ElementType::Transition:
    case ElementType::Shot:
    case ElementType::NewAct:
    case ElementType::EndOfAct:
    case ElementType::Sequence:
        return true;
    default:
        return false;
    }
}

QString trimmed(const QString& text)
{
    return TextBoundaries::trimmedWhitespace(text);
}

// Guesses the type from the text alone and falls back to `current` when no rule applies. The first
// rule that matches wins, so their order matters where they overlap.
ElementType inferredType(ElementType current, const QString& text)
{
    const QString trimmedText = trimmed(text);
    if (trimmedText.isEmpty())
        return current;
    const QString upper = TextCase::upper(trimmedText);

    // A period or space must follow the prefix, so "INT" alone and "INTERIOR" do not make a scene
    // heading. As the text is trimmed, "int. " arrives here as "INT." and matches.
    static const IcuRegex scene = IcuRegex::builtIn(u"^(INT|EXT|INT/EXT|I/E)[. ]"_s);
    static const IcuRegex endOfAct = IcuRegex::builtIn(u"^END OF ACT\\b"_s);
    static const IcuRegex newAct = IcuRegex::builtIn(u"^(ACT|TEASER|COLD OPEN)\\b"_s);
    static const IcuRegex sequence = IcuRegex::builtIn(u"^SEQUENCE\\b"_s);
    if (matches(scene, upper))
        return ElementType::Scene;
    if (matches(endOfAct, upper))
        return ElementType::EndOfAct;
    if (matches(newAct, upper))
        return ElementType::NewAct;
    if (matches(sequence, upper))
        return ElementType::Sequence;
    // Transitions come before shots because "BACK TO" opens both: "BACK TO:" is a transition,
    // while "BACK TO SCENE." falls through to the shots.
    for (QStringView opener : transitionOpeners) {
        if (upper.startsWith(opener))
            return ElementType::Transition;
    }
    // Catches transitions that are not listed, such as "WIPE TO:".
    if (upper.endsWith(u" TO:"))
        return ElementType::Transition;
    // The closing mark is required, so an action that merely begins with "INSERT" or "PAN" keeps
    // its type while it has none.
    if (upper.endsWith(u':') || upper.endsWith(u'.')) {
        for (QStringView opener : shotOpeners) {
            if (beginsWithWord(upper, opener))
                return ElementType::Shot;
        }
    }
    if (trimmedText.startsWith(u'('))
        return ElementType::Parenthetical;
    return current;
}

// Brings the text into the form its type calls for: plain periods and spaces for every type, then
// capitals or one pair of brackets where needed.
QString cleanText(ElementType type, const QString& text)
{
    QString result = text;
    result.replace(QChar(0x2026), u"..."_s);
    result.replace(QChar(0x00A0), QChar(u' '));
    if (result.contains(u'\n')) {
        // White space before a line feed includes other line feeds, so "a \n\nb" becomes "a\nb"
        // and blank lines vanish. If the replacement fails, the text stays as it was.
        static const IcuRegex blanksBeforeLineFeed = IcuRegex::builtIn(u"\\s+\\n"_s);
        if (const auto replaced = blanksBeforeLineFeed.replaceAll(result, u"\n"_s))
            result = *replaced;
    }
    if (isUpperCaseType(type))
        return TextCase::upper(result);
    if (type == ElementType::Parenthetical) {
        QString inner = trimmed(result);
        // An empty parenthetical stays empty instead of turning into "()".
        if (inner.isEmpty())
            return {};
        static const IcuRegex opening = IcuRegex::builtIn(u"^\\(+"_s);
        static const IcuRegex closing = IcuRegex::builtIn(u"\\)+$"_s);
        // All brackets at either end are removed before one pair is put back, so "beat", "(beat"
        // and "((beat))" all become "(beat)". A lone "(" becomes "()".
        inner = removingMatch(closing, removingMatch(opening, inner));
        return u'(' + inner + u')';
    }
    return result;
}

ScreenplayElement normalizeElement(const ScreenplayElement& element, bool keepType)
{
    // The type is settled first because cleanText() depends on it: text recognised as a scene
    // heading is also put in capitals.
    const ElementType type = keepType ? element.type() : inferredType(element.type(), element.text());
    const QString text = cleanText(type, element.text());
    // Nothing to change, so the element is returned as it came.
    if (type == element.type() && text == element.text())
        return element;
    ScreenplayElement result = element;
    // An inferred type replaces the type; a type left as it was keeps its text, an Other's included.
    if (type != element.type())
        result.setType(type);
    result.setText(text);
    return result;
}

QList<ScreenplayElement> normalizeElementContent(const QList<ScreenplayElement>& elements)
{
    QList<ScreenplayElement> result;
    result.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        result.append(normalizeElement(element));
    return result;
}

namespace {

// One body for both list types. Ids must be at least 1 and unique; a list that already complies is
// returned as it is, and only otherwise are ids handed out. `changed` may be null.
template<typename List> List normalizedElementIDs(const List& elements, bool* changed)
{
    if (changed)
        *changed = false;
    qint64 largest = 0;
    bool valid = true;
    for (const ScreenplayElement& element : elements) {
        largest = std::max(largest, element.id());
        valid = valid && element.id() >= 1;
    }
    // The limit keeps one huge id from demanding a huge table: 100 elements allow ids up to 1424,
    // and beyond that the set below does the check. Since `valid` holds here, no id is below 1 and
    // each one is a proper index.
    if (valid && largest <= 4 * elements.size() + 1024) {
        // Ids run from 1 to about the script's length: a table of them finds a repeat at once, where a
        // hash of a long script's ids would cost a keystroke several times over.
        std::vector<bool> seen(size_t(largest) + 1, false);
        for (const ScreenplayElement& element : elements) {
            if (seen[size_t(element.id())]) {
                valid = false;
                break;
            }
            seen[size_t(element.id())] = true;
        }
    } else if (valid) {
        QSet<qint64> seen;
        seen.reserve(elements.size());
        for (const ScreenplayElement& element : elements) {
            if (seen.contains(element.id())) {
                valid = false;
                break;
            }
            seen.insert(element.id());
        }
    }
    if (valid)
        return elements;

    // New ids start above the largest present, so they do not take an id that a later element
    // still holds. Ids 3, 3, 0 become 3, 4, 5.
    qint64 next = largest < 1 ? 1 : largest + 1;
    QSet<qint64> used;
    used.reserve(elements.size());
    List result = elements;
    for (ScreenplayElement& element : result) {
        // The first element with an id keeps it; later repeats and ids below 1 get a new one.
        if (element.id() >= 1 && !used.contains(element.id())) {
            used.insert(element.id());
            continue;
        }
        while (used.contains(next))
            ++next;
        element.setId(next);
        used.insert(next);
        ++next;
    }
    if (changed)
        *changed = true;
    return result;
}

} // namespace

QList<ScreenplayElement> normalizeElementIDs(const QList<ScreenplayElement>& elements, bool* changed)
{
    return normalizedElementIDs(elements, changed);
}

ScreenplayElementList normalizeElementIDs(const ScreenplayElementList& elements, bool* changed)
{
    return normalizedElementIDs(elements, changed);
}

// Tells whether the character just before `offset` belongs to a word. The offset counts UTF-16
// units; 0 or less, or one past the text's end, gives false.
bool endsPartialWord(const QString& text, qsizetype offset)
{
    if (offset <= 0 || offset > text.size())
        return false;
    QChar before = text.at(offset - 1);
    // A letter outside the basic plane takes two units, and its low half alone has no letter
    // category, so the pair is joined before the test.
    if (before.isLowSurrogate() && offset >= 2) {
        const char32_t scalar = QChar::surrogateToUcs4(text.at(offset - 2), before);
        return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
    }
    return isWordCharacter(before);
}

// Chooses the case of one typed letter from the text before it in the paragraph: lower case after
// an ellipsis, upper case at the start or after a sentence's end, otherwise as typed.
QString normalizeSentenceTypedText(ElementType type, const QString& text, const QString& paragraphPrefix,
                                   bool shiftHeld)
{
    // Counts graphemes, not units, so a letter with a combining accent still passes as one
    // character, while longer input is returned untouched.
    if (!isSentenceType(type) || text.isEmpty() || TextBoundaries::graphemeCount(text) != 1)
        return text;
    for (char32_t scalar : text.toUcs4()) {
        if (!isLetterScalar(scalar))
            return text;
    }
    QString prefix = trimmed(paragraphPrefix);
    // Has to come before the period test below, since "..." also ends in a period and would start
    // a new sentence. Holding Shift lets the writer keep a capital here.
    if (prefix.endsWith(u"...") || prefix.endsWith(QChar(0x2026)))
        return shiftHeld ? text : TextCase::lower(text);

    static const QString closers = u"\"'\u201D\u2019)]}"_s;
    // Looks behind closing marks for the sentence's end: after `(Stop.)` the bracket is removed
    // and the period found. A prefix of just a straight quote becomes empty, so the first letter
    // after it is capitalised.
    while (!prefix.isEmpty() && closers.contains(prefix.back())) {
        prefix.chop(1);
        prefix = trimmedBlanks(prefix);
    }
    if (prefix.isEmpty() || prefix.endsWith(u'.') || prefix.endsWith(u'!') || prefix.endsWith(u'?'))
        return TextCase::upper(text);
    return text;
}

ElementType nextElementTypeAfterEnter(ElementType type)
{
    switch (type) {
    case ElementType::Character:
    case ElementType::Parenthetical:
        return ElementType::Dialogue;
    case ElementType::Transition:
        return ElementType::Scene;
    default:
        return ElementType::Action;
    }
}

// Steps through the four types in a ring. A negative direction goes backwards; zero counts as
// forwards.
ElementType tabCycleType(ElementType current, int direction)
{
    static constexpr ElementType cycle[] = {ElementType::Action, ElementType::Character, ElementType::Transition,
                                            ElementType::Scene};
    constexpr qsizetype size = std::size(cycle);
    const qsizetype index = std::ranges::find(cycle, current) - std::begin(cycle);
    // find() gives the end for a type outside the ring, which then enters it at the first type
    // going forwards or at the last going backwards.
    if (index == size)
        return direction >= 0 ? ElementType::Action : ElementType::Scene;
    // A step back is written as three forward, which keeps the remainder from being negative:
    // Action at 0 goes to 3, Scene.
    const qsizetype step = direction >= 0 ? 1 : size - 1;
    return cycle[(index + step) % size];
}

// For dialogue this and shouldReplaceWithParenthetical() exclude each other: text gets a
// parenthetical added, an empty line is turned into one.
bool shouldInsertParenthetical(ElementType type, const QString& text)
{
    return (type == ElementType::Character || type == ElementType::Dialogue) && !trimmed(text).isEmpty();
}

bool shouldReplaceWithParenthetical(ElementType type, const QString& text)
{
    return type == ElementType::Dialogue && trimmed(text).isEmpty();
}

bool shouldAdvanceToDialogue(ElementType type, const QString& text)
{
    if (type != ElementType::Parenthetical)
        return false;
    const QString t = trimmed(text);
    // A pair of brackets with nothing in it counts as empty, like the "()" cleanText() makes from
    // a lone bracket.
    return t.isEmpty() || t == u"()";
}

// True for a scene heading that has a location but no time part yet, as in "INT. HOUSE".
bool shouldInsertSceneTimeSeparator(ElementType type, const QString& text, const QString& timeSeparator)
{
    if (type != ElementType::Scene)
        return false;
    const QString upper = TextCase::upper(trimmed(text));
    // Asks for a period, white space and at least one character of the location, so "INT." alone
    // is too early for a separator.
    static const IcuRegex location = IcuRegex::builtIn(u"^(INT|EXT|INT/EXT|I/E)\\.\\s+\\S"_s);
    if (!matches(location, upper))
        return false;
    // Only a hyphen with white space before it marks a time part: "INT. HOUSE - NIGHT" and "INT.
    // HOUSE -" have one, "INT. DRIVE-IN" does not.
    static const IcuRegex hyphenTime = IcuRegex::builtIn(u"\\s-\\s*(?:[A-Z]*)$"_s);
    if (matches(hyphenTime, upper))
        return false;
    // The separator the writer configured marks a time part as well as a hyphen does.
    const QString separator = TextCase::upper(trimmed(timeSeparator));
    // The hyphen was already ruled out above, so no further test is needed.
    if (separator.isEmpty() || separator == u"-")
        return true;
    // Whether the text ends in white space, the separator and only capital letters after it.
    qsizetype end = upper.size();
    // Peels the heading from its end. With "/" as separator, "INT. HOUSE / DAY" loses "DAY" and
    // then the space, and "INT. HOUSE /" is left to compare.
    while (end > 0 && upper.at(end - 1) >= u'A' && upper.at(end - 1) <= u'Z')
        --end;
    while (end > 0 && TextBoundaries::isWhitespaceOrNewline(upper.at(end - 1).unicode()))
        --end;
    const QStringView before = QStringView(upper).first(end);
    // White space must stand before the separator. The size comparison comes first, so that at()
    // never gets a negative index.
    return !(before.endsWith(separator) && before.size() > separator.size()
             && TextBoundaries::isWhitespaceOrNewline(before.at(before.size() - separator.size() - 1).unicode()));
}

// Pairs the dialogue block holding the selected element with the block directly above it.
std::optional<DualDialoguePair> dualDialoguePair(const QList<ScreenplayElement>& elements, qint64 selectedID)
{
    const qsizetype index = indexOfID(elements, selectedID);
    if (index < 0)
        return std::nullopt;
    const auto selected = dialogueBlock(elements, index);
    if (!selected)
        return std::nullopt;
    // The element just above the selected cue must itself belong to a block, so an action line
    // between two speeches prevents a pair. A cue at the top of the script passes -1, which
    // dialogueBlock() rejects.
    const auto earlier = dialogueBlock(elements, selected->first - 1);
    if (!earlier || earlier->second >= selected->first)
        return std::nullopt;
    DualDialoguePair pair;
    for (qsizetype i = earlier->first; i <= earlier->second; ++i)
        pair.leftIDs.append(elements[i].id());
    for (qsizetype i = selected->first; i <= selected->second; ++i)
        pair.rightIDs.append(elements[i].id());
    return pair;
}

// Gives the selected text across elements, or nullopt when either end's id is not in the list. A
// selection of no length gives an empty string instead.
std::optional<QString> textForSelection(const QList<ScreenplayElement>& elements, const SelectionPoint& anchor,
                                        const SelectionPoint& focus)
{
    const qsizetype anchorIndex = indexOfID(elements, anchor.elementID);
    const qsizetype focusIndex = indexOfID(elements, focus.elementID);
    if (anchorIndex < 0 || focusIndex < 0)
        return std::nullopt;
    // Offsets beyond the element's text are pulled to its nearest end, which keeps mid() and
    // left() below within range.
    const auto clamp = [&](qsizetype index, qint64 offset) {
        return std::clamp<qint64>(offset, 0, elements[index].text().size());
    };
    std::pair<qsizetype, qint64> start{anchorIndex, clamp(anchorIndex, anchor.offset)};
    std::pair<qsizetype, qint64> end{focusIndex, clamp(focusIndex, focus.offset)};
    // Pairs compare by element index and then by offset, so a selection dragged backwards is put
    // in document order.
    if (end < start)
        std::swap(start, end);
    if (start.first == end.first)
        return elements[start.first].text().mid(start.second, end.second - start.second);
    // The first element gives its tail, the last its head, and those between their whole text.
    // From offset 2 in "Hello" to offset 3 in a following "World" the result is "llo", a blank
    // line and "Wor".
    QStringList pieces;
    pieces.append(elements[start.first].text().mid(start.second));
    for (qsizetype i = start.first + 1; i < end.first; ++i)
        pieces.append(elements[i].text());
    pieces.append(elements[end.first].text().left(end.second));
    return pieces.join(u"\n\n"_s);
}

} // namespace NativeScreenplayBehavior
