#include "editor/ScreenplayTidier.h"

#include "editor/NativeElementEdits.h"

#include <QHash>

using NativeElementEdits::sameLine;
using NativeScreenplayBehavior::ContinuationFacts;
using NativeScreenplayBehavior::TypingHold;

QList<ScreenplayElement> ScreenplayTidier::tidy(const QList<ScreenplayElement>& elements,
                                                const std::optional<TypingHold>& hold)
{
    bool idsChanged = false;
    const QList<ScreenplayElement> input = NativeScreenplayBehavior::normalizeElementIDs(elements, &idsChanged);
    const qsizetype oldCount = m_untidied.size();
    const qsizetype newCount = input.size();
    const qsizetype shorter = std::min(oldCount, newCount);

    qsizetype prefix = 0;
    while (prefix < shorter && sameLine(m_untidied[prefix], input[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && sameLine(m_untidied[oldCount - 1 - suffix], input[newCount - 1 - suffix]))
        ++suffix;

    // Elements that moved, were pasted back or were shifted by an insertion are found by id.
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;
    QHash<qint64, qsizetype> oldIndexByID;
    if (newEnd - prefix > 1) {
        // Walked backwards, so that an id held twice maps to its first index.
        oldIndexByID.reserve(oldEnd - prefix);
        for (qsizetype j = oldEnd - 1; j >= prefix; --j)
            oldIndexByID[m_untidied[j].id()] = j;
    }

    m_lastTidied = 0;
    QList<ScreenplayElement> tidied;
    QList<bool> rewritten;
    QList<ContinuationFacts> facts;
    tidied.reserve(newCount);
    rewritten.reserve(newCount);
    facts.reserve(newCount);
    tidied.append(m_tidied.constBegin(), m_tidied.constBegin() + prefix);
    rewritten.append(m_rewritten.constBegin(), m_rewritten.constBegin() + prefix);
    facts.append(m_facts.constBegin(), m_facts.constBegin() + prefix);
    for (qsizetype k = prefix; k < newEnd; ++k) {
        const ScreenplayElement& element = input[k];
        const auto found = oldIndexByID.constFind(element.id());
        if (found != oldIndexByID.cend() && *found != m_heldIndex && sameLine(m_untidied[*found], element)) {
            tidied.append(m_tidied[*found]);
            rewritten.append(m_rewritten[*found]);
            facts.append(m_facts[*found]);
            continue;
        }
        ScreenplayElement normalized = NativeScreenplayBehavior::normalizeElement(element);
        rewritten.append(!sameLine(normalized, element));
        facts.append(ContinuationFacts::of(normalized, m_cues));
        tidied.append(std::move(normalized));
        ++m_lastTidied;
    }
    tidied.append(m_tidied.constEnd() - suffix, m_tidied.constEnd());
    rewritten.append(m_rewritten.constEnd() - suffix, m_rewritten.constEnd());
    facts.append(m_facts.constEnd() - suffix, m_facts.constEnd());

    // The element last normalised with its type held is normalised in full again, wherever it went,
    // unless it is held again below.
    const auto renormalize = [&](qsizetype k, bool keepType) {
        ScreenplayElement normalized = NativeScreenplayBehavior::normalizeElement(input[k], keepType);
        rewritten[k] = !sameLine(normalized, input[k]);
        facts[k] = ContinuationFacts::of(normalized, m_cues);
        tidied[k] = std::move(normalized);
        ++m_lastTidied;
    };
    qsizetype heldIndex = -1;
    if (hold) {
        for (qsizetype k = 0; k < newCount; ++k) {
            if (input[k].id() == hold->elementID) {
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
    m_tidied = tidied;
    m_rewritten = rewritten;
    m_facts = facts;

    QList<ScreenplayElement> result =
        NativeScreenplayBehavior::applyAutomaticCharacterContinuations(m_tidied, m_facts, hold);

    m_lastRewrote = idsChanged || m_rewritten.contains(true);
    if (!m_lastRewrote && result.constData() != m_tidied.constData()) {
        for (qsizetype k = 0; k < result.size(); ++k) {
            if (result[k].type() == u"character" && result[k].text() != m_tidied[k].text()) {
                m_lastRewrote = true;
                break;
            }
        }
    }
    return result;
}
