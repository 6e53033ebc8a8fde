/*
 * Works out what differs between two states of a script and writes such a difference into a model.
 * Edits of the elements are cut down to a splice, the stretch between a common head and a common
 * tail, which can be played forwards, played back or joined with the edit after it. The other
 * parts travel as whole new values, each marked by a flag, and applying a change writes the
 * flagged parts alone. A splice holds positions, so it fits only a list of the length it was made
 * for.
 */
#include "document/ScriptChange.h"

#include "document/DocumentLogging.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayElementLines.h"

#include <algorithm>

// Grows the common head first, then the common tail, and keeps what is left. From A B C to A X B C
// the head is 1 and the tail 2, so `before` is empty and `after` is X.
ElementSplice ElementSplice::between(const ScreenplayElementList& before, const ScreenplayElementList& after)
{
    ElementSplice splice;
    const qsizetype shorter = std::min(before.size(), after.size());
    // Shared storage first: most of a long script's lines are the very same on both sides.
    const auto same = [](const ScreenplayElement& a, const ScreenplayElement& b) {
        return a.sharesStorageWith(b) || sameLine(a, b);
    };
    // Each round skips a run of shared lines, then compares one line by its content. A line that
    // is equal but stored apart moves the head by one, and the skipping resumes behind it. The
    // length is tested first, so neither list is read past its end.
    for (;;) {
        splice.prefix = before.sharedPrefixFrom(after, splice.prefix);
        if (splice.prefix == shorter || !same(before[splice.prefix], after[splice.prefix]))
            break;
        ++splice.prefix;
    }
    for (;;) {
        // The tail may use only what the head left of the shorter list. From A A to A A A the head
        // takes 2 and the tail gets 0, which leaves one A as inserted; overlapping counts would
        // make the stretch lengths below negative.
        splice.suffix = before.sharedSuffixFrom(after, splice.suffix, shorter - splice.prefix);
        if (splice.suffix == shorter - splice.prefix
            || !same(before[before.size() - 1 - splice.suffix], after[after.size() - 1 - splice.suffix]))
            break;
        ++splice.suffix;
    }
    splice.before = before.mid(splice.prefix, before.size() - splice.prefix - splice.suffix);
    splice.after = after.mid(splice.prefix, after.size() - splice.prefix - splice.suffix);
    return splice;
}

std::optional<ElementSplice> ElementSplice::joined(const ElementSplice& first, const ElementSplice& second,
                                                   const ScreenplayElementList& now)
{
    // The lengths before both edits, between them and after them. Only these are checked for a
    // fit, not the lines, so the caller must pass splices that really follow one another.
    const qsizetype n0 = first.prefix + first.before.size() + first.suffix;
    const qsizetype n1 = first.prefix + first.after.size() + first.suffix;
    const qsizetype n2 = now.size();
    if (n1 != second.prefix + second.before.size() + second.suffix
        || n2 != second.prefix + second.after.size() + second.suffix)
        return std::nullopt;
    // The list between the two edits, and the one before both, at a place.
    const auto afterFirst = [&](qsizetype i) -> const ScreenplayElement& {
        if (i < second.prefix)
            return now[i];
        if (i < second.prefix + second.before.size())
            return second.before[i - second.prefix];
        // Behind the second stretch a place keeps its distance from the end. If the second edit
        // took the list from 10 to 12 elements, place 9 between the edits is now[11].
        return now[i - n1 + n2];
    };
    const auto original = [&](qsizetype i) -> const ScreenplayElement& {
        if (i < first.prefix)
            return afterFirst(i);
        if (i < first.prefix + first.before.size())
            return first.before[i - first.prefix];
        return afterFirst(i - n0 + n1);
    };
    // Lines outside the smaller head and tail may have been touched by either edit. In 10
    // elements, replacing place 2 (head 2, tail 7) and then place 6 (head 6, tail 3) gives head 2
    // and tail 3, so places 2 to 6 are compared.
    const qsizetype prefix = std::min(first.prefix, second.prefix);
    const qsizetype suffix = std::min(first.suffix, second.suffix);
    ScreenplayElementList before;
    before.reserve(n0 - prefix - suffix);
    for (qsizetype i = prefix; i < n0 - suffix; ++i)
        before.append(original(i));
    // Compared afresh because the second edit may have taken back some of the first; if it took
    // back all, both stretches come out empty. The result counts from the start of the window,
    // hence the two additions below.
    ElementSplice splice = ElementSplice::between(before, now.mid(prefix, n2 - prefix - suffix));
    splice.prefix += prefix;
    splice.suffix += suffix;
    return splice;
}

namespace {

// Swaps the `middle` elements behind the head for `with`; undoing and redoing differ only in which
// stretch goes out and which comes in.
ScreenplayElementList replaced(const ElementSplice& splice, const ScreenplayElementList& current, qsizetype middle,
                               const ScreenplayElementList& with)
{
    // With head 5, stretch 1 and tail 4, only a list of 10 is accepted. In any other, the
    // replacement would hit the wrong lines.
    if (current.size() != splice.prefix + middle + splice.suffix) {
        qCWarning(lcDocument) << "an element splice does not fit the element list; nothing changed";
        return current;
    }
    ScreenplayElementList result = current;
    result.replace(splice.prefix, middle, with);
    return result;
}

} // namespace

ScreenplayElementList ElementSplice::undone(const ScreenplayElementList& current) const
{
    return replaced(*this, current, after.size(), before);
}

ScreenplayElementList ElementSplice::redone(const ScreenplayElementList& current) const
{
    return replaced(*this, current, before.size(), after);
}

void ScriptChange::applyTo(QuirewellDocumentModel& model) const
{
    // The whole list wins over the splice when both are there. Without it, the splice is replayed
    // on the model's own list, which must then have the length the splice started from.
    if (changes(Part::Elements))
        model.elements = elementsAfter ? *elementsAfter : elements.redone(model.elements);
    if (changes(Part::Notes))
        model.notes = notes;
    // Page and title are written together, so whoever makes a title page change must supply the
    // title even if it stays the same; an empty one would erase the script's.
    if (changes(Part::TitlePage)) {
        model.titlePage = titlePage;
        model.meta.title = title;
    }
    if (changes(Part::Cards))
        model.beats = cards;
    // An absent value under a set flag clears the settings; the flag alone tells that from
    // settings left untouched.
    if (changes(Part::Settings))
        model.documentSettings = settings;
    if (changes(Part::ScriptAssist))
        model.scriptAssist = scriptAssist;
}

ScriptChange ScriptChange::between(const QuirewellDocumentModel& before, const QuirewellDocumentModel& after,
                                   Origin origin)
{
    ScriptChange change;
    change.origin = origin;
    // Unit for unit, as an edit compares: a composed letter replaced by its decomposed form is a change.
    if (!before.elements.sharesStorageWith(after.elements) && !sameLines(before.elements, after.elements)) {
        change.parts |= Part::Elements;
        change.elements = ElementSplice::between(before.elements, after.elements);
        change.elementsAfter = after.elements;
    }
    if (!(before.notes == after.notes)) {
        change.parts |= Part::Notes;
        change.notes = after.notes;
    }
    if (!(before.titlePage == after.titlePage) || before.meta.title != after.meta.title) {
        change.parts |= Part::TitlePage;
        change.titlePage = after.titlePage;
        change.title = after.meta.title;
    }
    if (!(before.beats == after.beats)) {
        change.parts |= Part::Cards;
        change.cards = after.beats;
    }
    if (!(before.documentSettings == after.documentSettings)) {
        change.parts |= Part::Settings;
        change.settings = after.documentSettings;
    }
    if (!(before.scriptAssist == after.scriptAssist)) {
        change.parts |= Part::ScriptAssist;
        change.scriptAssist = after.scriptAssist;
    }
    // The rest of the model, compared with the parts above set aside.
    QuirewellDocumentModel restBefore = before;
    QuirewellDocumentModel restAfter = after;
    // The parts compared above are emptied on both sides, so that a difference already flagged
    // does not raise Other as well. Of `meta` only the title is cleared: a difference elsewhere in
    // it still counts.
    for (QuirewellDocumentModel* rest : {&restBefore, &restAfter}) {
        rest->elements = {};
        rest->notes = {};
        rest->titlePage = {};
        rest->meta.title.clear();
        rest->beats = {};
        rest->documentSettings.reset();
        rest->scriptAssist.reset();
    }
    if (!(restBefore == restAfter))
        change.parts |= Part::Other;
    return change;
}

ScriptChange ScriptChange::ofPart(Part part, Origin origin)
{
    ScriptChange change;
    change.origin = origin;
    change.parts = part;
    return change;
}

// Flags the elements even when both lists are equal, unlike between(); the splice then has two
// empty stretches and a head as long as the list.
ScriptChange ScriptChange::ofElements(const ScreenplayElementList& before, const ScreenplayElementList& after,
                                      Origin origin)
{
    ScriptChange change = ofPart(Part::Elements, origin);
    change.elements = ElementSplice::between(before, after);
    change.elementsAfter = after;
    return change;
}

ScriptChange ScriptChange::ofNotes(QList<ScreenplayScriptNote> notes, Origin origin)
{
    ScriptChange change = ofPart(Part::Notes, origin);
    change.notes = std::move(notes);
    return change;
}

ScriptChange ScriptChange::ofTitlePage(JSONValue titlePage, QString title, Origin origin)
{
    ScriptChange change = ofPart(Part::TitlePage, origin);
    change.titlePage = std::move(titlePage);
    change.title = std::move(title);
    return change;
}

ScriptChange ScriptChange::ofCards(JSONArray cards, Origin origin)
{
    ScriptChange change = ofPart(Part::Cards, origin);
    change.cards = std::move(cards);
    return change;
}

ScriptChange ScriptChange::ofSettings(std::optional<JSONValue> settings, Origin origin)
{
    ScriptChange change = ofPart(Part::Settings, origin);
    change.settings = std::move(settings);
    return change;
}

ScriptChange ScriptChange::ofScriptAssist(std::optional<ScriptAssistSettings> settings, Origin origin)
{
    ScriptChange change = ofPart(Part::ScriptAssist, origin);
    change.scriptAssist = std::move(settings);
    return change;
}
