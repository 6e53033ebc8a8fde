#pragma once

#include "document/ScriptChange.h"
#include "editor/NativeScreenplayBehavior.h"
#include "model/ScreenplayElementList.h"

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
// In a shared script every window shows what the shared document holds, so the tidier changes only what
// the writer changed (onlyChanges): the elements that differ from the list it last returned or was handed
// (adopt, or follow for another writer's change) are tidied in full, and around them, within the stretch between the scene headings or
// transitions before and after, a character cue gains or loses its continuation mark as the rule says;
// every other element comes back as it went in. What it changes goes out as part of the writer's edit,
// and a line another writer sent is never rewritten here.
//
// Not thread-safe; one tidier belongs to one editor (a fresh one may be filled on another thread).
class ScreenplayTidier {
public:
    ScreenplayElementList tidy(const ScreenplayElementList& elements,
                               const std::optional<NativeScreenplayBehavior::TypingHold>& hold = {});

    // Tidy only what the writer changed (a shared script); off by default.
    void setOnlyChanges(bool on) { m_onlyChanges = on; }
    bool onlyChanges() const { return m_onlyChanges; }
    // Takes `shown` as tidied already: the next call compares with it and keeps every element it holds
    // that the writer did not change. The paragraph held for the writer stays held (found by its id).
    void adopt(const ScreenplayElementList& shown);
    // Takes another writer's change of the lines shown, `shown` being the list after it, as adopt(shown)
    // would: made from the change's stretch, the facts kept of every element that stays as it was tidied.
    // False, and nothing taken, when the tidier holds no lines yet or the list last returned or adopted is
    // not the one the change was made from (adopt then takes the whole list).
    bool follow(const ElementSplice& stretch, const ScreenplayElementList& shown);
    // Whether `shown` is the list last returned or adopted, line for line.
    bool holds(const ScreenplayElementList& shown) const;

    // Whether the last result differs from its input in a way the text must show.
    bool lastRewrote() const { return m_lastRewrote; }
    // How many elements the last call normalised afresh.
    int lastTidied() const { return m_lastTidied; }
    // The input of the last call, ids normalised; empty until the tidier is first used.
    const ScreenplayElementList& untidied() const { return m_untidied; }

private:
    // A keystroke's tidying when the last call left the script settled: only the changed stretch, the
    // paragraphs held for the caret and the sections around them are looked at. Nothing when the change
    // is one it does not take (new ids, a paragraph the tidier rewrites); the whole tidying then runs.
    std::optional<ScreenplayElementList> tidyWithin(const ScreenplayElementList& input,
                                                    const std::optional<NativeScreenplayBehavior::TypingHold>& hold);
    // Whether the ids of `elements` are unique and valid as they stand, known from the last input without
    // a look at the whole list; false when that cannot be told so.
    bool keepsIdsUnique(const ScreenplayElementList& elements) const;
    // Where the element of `id` stands in `input`: looked for in [from, to), then at `likely`, then everywhere.
    static qsizetype indexOf(const ScreenplayElementList& input, qint64 id, qsizetype from, qsizetype to,
                             qsizetype likely);

    ScreenplayElementList m_untidied;
    // Every id of m_untidied is valid and stands once (it came out of this tidier's own check).
    bool m_untidiedIdsUnique = false;
    ScreenplayElementList m_tidied;
    QList<bool> m_rewritten;
    QList<NativeScreenplayBehavior::ContinuationFacts> m_facts; // of each tidied element
    qsizetype m_heldIndex = -1;                                 // the entry of m_tidied whose type was held, if any
    NativeScreenplayBehavior::CharacterCues m_cues;
    ScreenplayElementList m_result; // the list last returned or adopted
    std::optional<qint64> m_holdID; // the element the last call held for the writer's caret
    qsizetype m_holdIndex = -1;     // and where it stood
    // The last call (outside a shared script) rewrote nothing: its input, its tidied list and its result
    // are one list, so that the next call's result differs from its input only around what changed.
    bool m_settled = false;
    bool m_onlyChanges = false;
    bool m_lastRewrote = false;
    int m_lastTidied = 0;
};
