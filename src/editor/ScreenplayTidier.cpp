#include "editor/ScreenplayTidier.h"

#include "editor/NativeElementEdits.h"
#include "editor/ScreenplayElementStretch.h"
#include "platform/ListSplice.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

using NativeElementEdits::sameLine;
using NativeScreenplayBehavior::ContinuationFacts;
using NativeScreenplayBehavior::TypingHold;

namespace {

using Stretch = std::pair<qsizetype, qsizetype>; // [first, end)

// A scene heading or a transition: the continuation rule starts afresh after it (an omitted one is skipped).
bool startsSection(const ContinuationFacts& fact)
{
    return fact.kind == ContinuationFacts::Kind::Break && !fact.omitted;
}

// The stretch from the section start at or before `first` to the next section start after `last`.
Stretch sectionsAround(const QList<ContinuationFacts>& facts, qsizetype first, qsizetype last)
{
    qsizetype start = first;
    while (start > 0 && !startsSection(facts[start]))
        --start;
    qsizetype end = last + 1;
    while (end < facts.size() && !startsSection(facts[end]))
        ++end;
    return {start, end};
}

} // namespace

void ScreenplayTidier::adopt(const ScreenplayElementList& shown)
{
    const qint64 heldID = m_heldIndex >= 0 && m_heldIndex < m_tidied.size() ? m_tidied.at(m_heldIndex).id() : 0;
    m_heldIndex = -1;
    m_untidied = shown;
    m_untidiedIdsUnique = false;
    m_tidied = shown;
    m_rewritten = QList<bool>(shown.size(), false);
    m_facts.clear();
    m_facts.reserve(shown.size());
    for (qsizetype k = 0; k < shown.size(); ++k) {
        m_facts.append(ContinuationFacts::of(shown[k], m_cues));
        if (heldID != 0 && shown[k].id() == heldID && m_heldIndex < 0)
            m_heldIndex = k;
    }
    m_result = shown;
    m_settled = false;
}

bool ScreenplayTidier::follow(const ElementSplice& stretch, const ScreenplayElementList& shown)
{
    const qsizetype count = m_result.size();
    if (count == 0 || m_tidied.size() != count || m_facts.size() != count || !isListBefore(m_result, stretch, shown))
        return false;
    const qint64 heldID = m_heldIndex >= 0 && m_heldIndex < m_tidied.size() ? m_tidied.at(m_heldIndex).id() : 0;
    // Each fact is of its tidied element: it stands for the shown element wherever the result kept that
    // element as tidied (chunks the two share are passed over at once); the cues whose mark the rule
    // turned, and the stretch, are read afresh.
    const qsizetype oldEnd = count - stretch.suffix;
    for (qsizetype k = m_result.sharedPrefix(m_tidied); k < count; k = m_result.sharedPrefixFrom(m_tidied, k)) {
        if (k >= stretch.prefix && k < oldEnd) {
            k = oldEnd - 1;
        } else if (!sameLine(m_result.at(k), m_tidied.at(k))) {
            m_facts[k] = ContinuationFacts::of(m_result.at(k), m_cues);
        }
        ++k;
    }
    QList<ContinuationFacts> middle;
    middle.reserve(stretch.after.size());
    for (const ScreenplayElement& element : stretch.after)
        middle.append(ContinuationFacts::of(element, m_cues));
    spliceList(m_facts, stretch.prefix, stretch.before.size(), std::move(middle));

    m_heldIndex = -1;
    for (qsizetype k = 0; heldID != 0 && k < shown.size(); ++k) {
        if (shown.at(k).id() == heldID) {
            m_heldIndex = k;
            break;
        }
    }
    m_untidied = shown;
    m_untidiedIdsUnique = false;
    m_tidied = shown;
    m_rewritten = QList<bool>(shown.size(), false);
    m_result = shown;
    m_settled = false;
    return true;
}

bool ScreenplayTidier::holds(const ScreenplayElementList& shown) const
{
    if (shown.size() != m_result.size())
        return false;
    if (shown.sharesStorageWith(m_result))
        return true;
    for (qsizetype k = 0; k < shown.size(); ++k) {
        if (!sameLine(shown[k], m_result[k]))
            return false;
    }
    return true;
}

ScreenplayElementList ScreenplayTidier::tidy(const ScreenplayElementList& elements,
                                             const std::optional<TypingHold>& hold)
{
    if (m_settled && !m_onlyChanges) {
        if (std::optional<ScreenplayElementList> result = tidyWithin(elements, hold))
            return *std::move(result);
    }
    m_settled = false;

    bool idsChanged = false;
    const ScreenplayElementList input =
        keepsIdsUnique(elements) ? elements : NativeScreenplayBehavior::normalizeElementIDs(elements, &idsChanged);
    const qsizetype oldCount = m_untidied.size();
    const qsizetype newCount = input.size();
    const qsizetype shorter = std::min(oldCount, newCount);

    // Read with at(): the kept list shares its storage with the caller's, and indexing it as a non-const
    // list would copy it whole on every keystroke.
    // Shared storage is passed over a chunk at a time; sameLine looks closer only where it differs.
    qsizetype prefix = 0;
    for (;;) {
        prefix = m_untidied.sharedPrefixFrom(input, prefix);
        if (prefix == shorter || !sameLine(m_untidied.at(prefix), input[prefix]))
            break;
        ++prefix;
    }
    qsizetype suffix = 0;
    for (;;) {
        suffix = m_untidied.sharedSuffixFrom(input, suffix, shorter - prefix);
        if (suffix == shorter - prefix || !sameLine(m_untidied.at(oldCount - 1 - suffix), input[newCount - 1 - suffix]))
            break;
        ++suffix;
    }

    // Elements that moved, were pasted back or were shifted by an insertion are found by id.
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;
    QHash<qint64, qsizetype> oldIndexByID;
    if (newEnd - prefix > 1) {
        // Walked backwards, so that an id held twice maps to its first index.
        oldIndexByID.reserve(oldEnd - prefix);
        for (qsizetype j = oldEnd - 1; j >= prefix; --j)
            oldIndexByID[m_untidied.at(j).id()] = j;
    }

    m_lastTidied = 0;
    // The tidied list is the last one with the changed stretch put in: a copy of it shares its chunks.
    ScreenplayElementList tidied = m_tidied;
    ScreenplayElementList middle;
    QList<bool> rewritten;
    // The facts of the elements that did not change stay where they are; only the changed stretch's
    // are made and put in.
    QList<ContinuationFacts> middleFacts;
    rewritten.reserve(newCount);
    middleFacts.reserve(newEnd - prefix);
    rewritten.append(m_rewritten.constBegin(), m_rewritten.constBegin() + prefix);
    for (qsizetype k = prefix; k < newEnd; ++k) {
        const ScreenplayElement& element = input[k];
        const auto found = oldIndexByID.constFind(element.id());
        if (found != oldIndexByID.cend() && *found != m_heldIndex && sameLine(m_untidied.at(*found), element)) {
            middle.append(m_tidied.at(*found));
            rewritten.append(m_rewritten[*found]);
            middleFacts.append(m_facts[*found]);
            continue;
        }
        ScreenplayElement normalized = NativeScreenplayBehavior::normalizeElement(element);
        const bool changed = !sameLine(normalized, element);
        rewritten.append(changed);
        middleFacts.append(ContinuationFacts::of(normalized, m_cues));
        middle.append(changed ? std::move(normalized) : element);
        ++m_lastTidied;
    }
    tidied.replace(prefix, oldEnd - prefix, middle);
    rewritten.append(m_rewritten.constEnd() - suffix, m_rewritten.constEnd());
    spliceList(m_facts, prefix, oldEnd - prefix, std::move(middleFacts));
    QList<ContinuationFacts>& facts = m_facts;

    // The element last normalised with its type held is normalised in full again, wherever it went,
    // unless it is held again below.
    QList<qsizetype> renormalized;
    const auto renormalize = [&](qsizetype k, bool keepType) {
        ScreenplayElement normalized = NativeScreenplayBehavior::normalizeElement(input[k], keepType);
        rewritten[k] = !sameLine(normalized, input[k]);
        facts[k] = ContinuationFacts::of(normalized, m_cues);
        tidied[k] = rewritten[k] ? std::move(normalized) : input[k];
        renormalized.append(k);
        ++m_lastTidied;
    };
    qsizetype heldIndex = -1;
    qsizetype holdIndex = -1;
    if (hold) {
        for (qsizetype k = 0; k < newCount; ++k) {
            if (input[k].id() == hold->elementID) {
                holdIndex = k;
                if (NativeScreenplayBehavior::endsPartialWord(input[k].text(), hold->caretOffset))
                    heldIndex = k;
                break;
            }
        }
    }
    if (m_heldIndex >= 0) {
        qsizetype moved = -1;
        if (m_heldIndex < prefix)
            moved = m_heldIndex;
        else if (m_heldIndex >= oldEnd)
            moved = m_heldIndex + (newCount - oldCount);
        if (moved >= 0 && moved < newCount && moved != heldIndex)
            renormalize(moved, false);
    }
    if (heldIndex >= 0)
        renormalize(heldIndex, true);
    m_heldIndex = heldIndex;

    m_untidied = input;
    m_untidiedIdsUnique = true;
    m_tidied = tidied;
    m_rewritten = rewritten;
    if (!m_onlyChanges && !rewritten.contains(true)) {
        // Every line tidied as it came, in its own storage: the tidied list is the input itself, and the
        // next keystroke can be tidied around its change alone.
        const bool asInput = tidied.size() == newCount && tidied.sharedPrefix(input) == newCount;
        if (asInput)
            m_tidied = input;
    }

    ScreenplayElementList result;
    // In a shared script, the stretches where the result may differ from the tidied list, in order, none
    // inside another's start: every other line comes back as tidied.
    QList<Stretch> looked;
    if (!m_onlyChanges) {
        result = NativeScreenplayBehavior::applyAutomaticCharacterContinuations(m_tidied, m_facts, hold);
    } else {
        // The writer's elements and the cues around them whose continuation mark the rule turns; every
        // other cue stays as it came.
        QList<Stretch> own;
        if (newEnd > prefix)
            own.append({prefix, newEnd});
        QList<Stretch> around;
        if (newCount > 0 && (newEnd > prefix || newCount != oldCount))
            around.append(sectionsAround(m_facts, std::max<qsizetype>(0, prefix - 1), std::min(newCount - 1, newEnd)));
        // The cue the writer typed in last keeps its trailing blank while she is in it; once she leaves
        // it, its tidying is hers.
        const bool leftHold = m_holdID && (!hold || hold->elementID != *m_holdID);
        for (qsizetype k = 0; leftHold && k < newCount; ++k) {
            if (input[k].id() == *m_holdID) {
                own.append({k, k + 1});
                break;
            }
        }
        for (const qsizetype k : std::as_const(renormalized)) {
            own.append({k, k + 1});
            around.append(sectionsAround(m_facts, std::max<qsizetype>(0, k - 1), std::min(newCount - 1, k + 1)));
        }
        const auto inside = [](const QList<Stretch>& stretches, qsizetype k) {
            return std::any_of(stretches.cbegin(), stretches.cend(),
                               [k](const Stretch& s) { return k >= s.first && k < s.second; });
        };
        // The rule starts afresh at every section: run over the sections holding those elements alone, it
        // turns each of them as over the whole list.
        QList<Stretch> sections = around;
        for (const Stretch& stretch : std::as_const(own))
            sections.append(sectionsAround(m_facts, stretch.first, stretch.second - 1));
        std::sort(sections.begin(), sections.end());
        for (const Stretch& stretch : std::as_const(sections)) {
            const qsizetype first = looked.isEmpty() ? stretch.first : std::max(stretch.first, looked.last().second);
            if (first < stretch.second)
                looked.append({first, stretch.second});
        }
        result = m_tidied;
        for (const Stretch& stretch : std::as_const(looked)) {
            NativeScreenplayBehavior::applyAutomaticCharacterContinuations(m_tidied, m_facts, hold, stretch.first,
                                                                           stretch.second, result);
        }
        for (const Stretch& stretch : std::as_const(looked)) {
            for (qsizetype k = stretch.first; k < stretch.second; ++k) {
                if (m_facts[k].kind != ContinuationFacts::Kind::Character
                    || result.at(k).text() == m_tidied.at(k).text())
                    continue;
                if (inside(own, k))
                    continue;
                if (inside(around, k) && m_cues.read(result.at(k).text()).continued != m_facts[k].marked)
                    continue;
                result[k] = m_tidied.at(k);
            }
        }
    }
    // Each line where the result may differ from the tidied list.
    const auto eachLooked = [&](const std::function<bool(qsizetype)>& visit) {
        if (!m_onlyChanges) {
            for (qsizetype k = 0; k < newCount; ++k)
                if (!visit(k))
                    return;
            return;
        }
        for (const Stretch& stretch : std::as_const(looked))
            for (qsizetype k = stretch.first; k < stretch.second; ++k)
                if (!visit(k))
                    return;
    };
    m_result = result;
    m_holdID = hold ? std::optional<qint64>(hold->elementID) : std::nullopt;
    m_holdIndex = holdIndex;

    m_lastRewrote = idsChanged || m_rewritten.contains(true);
    if (!m_lastRewrote && !result.sharesStorageWith(m_tidied)) {
        eachLooked([&](qsizetype k) {
            if (result.at(k).type() == ElementType::Character && result.at(k).text() != m_tidied.at(k).text())
                m_lastRewrote = true;
            return !m_lastRewrote;
        });
    }
    if (m_onlyChanges) {
        // The result is what the text and the document show from now on: the next call's changes are
        // measured from it, so a mark turned here is not taken for the writer's own change next time.
        eachLooked([&](qsizetype k) {
            if (m_facts[k].kind == ContinuationFacts::Kind::Character && result.at(k).text() != m_tidied.at(k).text())
                m_facts[k] = ContinuationFacts::of(result.at(k), m_cues);
            return true;
        });
        m_untidied = result;
        m_tidied = result;
        m_rewritten.fill(false);
    } else {
        m_settled = m_tidied.sharesStorageWith(m_untidied) && m_result.sharesStorageWith(m_tidied);
    }
    return result;
}

bool ScreenplayTidier::keepsIdsUnique(const ScreenplayElementList& elements) const
{
    if (!m_untidiedIdsUnique)
        return false;
    // The lines that kept their storage keep their ids, which were unique; the changed stretch keeps them
    // unique when it takes only ids it replaced, each once. Anything else (a split, a paste) is checked
    // over the whole list.
    const qsizetype oldCount = m_untidied.size();
    const qsizetype newCount = elements.size();
    const qsizetype prefix = m_untidied.sharedPrefix(elements);
    const qsizetype suffix = m_untidied.sharedSuffix(elements, std::min(oldCount, newCount) - prefix);
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;
    if (newEnd - prefix > 64)
        return false;
    QSet<qint64> replaced;
    replaced.reserve(oldEnd - prefix);
    for (qsizetype j = prefix; j < oldEnd; ++j)
        replaced.insert(m_untidied.at(j).id());
    for (qsizetype k = prefix; k < newEnd; ++k) {
        // Each id taken once: removed as it is met.
        if (!replaced.remove(elements.at(k).id()))
            return false;
    }
    return true;
}

qsizetype ScreenplayTidier::indexOf(const ScreenplayElementList& input, qint64 id, qsizetype from, qsizetype to,
                                    qsizetype likely)
{
    for (qsizetype k = from; k < to; ++k) {
        if (input[k].id() == id)
            return k;
    }
    if (likely >= 0 && likely < input.size() && input[likely].id() == id)
        return likely;
    for (qsizetype k = 0; k < input.size(); ++k) {
        if (input[k].id() == id)
            return k;
    }
    return -1;
}

std::optional<ScreenplayElementList> ScreenplayTidier::tidyWithin(const ScreenplayElementList& input,
                                                                  const std::optional<TypingHold>& hold)
{
    const qsizetype oldCount = m_untidied.size();
    const qsizetype newCount = input.size();
    const qsizetype shorter = std::min(oldCount, newCount);
    // The lines kept are those that kept their storage, so that the result shares every line the edit
    // left alone with the last one, as the whole tidying's does.
    const qsizetype prefix = m_untidied.sharedPrefix(input);
    const qsizetype suffix = m_untidied.sharedSuffix(input, shorter - prefix);
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;
    const qsizetype shift = newCount - oldCount;
    // Where an element of the last list stands now, or -1 inside the changed stretch.
    const auto moved = [&](qsizetype old) -> qsizetype {
        if (old >= 0 && old < prefix)
            return old;
        if (old >= oldEnd && old < oldCount)
            return old + shift;
        return -1;
    };

    // The last input's ids were unique; so are these when the changed stretch takes only ids it replaced,
    // each once. A new id (a split, a paste) is checked over the whole list instead.
    QHash<qint64, qsizetype> oldIndexByID;
    oldIndexByID.reserve(oldEnd - prefix);
    for (qsizetype j = oldEnd - 1; j >= prefix; --j)
        oldIndexByID[m_untidied.at(j).id()] = j;
    {
        QSet<qint64> taken;
        for (qsizetype k = prefix; k < newEnd; ++k) {
            const qint64 id = input[k].id();
            if (id < 1 || !oldIndexByID.contains(id) || taken.contains(id))
                return std::nullopt;
            taken.insert(id);
        }
    }

    // The changed stretch, the paragraph held now and the one held last: each must come out of its
    // tidying as it went in.
    int tidiedCount = 0;
    QList<ContinuationFacts> middleFacts;
    middleFacts.reserve(newEnd - prefix);
    for (qsizetype k = prefix; k < newEnd; ++k) {
        const ScreenplayElement& element = input[k];
        const auto found = oldIndexByID.constFind(element.id());
        if (found != oldIndexByID.cend() && *found != m_heldIndex && sameLine(m_untidied.at(*found), element)) {
            if (!m_untidied.at(*found).sharesStorageWith(element))
                return std::nullopt;
            middleFacts.append(m_facts[*found]);
            continue;
        }
        if (!sameLine(NativeScreenplayBehavior::normalizeElement(element), element))
            return std::nullopt;
        middleFacts.append(ContinuationFacts::of(element, m_cues));
        ++tidiedCount;
    }
    qsizetype holdIndex = -1;
    qsizetype heldIndex = -1;
    if (hold) {
        holdIndex = indexOf(input, hold->elementID, prefix, newEnd, moved(m_holdIndex));
        if (holdIndex >= 0 && NativeScreenplayBehavior::endsPartialWord(input[holdIndex].text(), hold->caretOffset))
            heldIndex = holdIndex;
    }
    const qsizetype lastHeld = m_heldIndex >= 0 ? moved(m_heldIndex) : -1;
    if (lastHeld >= 0 && lastHeld != heldIndex) {
        if (!sameLine(NativeScreenplayBehavior::normalizeElement(input[lastHeld]), input[lastHeld]))
            return std::nullopt;
        ++tidiedCount;
    }
    if (heldIndex >= 0) {
        if (!sameLine(NativeScreenplayBehavior::normalizeElement(input[heldIndex], true), input[heldIndex]))
            return std::nullopt;
        ++tidiedCount;
    }

    // Taken: from here on the tidier describes the new list.
    spliceList(m_facts, prefix, oldEnd - prefix, std::move(middleFacts));
    spliceList(m_rewritten, prefix, oldEnd - prefix, QList<bool>(newEnd - prefix, false));
    const qsizetype lastHold = m_holdID ? indexOf(input, *m_holdID, prefix, newEnd, moved(m_holdIndex)) : -1;

    // The continuation rule starts afresh at every section, and the last result was the rule's own: only
    // the sections around the change and around the paragraphs held now and last can turn a mark.
    QList<Stretch> stretches;
    if (newEnd > prefix || newCount != oldCount)
        stretches.append(sectionsAround(m_facts, std::max<qsizetype>(0, prefix - 1), std::min(newCount - 1, newEnd)));
    for (const qsizetype k : {holdIndex, lastHold}) {
        if (k >= 0)
            stretches.append(sectionsAround(m_facts, k, k));
    }
    std::sort(stretches.begin(), stretches.end());
    ScreenplayElementList result = input;
    bool turned = false;
    qsizetype done = 0;
    for (const Stretch& stretch : std::as_const(stretches)) {
        const qsizetype first = std::max(stretch.first, done);
        if (first >= stretch.second)
            continue;
        // A stretch that starts inside one already done starts at a section all the same.
        turned = NativeScreenplayBehavior::applyAutomaticCharacterContinuations(input, m_facts, hold, first,
                                                                                stretch.second, result)
            || turned;
        done = stretch.second;
    }

    m_untidied = input;
    m_tidied = input;
    m_heldIndex = heldIndex;
    m_result = result;
    m_holdID = hold ? std::optional<qint64>(hold->elementID) : std::nullopt;
    m_holdIndex = holdIndex;
    m_lastTidied = tidiedCount;
    m_lastRewrote = turned;
    m_settled = !turned;
    return result;
}
