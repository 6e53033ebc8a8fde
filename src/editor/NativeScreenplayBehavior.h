#pragma once

#include "model/ScreenplayElementList.h"
#include "model/ScreenplayElementType.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The screenplay rules of the editor as pure functions of values: which type a paragraph's text
// implies, how an element's text is cleaned for its type, how a typed letter is capitalised, what
// Return and Tab do to types, what a dialogue block is and which two blocks form a dual-dialogue pair,
// how a selection across elements reads as plain text, and how character cues gain and lose their
// continuation mark. Nothing here touches a view; every function may run on any thread.
namespace NativeScreenplayBehavior {

// A point in the script: an element and a UTF-16 offset into its text.
struct SelectionPoint {
    qint64 elementID = 0;
    qint64 offset = 0;

    friend bool operator==(const SelectionPoint&, const SelectionPoint&) = default;
};

// Two dialogue blocks that stand side by side: the earlier and the selected one, ids in document order.
struct DualDialoguePair {
    QList<qint64> leftIDs;
    QList<qint64> rightIDs;

    friend bool operator==(const DualDialoguePair&, const DualDialoguePair&) = default;
};

// The paragraph the writer is typing in: its element and where the caret stands in its text. While the
// caret ends a word that is still being typed, the paragraph keeps the type the writer gave it, and a
// character cue keeps the white space just typed before the caret.
struct TypingHold {
    qint64 elementID = 0;
    qsizetype caretOffset = 0;

    friend bool operator==(const TypingHold&, const TypingHold&) = default;
};

// Trims white space and line breaks (general category Z, tab, U+000A to U+000D, U+0085) at both ends.
QString trimmed(const QString& text);

// Whether an element of the type is written in capitals.
bool isUpperCaseType(ElementType type);
// The type a paragraph's text implies, or `current` when no rule applies.
ElementType inferredType(ElementType current, const QString& text);
// The text as it is kept for an element of `type`.
QString cleanText(ElementType type, const QString& text);
// One element with its type inferred and its text cleaned; every other field kept. With `keepType`
// the type stays and only the text is cleaned for it.
ScreenplayElement normalizeElement(const ScreenplayElement& element, bool keepType = false);
QList<ScreenplayElement> normalizeElementContent(const QList<ScreenplayElement>& elements);
// Ids made positive and unique: the first holder of an id keeps it, later holders and ids below 1 take
// ids above every existing one. `changed`, when given, tells whether any id moved.
QList<ScreenplayElement> normalizeElementIDs(const QList<ScreenplayElement>& elements, bool* changed = nullptr);
ScreenplayElementList normalizeElementIDs(const ScreenplayElementList& elements, bool* changed = nullptr);

// Whether the caret at `offset` in `text` ends a word the writer is still typing: the character before
// it is a letter, a mark or a digit.
bool endsPartialWord(const QString& text, qsizetype offset);

// The text to insert for a typed letter: a sentence's first letter upper-cased, a letter after an
// ellipsis lower-cased unless Shift is held.
QString normalizeSentenceTypedText(ElementType type, const QString& text, const QString& paragraphPrefix,
                                   bool shiftHeld);

ElementType nextElementTypeAfterEnter(ElementType type);
// Forward (direction >= 0) or backward through action, character, transition, scene.
ElementType tabCycleType(ElementType current, int direction);
bool shouldInsertParenthetical(ElementType type, const QString& text);
bool shouldReplaceWithParenthetical(ElementType type, const QString& text);
bool shouldAdvanceToDialogue(ElementType type, const QString& text);
// Whether Tab in a scene heading adds the time part: a scene prefix with a full stop and a location,
// and no time part yet, whether that part follows a hyphen or the configured `timeSeparator`.
bool shouldInsertSceneTimeSeparator(ElementType type, const QString& text,
                                    const QString& timeSeparator = QStringLiteral("-"));

std::optional<DualDialoguePair> dualDialoguePair(const QList<ScreenplayElement>& elements, qint64 selectedID);
// The plain text between two points, pieces of different elements joined by a blank line.
std::optional<QString> textForSelection(const QList<ScreenplayElement>& elements, const SelectionPoint& anchor,
                                        const SelectionPoint& focus);

// The cue-reading cache: a character paragraph's speaker (the bare name) and cue (the paragraph without
// its continuation mark), by the paragraph's exact text. Holds at most 4,096 readings.
class CharacterCues {
public:
    struct Reading {
        QString speaker;
        QString cue;
        bool continued = false; // the text ends with a continuation mark, in any of its spellings
    };

    Reading read(const QString& text);
    qsizetype size() const { return m_known.size(); }

private:
    QHash<QString, Reading> m_known;
};

// What the continuation rule reads of one element, worked out once for its type and text.
struct ContinuationFacts {
    enum class Kind : quint8 {
        Character,
        Dialogue,
        Parenthetical,
        Break,
        Other
    };

    Kind kind = Kind::Other;
    bool omitted = false;
    bool visible = false; // the text holds more than white space
    qint64 id = 0;
    QString speaker; // of a character cue
    QString cue;
    bool textIsCue = false;       // the cue's text is the cue itself
    bool textIsContinued = false; // or the cue with its continuation mark
    bool marked = false;          // the text ends with a continuation mark, in any of its spellings

    static ContinuationFacts of(const ScreenplayElement& element, CharacterCues& cues);
};

// Every character cue rewritten to its cue, with " (CONT'D)" where its speaker goes on after an
// interruption. The held paragraph keeps the white space before its caret.
QList<ScreenplayElement> applyAutomaticCharacterContinuations(const QList<ScreenplayElement>& elements,
                                                              CharacterCues& cues,
                                                              const std::optional<TypingHold>& hold = {});
// The same with the facts of each element given, one per element.
ScreenplayElementList applyAutomaticCharacterContinuations(const ScreenplayElementList& elements,
                                                           const QList<ContinuationFacts>& facts,
                                                           const std::optional<TypingHold>& hold = {});
// The rule over [first, end) alone, written into `result` (the elements or a copy of them): `first` starts
// the list or a section (a scene heading or transition), `end` ends the list or starts a section. Whether
// any cue changed.
bool applyAutomaticCharacterContinuations(const ScreenplayElementList& elements, const QList<ContinuationFacts>& facts,
                                          const std::optional<TypingHold>& hold, qsizetype first, qsizetype end,
                                          ScreenplayElementList& result);

} // namespace NativeScreenplayBehavior
