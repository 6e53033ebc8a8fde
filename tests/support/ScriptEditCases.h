/*
 * Builds a deterministic script and a list of named edits, each a function that changes a list of
 * elements in place. The edits form a chain: many find their target through a text, a type or a
 * position that an earlier edit left, so they are meant to run in table order on one list. Targets
 * are chosen as fractions of the current size, then moved to the next element of the wanted type,
 * which lets the same table work on scripts of different lengths. New elements take an id above
 * the greatest one present.
 */
#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

#include <functional>

// A varied script and a table of the edits a writer makes to one (typing, deleting, splitting, joining,
// pasting, changing an element's type, across scene boundaries), for measures that keep what they read
// between versions of a script: applied one after another, each version must measure as a fresh count
// of it does.
namespace ScriptEditCases {

using Elements = QList<ScreenplayElement>;

struct Edit {
    // Points at a string literal in the table, so it needs no owner and outlives the Edit.
    const char* what;
    // Changes the list it is given and reports nothing; a lookup that finds no match falls back to
    // an index instead of failing.
    std::function<void(Elements&)> apply;
};

// The same count gives the same elements and ids on each call, and zero gives an empty list. The
// remainders below have different periods, so that headings, speakers and lines combine
// differently from scene to scene.
inline Elements script(int scenes)
{
    using namespace Qt::StringLiterals;
    // "KITCHEN" and "kitchen" differ only in case: scene 0 is "INT. KITCHEN - NIGHT" and scene 4
    // "INT. kitchen - NIGHT".
    static const QString places[] = {u"KITCHEN"_s, u"HARBOUR"_s, u"CAR"_s, u"ROOFTOP"_s, u"kitchen"_s};
    // The empty time yields a heading without a dash: scene 3 reads "EXT. ROOFTOP".
    static const QString times[] = {u"NIGHT"_s, u"DAY"_s, u"LATER"_s, u""_s};
    // MARA occurs with and without an extension, and one name starts with a letter outside ASCII.
    static const QString names[] = {u"MARA"_s, u"TOMAS"_s, u"MARA (V.O.)"_s, u"Élodie (CONT'D)"_s, u"MAN 2"_s};
    // Besides a short line there is a blank one of two spaces, a long one and one holding a line
    // break, since each can count differently in words or height.
    static const QString lines[] = {u"You said that last week."_s, u"  "_s,
                                    u"Eleven went out. Nine came back. Count them again, slowly this time, and "
                                    u"then once more for the ones who stayed behind on the far shore."_s,
                                    u"Ça va? Oui.\nThen it's still true."_s};
    Elements elements;
    qint64 id = 1;
    for (int s = 0; s < scenes; ++s) {
        const QString time = times[s % 4];
        // INT and EXT alternate while places repeat after 5 scenes and times after 4, so a whole
        // heading first recurs after 20: scene 20 reads as scene 0 does.
        elements.append(ScreenplayElement(id++, u"scene"_s,
                                          u"%1. %2%3"_s.arg(s % 2 ? u"EXT"_s : u"INT"_s, places[s % 5],
                                                            time.isEmpty() ? QString() : u" - "_s + time)));
        elements.append(ScreenplayElement(id++, u"action"_s, u"Rain on the window. Scene %1 begins."_s.arg(s)));
        // Three, four or five turns. Scenes 0, 1 and 2 come to 9, 11 and 13 elements with their
        // heading, action and one parenthetical each.
        for (int turn = 0; turn < 3 + s % 3; ++turn) {
            // Neighbouring turns of a scene take neighbouring names, so no cue there repeats the
            // one before it.
            elements.append(ScreenplayElement(id++, u"character"_s, names[(s + turn) % 5]));
            if ((s + turn) % 4 == 0)
                elements.append(ScreenplayElement(id++, u"parenthetical"_s, u"(quietly)"_s));
            elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(s * 3 + turn) % 4]));
        }
        // Scenes 3, 10, 17 and so on: a script needs at least four scenes to hold a note.
        if (s % 7 == 3)
            elements.append(ScreenplayElement(id++, u"note"_s, u"Check the tide tables."_s));
        if (s % 9 == 5)
            elements.append(ScreenplayElement(id++, u"transition"_s, u"CUT TO:"_s));
    }
    return elements;
}

// Searches forward from `from`, that position included, and does not wrap round to the start.
inline qsizetype firstOfType(const Elements& elements, const QString& type, qsizetype from = 0)
{
    for (qsizetype i = from; i < elements.size(); ++i)
        if (elements[i].typeName() == type)
            return i;
    // No match gives back `from` itself, whatever type stands there. Callers index with the result
    // unchecked, so `from` must be below the size.
    return from;
}

// Finds an element that an earlier edit marked with a distinctive text; the comparison is exact,
// case included, and the first match wins.
inline qsizetype withText(const Elements& elements, const QString& text)
{
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (elements[i].text() == text)
            return i;
    // Without a match the answer is the first element, so changing a marker text in one edit means
    // changing it in the edits that look for it.
    return 0;
}

// One above the greatest id present, wherever that element stands; an empty list gives 1. The id
// of a deleted element can come back if it was the greatest.
inline qint64 freshID(const Elements& elements)
{
    qint64 id = 0;
    for (const ScreenplayElement& element : elements)
        id = std::max(id, element.id());
    return id + 1;
}

// Order matters here: moving, removing or inserting an entry can change which element the later
// ones hit, because sizes and marker texts carry over.
inline QList<Edit> edits()
{
    using namespace Qt::StringLiterals;
    // Appends letters to the first element of a kind at or after `from`. The table's functions
    // outlive this call, so those that use it capture it by value.
    const auto type = [](Elements& e, const QString& kind, qsizetype from, const QString& letters) {
        ScreenplayElement& element = e[firstOfType(e, kind, from)];
        element.setText(element.text() + letters);
    };
    return {
        {"a letter in an action", [=](Elements& e) { type(e, u"action"_s, e.size() / 2, u"x"_s); }},
        {"a letter in a dialogue", [=](Elements& e) { type(e, u"dialogue"_s, e.size() / 3, u"y"_s); }},
        {"a word into a cue, a new character", [=](Elements& e) { type(e, u"character"_s, e.size() / 2, u"INA"_s); }},
        {"a heading's time typed", [=](Elements& e) { type(e, u"scene"_s, 10, u" - DAWN"_s); }},
        {"a heading typed to read as another scene's, two scenes one place",
         [](Elements& e) {
             const qsizetype first = firstOfType(e, u"scene"_s);
             // Only the text is shared; both headings keep their own ids.
             e[firstOfType(e, u"scene"_s, e.size() / 2)].setText(e[first].text());
         }},
        {"that heading typed on, the two scenes apart again",
         [](Elements& e) {
             const QString first = e[firstOfType(e, u"scene"_s)].text();
             // The size has not changed since the heading was copied, so a search from the middle
             // meets that one first. The first scene keeps its text and the later one becomes, for
             // example, "INT. KITCHEN - NIGHT - LATER".
             for (qsizetype i = e.size() / 2; i < e.size(); ++i)
                 if (e[i].type() == ElementType::Scene && e[i].text() == first) {
                     e[i].setText(first + u" - LATER"_s);
                     break;
                 }
         }},
        {"a heading typed in, its text its own before and after",
         [=](Elements& e) { type(e, u"scene"_s, e.size() * 3 / 4, u" AGAIN"_s); }},
        {"a cue renamed to a character who already speaks",
         [](Elements& e) { e[firstOfType(e, u"character"_s, e.size() / 3)].setText(u"TOMAS"_s); }},
        {"a cue's extension typed", [=](Elements& e) { type(e, u"character"_s, e.size() / 4, u" (O.S.)"_s); }},
        {"a dialogue turned into a cue, the dialogue after it its own",
         [](Elements& e) { e[firstOfType(e, u"dialogue"_s, e.size() / 2)].setTypeName(u"character"_s); }},
        {"a cue turned into an action, its dialogue no one's",
         [](Elements& e) { e[firstOfType(e, u"character"_s, e.size() * 2 / 3)].setTypeName(u"action"_s); }},
        {"a cue emptied", [](Elements& e) { e[firstOfType(e, u"character"_s, e.size() / 5)].setText(u""_s); }},
        {"a heading emptied", [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 5)].setText(u""_s); }},
        {"a letter deleted from a cue",
         [](Elements& e) {
             ScreenplayElement& cue = e[firstOfType(e, u"character"_s, e.size() / 4)];
             // chopped(1) needs a text of at least one character. The cue emptied shortly before
             // was sought from a fifth of the list, this one from a quarter, so they differ once a
             // cue lies between those points.
             cue.setText(cue.text().chopped(1));
         }},
        {"a cue renamed to a name of its own, the character split in two",
         [](Elements& e) { e[firstOfType(e, u"character"_s, e.size() / 2 + 3)].setText(u"TOMASZ"_s); }},
        {"that cue renamed back, the two merged again",
         [](Elements& e) { e[withText(e, u"TOMASZ"_s)].setText(u"TOMAS"_s); }},
        {"a letter into that name again, then the name of one who already speaks",
         [](Elements& e) {
             ScreenplayElement& cue = e[firstOfType(e, u"character"_s, e.size() / 2 + 3)];
             // Both texts are set within one edit, so a measure taken between edits sees only the
             // second.
             cue.setText(cue.text() + u"Z"_s);
             cue.setText(u"MARA (O.S.)"_s);
         }},
        {"an action turned into a cue and named, a cue typed into existence",
         [](Elements& e) {
             ScreenplayElement& action = e[firstOfType(e, u"action"_s, e.size() / 3 + 2)];
             action.setTypeName(u"character"_s);
             // This text occurs nowhere in the generated script, which lets the next edit find the
             // cue by it.
             action.setText(u"HARBOUR MASTER"_s);
         }},
        {"that cue turned back into an action, its character gone",
         [](Elements& e) { e[withText(e, u"HARBOUR MASTER"_s)].setTypeName(u"action"_s); }},
        {"a heading's place typed anew, a place no other scene names",
         [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 2 + 5)].setText(u"INT. LIGHTHOUSE - DAWN"_s); }},
        {"that heading moved to a place and time other scenes name, its own place and time gone",
         [](Elements& e) { e[withText(e, u"INT. LIGHTHOUSE - DAWN"_s)].setText(u"EXT. HARBOUR - NIGHT"_s); }},
        {"a heading whose place reads as a time does",
         [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 3 + 5)].setText(u"INT. NIGHT - DAY"_s); }},
        {"a cue deleted", [](Elements& e) { e.removeAt(firstOfType(e, u"character"_s, e.size() / 2 + 7)); }},
        {"a letter in a cue after it",
         [](Elements& e) {
             // The size is now one smaller than when the cue was deleted, so the search may start
             // one position earlier.
             ScreenplayElement& cue = e[firstOfType(e, u"character"_s, e.size() / 2 + 7)];
             cue.setText(cue.text() + u"S"_s);
         }},
        {"a letter in a parenthetical", [=](Elements& e) { type(e, u"parenthetical"_s, e.size() / 2, u"z"_s); }},
        {"a letter in a scene's last element, just before the next heading",
         [](Elements& e) {
             // Starting at least at index 1 keeps `heading - 1` inside the list.
             const qsizetype heading = firstOfType(e, u"scene"_s, e.size() / 2 + 1);
             e[heading - 1].setText(e[heading - 1].text() + u"q"_s);
         }},
        {"a second dialogue after a cue's dialogue",
         [](Elements& e) {
             const qsizetype at = firstOfType(e, u"dialogue"_s, e.size() / 2);
             // The text doubles as the marker by which the following edits find this dialogue.
             e.insert(at + 1, ScreenplayElement(freshID(e), u"dialogue"_s, u"And the boats, all of them."_s));
         }},
        {"an action put between a cue's two dialogues",
         [](Elements& e) {
             const qsizetype at = withText(e, u"And the boats, all of them."_s);
             // Inserting at the second dialogue's index pushes it down by one, leaving the action
             // between the two.
             e.insert(at, ScreenplayElement(freshID(e), u"action"_s, u"She stops."_s));
         }},
        {"a letter in the dialogue after it, which no cue speaks",
         [](Elements& e) {
             // The full stop becomes an exclamation mark, and the edit that restores it searches
             // for that changed text.
             e[withText(e, u"And the boats, all of them."_s)].setText(u"And the boats, all of them!"_s);
         }},
        {"the action between them turned into a dialogue",
         [](Elements& e) { e[withText(e, u"She stops."_s)].setTypeName(u"dialogue"_s); }},
        {"a letter in the second dialogue, now the cue's again",
         [](Elements& e) {
             e[withText(e, u"And the boats, all of them!"_s)].setText(u"And the boats, all of them."_s);
         }},
        {"an action turned into a transition, a scene's preview moves on",
         [](Elements& e) { e[firstOfType(e, u"action"_s, e.size() / 2)].setTypeName(u"transition"_s); }},
        {"an action emptied", [](Elements& e) { e[firstOfType(e, u"action"_s, e.size() / 3)].setText(u"   "_s); }},
        {"a note's omission changed, its text the same",
         [](Elements& e) { e[firstOfType(e, u"note"_s)].setOmitted(true); }},
        {"an action before the first heading",
         [](Elements& e) { e.insert(0, ScreenplayElement(freshID(e), u"action"_s, u"Black."_s)); }},
        {"a letter typed before the first heading", [](Elements& e) { e[0].setText(e[0].text() + u" Wind."_s); }},
        {"a dialogue emptied", [](Elements& e) { e[firstOfType(e, u"dialogue"_s, e.size() / 5)].setText(u""_s); }},
        {"an action deleted", [](Elements& e) { e.removeAt(firstOfType(e, u"action"_s, e.size() / 2)); }},
        {"an action split in two",
         [](Elements& e) {
             const qsizetype at = firstOfType(e, u"action"_s, e.size() / 3);
             // Kept before the element is overwritten, as both halves are cut from it.
             const QString text = e[at].text();
             e[at].setText(text.left(8));
             // The halves meet without gap or overlap. A text of eight characters or fewer, such
             // as the three spaces of an emptied action, stays whole in the first and leaves the
             // second empty. The first half keeps the old id.
             e.insert(at + 1, ScreenplayElement(freshID(e), u"action"_s, text.mid(8)));
         }},
        {"a heading joined to the action before it, two scenes made one",
         [](Elements& e) {
             const qsizetype heading = firstOfType(e, u"scene"_s, e.size() / 2);
             // The heading's text must be read before its removal; it is joined on without a
             // space, and the earlier element's id and type survive.
             e[heading - 1].setText(e[heading - 1].text() + e[heading].text());
             e.removeAt(heading);
         }},
        {"an action turned into a heading, one scene made two",
         [](Elements& e) {
             const qsizetype at = firstOfType(e, u"action"_s, e.size() * 2 / 3);
             e[at].setTypeName(u"scene"_s);
             e[at].setText(u"INT. CELLAR - NIGHT"_s);
         }},
        {"a dialogue turned into a parenthetical",
         [](Elements& e) { e[firstOfType(e, u"dialogue"_s, e.size() / 6)].setTypeName(u"parenthetical"_s); }},
        {"an action turned into a note",
         [](Elements& e) { e[firstOfType(e, u"action"_s, e.size() / 7)].setTypeName(u"note"_s); }},
        {"a scene pasted in the middle",
         [](Elements& e) {
             // Three scenes, 33 elements in all, numbered from 1 and so bound to clash with ids
             // already in the list until they are renumbered.
             Elements pasted = script(3);
             qint64 id = freshID(e);
             for (ScreenplayElement& element : pasted)
                 element.setId(id++);
             const qsizetype at = firstOfType(e, u"scene"_s, e.size() / 2);
             // Adding `i` keeps the pasted order; a fixed index would reverse it. The heading that
             // stood at `at` ends up 33 places later.
             for (qsizetype i = 0; i < pasted.size(); ++i)
                 e.insert(at + i, pasted[i]);
         }},
        {"twelve elements cut across a scene boundary",
         [](Elements& e) {
             const qsizetype heading = firstOfType(e, u"scene"_s, e.size() / 3);
             // Takes five elements before the heading, the heading and six after it: for a heading
             // at 20, indexes 15 to 26. The list must reach that far on both sides.
             e.remove(heading - 5, 12);
         }},
        {"the first element typed in", [](Elements& e) { e[0].setText(e[0].text() + u"!"_s); }},
        {"the last element deleted", [](Elements& e) { e.removeLast(); }},
        {"an element appended at the end",
         [](Elements& e) { e.append(ScreenplayElement(freshID(e), u"character"_s, u"NEW VOICE"_s)); }},
        {"a cue and a heading given new ids, their texts unchanged",
         [](Elements& e) {
             // Being above the greatest id, both this number and the next are unused.
             const qint64 id = freshID(e);
             e[firstOfType(e, u"character"_s, e.size() / 2)].setId(id);
             e[firstOfType(e, u"scene"_s, e.size() / 2)].setId(id + 1);
         }},
        {"an action omitted", [](Elements& e) { e[firstOfType(e, u"action"_s, e.size() / 2)].setOmitted(true); }},
        {"a page break before a heading",
         [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 4)].setPageBreakBefore(true); }},
        {"the element after a heading omitted",
         [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 3) + 1].setOmitted(true); }},
        {"a long dialogue pasted, moving the page breaks after it",
         [](Elements& e) {
             ScreenplayElement& dialogue = e[firstOfType(e, u"dialogue"_s, e.size() / 5)];
             // 36 characters repeated 40 times make 1440. The number of elements stays the same,
             // so the next edit finds the very element that was omitted before.
             dialogue.setText(QString(u"Eleven went out and nine came back. "_s).repeated(40));
         }},
        {"an element shown again",
         [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 3) + 1].setOmitted(false); }},
        {"every element copied into new storage, unchanged",
         [](Elements& e) {
             // Assigning the list would share its storage until a write, as QList is implicitly
             // shared; filling a new list gives the elements other addresses with equal ids,
             // types, texts and flags.
             Elements copied;
             // as_const keeps the loop from detaching the list, which a range-for over a non-const
             // QList may do.
             for (const ScreenplayElement& element : std::as_const(e)) {
                 ScreenplayElement copy(element.id(), element.typeName(), element.text());
                 copy.setOmitted(element.omitted());
                 copy.setPageBreakBefore(element.pageBreakBefore());
                 copied.append(copy);
             }
             e = copied;
         }},
        {"the elements reversed", [](Elements& e) { std::reverse(e.begin(), e.end()); }},
        {"everything deleted", [](Elements& e) { e.clear(); }},
        {"a script pasted into the empty one", [](Elements& e) { e = script(5); }},
    };
}

} // namespace ScriptEditCases
