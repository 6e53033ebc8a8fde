/*
 * Decides which word a typed character finishes and what text takes its place, without touching an
 * editor or any settings. `tokenRange` finds the word by scanning back from the caret, and
 * `replacement` looks that word up and fits the result to its capitals. The two share no state, so
 * a caller passes the word from one to the other.
 */
#include "editor/AutocorrectBehavior.h"

#include "editor/AutocorrectPreferences.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

using namespace Qt::StringLiterals;

namespace AutocorrectBehavior {

namespace {

bool isWordEnd(char32_t c)
{
    switch (c) {
    case u'.':
    case u',':
    case u'!':
    case u'?':
    case u';':
    case u':':
    case u')':
    case u']':
        return true;
    default:
        return QChar::isSpace(c);
    }
}

bool endsScan(QChar unit)
{
    // These line breaks are control characters by category, so the switch below would let them
    // through.
    const ushort u = unit.unicode();
    if ((u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    switch (unit.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// The first user-perceived character of a text, and the rest.
std::pair<QString, QString> splitFirstCharacter(const QString& text)
{
    // Split by grapheme, so a letter followed by a combining accent is capitalised as one. The
    // second boundary is where the first character ends.
    const QList<qsizetype> boundaries = TextBoundaries::graphemeBoundaries(text);
    const qsizetype first = boundaries.size() > 1 ? boundaries[1] : text.size();
    return {text.first(first), text.sliced(first)};
}

} // namespace

bool corrects(ElementType type)
{
    switch (type) {
    case ElementType::Action:
    case ElementType::Dialogue:
    case ElementType::General:
    case ElementType::Note:
    case ElementType::Summary:
    case ElementType::CastList:
        return true;
    default:
        return false;
    }
}

std::optional<Range> tokenRange(qsizetype location, QStringView text, QStringView insertedText)
{
    if (location <= 0 || insertedText.isEmpty())
        return std::nullopt;
    // Only the first code point of the insertion counts; converting to UCS-4 keeps a surrogate
    // pair whole.
    const char32_t first = QStringView(insertedText).toUcs4().value(0);
    if (!isWordEnd(first))
        return std::nullopt;
    const qsizetype end = std::min(location, text.size());
    qsizetype start = end;
    while (start > 0) {
        // Half of a surrogate pair never ends the word, so an emoji just before it becomes part of
        // it.
        const QChar unit = text[start - 1];
        if (!unit.isSurrogate() && endsScan(unit))
            break;
        --start;
    }
    // Nothing lies between the caret and the last separator, as when a second space is typed.
    if (start >= location)
        return std::nullopt;
    // With "say teh" and location 7, the scan stops at the space at index 3, giving location 4 and
    // length 3.
    return Range{start, location - start};
}

std::optional<QString> replacement(const QString& word, bool enabled, const QList<AutocorrectReplacement>& replacements)
{
    if (!enabled)
        return std::nullopt;
    const QString lowered = TextCase::lower(word);
    const auto match =
        std::find_if(replacements.cbegin(), replacements.cend(), [&](const AutocorrectReplacement& pair) {
            return !pair.replace.isEmpty() && TextCase::lower(pair.replace) == lowered;
        });
    if (match == replacements.cend() || match->with.isEmpty())
        return std::nullopt;
    // "TEH" becomes "THE". A single capital also lands here: with a pair "u" to "you", "U" gives
    // "YOU".
    if (word == TextCase::upper(word))
        return TextCase::upper(match->with);
    const QString firstOfWord = splitFirstCharacter(word).first;
    // Lowercasing must change the character, so a leading digit is no capital. "Teh" becomes
    // "The", and the rest of `with` keeps its own case.
    if (TextCase::lower(firstOfWord) != firstOfWord && TextCase::upper(firstOfWord) == firstOfWord) {
        const auto [head, rest] = splitFirstCharacter(match->with);
        return TextCase::upper(head) + rest;
    }
    return match->with;
}

} // namespace AutocorrectBehavior
