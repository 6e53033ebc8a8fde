// Character cues and their continuation mark: reading a cue, and the rule that marks a speaker who goes
// on after an interruption with " (CONT'D)".
#include "editor/NativeScreenplayBehavior.h"

#include "model/TextComparison.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

using namespace Qt::StringLiterals;

namespace NativeScreenplayBehavior {

namespace {

QString removingMatch(const IcuRegex& expression, const QString& text)
{
    const auto found = expression.firstMatch(text);
    if (!found || !*found)
        return text;
    QString result = text;
    result.remove((*found)->start(), (*found)->length());
    return result;
}

// Whether the cue at `characterIndex` has spoken text under it; parentheticals do not count.
bool dialogueBlockHasText(const QList<ScreenplayElement>& elements, qsizetype characterIndex)
{
    for (qsizetype i = characterIndex + 1; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        if (element.type() == u"parenthetical")
            continue;
        if (element.type() != u"dialogue")
            return false;
        if (element.omitted() != true && !trimmed(element.text()).isEmpty())
            return true;
    }
    return false;
}

// The white space that ends the text right at the caret, kept while the writer types the cue.
QString blanksAtCaret(const QString& text, qsizetype caret)
{
    if (caret != text.size())
        return {};
    qsizetype start = caret;
    while (start > 0 && TextBoundaries::isWhitespaceOrNewline(text.at(start - 1).unicode()))
        --start;
    return text.mid(start);
}

} // namespace

CharacterCues::Reading CharacterCues::read(const QString& text)
{
    if (const auto found = m_known.constFind(text); found != m_known.cend())
        return *found;

    static const IcuRegex continuation =
        IcuRegex::builtIn(u"\\s*\\((?:CONT(?:['\u2019]?D)?|CONTINUED)\\)\\s*$"_s, IcuRegex::Option::CaseInsensitive);
    static const IcuRegex extensions = IcuRegex::builtIn(u"(?:\\s*\\([^)]*\\))+\\s*$"_s);

    Reading reading;
    reading.speaker = TextCase::upper(trimmed(removingMatch(extensions, removingMatch(continuation, text))));
    QString cue = text;
    cue.replace(QChar(0x00A0), QChar(u' '));
    reading.cue = TextCase::upper(trimmed(removingMatch(continuation, cue)));

    if (m_known.size() > 4095)
        m_known.clear();
    m_known.insert(text, reading);
    return reading;
}

QList<ScreenplayElement> applyAutomaticCharacterContinuations(const QList<ScreenplayElement>& elements,
                                                              CharacterCues& cues,
                                                              const std::optional<TypingHold>& hold)
{
    // The list is copied only when a cue actually changes, so an unchanged script costs no copy.
    QList<ScreenplayElement> result = elements;
    std::optional<QString> lastSpeaker;
    bool interrupted = false;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        if (element.omitted() == true)
            continue;
        const QString& type = element.type();
        if (type == u"scene" || type == u"transition") {
            lastSpeaker.reset();
            interrupted = false;
            continue;
        }
        if (type == u"character") {
            const CharacterCues::Reading reading = cues.read(element.text());
            const bool hasText = dialogueBlockHasText(elements, i);
            const bool continues = !reading.speaker.isEmpty() && hasText && interrupted && lastSpeaker
                && sameText(reading.speaker, *lastSpeaker);
            // A cue whose writer has just typed a space keeps it, and gains its mark once the name goes on.
            const QString blanks =
                hold && hold->elementID == element.id() ? blanksAtCaret(element.text(), hold->caretOffset) : QString();
            QString text = reading.cue;
            if (!blanks.isEmpty())
                text += blanks;
            else if (continues && !reading.cue.isEmpty())
                text += u" (CONT'D)"_s;
            if (text != element.text())
                result[i].setText(text);
            if (hasText && !reading.speaker.isEmpty())
                lastSpeaker = reading.speaker;
            else
                lastSpeaker.reset();
            interrupted = false;
            continue;
        }
        if (lastSpeaker && type != u"dialogue" && type != u"parenthetical" && !trimmed(element.text()).isEmpty())
            interrupted = true;
    }
    return result;
}

} // namespace NativeScreenplayBehavior
