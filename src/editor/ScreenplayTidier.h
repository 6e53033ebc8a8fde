#pragma once

#include "editor/NativeScreenplayBehavior.h"
#include "model/ScreenplayElement.h"

#include <QList>

#include <optional>

// Tidies every element list the editor reads from its text before it reaches the document: ids made
// unique, each element's type inferred and its text cleaned, and every character cue rewritten with its
// continuation mark. It remembers each element's last input and result, so that a keystroke normalises
// only the elements that changed, and it says whether the result differs from its input, so that the
// editor rewrites its text only when the tidier changed something.
//
// The paragraph the writer is typing in may be held (NativeScreenplayBehavior::TypingHold): while its
// caret ends a word still being typed, it keeps its type, so that "Act" on the way to "Actually" does not
// make a dialogue line an act break; a character cue keeps the space just typed before the caret. When
// the hold moves on, the element is tidied in full.
//
// Not thread-safe; one tidier belongs to one editor (a fresh one may be filled on another thread).
class ScreenplayTidier {
public:
    QList<ScreenplayElement> tidy(const QList<ScreenplayElement>& elements,
                                  const std::optional<NativeScreenplayBehavior::TypingHold>& hold = {});

    // Whether the last result differs from its input in a way the text must show.
    bool lastRewrote() const { return m_lastRewrote; }
    // How many elements the last call normalised afresh.
    int lastTidied() const { return m_lastTidied; }
    // The input of the last call, ids normalised; empty until the tidier is first used.
    const QList<ScreenplayElement>& untidied() const { return m_untidied; }

private:
    QList<ScreenplayElement> m_untidied;
    QList<ScreenplayElement> m_tidied;
    QList<bool> m_rewritten;
    QList<NativeScreenplayBehavior::ContinuationFacts> m_facts; // of each tidied element
    qsizetype m_heldIndex = -1; // the entry of m_tidied whose type was held, if any
    NativeScreenplayBehavior::CharacterCues m_cues;
    bool m_lastRewrote = false;
    int m_lastTidied = 0;
};
