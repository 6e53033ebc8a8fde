// What the engine tells the window after each change it reports: the shown lines brought up to date,
// the ids to redraw, and the beat-board cards that changed.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared/engine/PatchTouch.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

namespace {

using SharedAutomergeValues::objectOf;

// A card as the board shows it now: none when there is no board, no map under the key, or it is hidden.
SharedResult<std::optional<JSONObject>> cardNow(const AutomergeDocument& doc, const QString& key)
{
    auto board = NativeBeatBoardEdits::board(doc);
    if (!board)
        return std::unexpected(board.error());
    // No board is an ordinary answer and not an error, which lets callers tell an absent card from
    // one that could not be read.
    if (!*board)
        return std::optional<JSONObject>();
    auto value = doc.get(**board, key);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    // Anything under the key that is not a map, a plain value for instance, counts as no card.
    const auto card = objectOf(*value, AutomergeObjectType::Map);
    if (!card)
        return std::optional<JSONObject>();
    return NativeBeatBoardEdits::visibleCard(doc, *card);
}

// The ids at which two lists of shown lines differ: present in one only, or different at one position.
QSet<qint64> differences(const QList<NativeVisibleElement>& before, const QList<NativeVisibleElement>& after)
{
    QSet<qint64> beforeIds, afterIds;
    for (const auto& line : before)
        beforeIds.insert(line.element.id());
    for (const auto& line : after)
        afterIds.insert(line.element.id());
    // Ids found on one side only are lines added or removed.
    QSet<qint64> changed = (beforeIds - afterIds) | (afterIds - beforeIds);
    // Going from [1, 2, 3] to [1, 3], the sets give 2, and position 1 then compares 2 with 3 and
    // adds both. A line put in near the top therefore marks those after it, which redraws more
    // than needed but misses nothing that moved.
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (!ShownLines::sameShown(before[i], after[i])) {
            changed.insert(before[i].element.id());
            changed.insert(after[i].element.id());
        }
    }
    return changed;
}

// An expected value that is not set asks for nothing and matches anything. One that is set is
// compared with the actual value, where a missing one counts as empty: "" matches a missing value,
// "12" does not.
bool sameOptionalUnits(const std::optional<QString>& expected, const std::optional<QString>& actual)
{
    return !expected || sameUnits(*expected, actual.value_or(QString()));
}

// The same one-sided rule as for text, with a default-made word standing for a missing side.
bool sameOptionalSide(const std::optional<DualDialogueSideWord>& expected,
                      const std::optional<DualDialogueSideWord>& actual)
{
    return !expected || *expected == actual.value_or(DualDialogueSideWord());
}

} // namespace

// Tries to patch the shown lines from the touched parts and falls back to a full rebuild, then
// packs the outcome for the window. Each call raises the serial by one, even if no line changed.
NativeSharedRemoteChange NativeSharedDocumentEngine::updateLines(const PatchTouch& touch)
{
    QSet<qint64> changed;
    std::optional<QSet<qint64>> updated;
    // Without a document `updated` stays empty, so the rebuild below runs and marks the lines as
    // not trusted.
    if (doc) {
        // A mismatch and a read failure alike are answered with a rebuild.
        if (auto result = lines.update(*doc, touch))
            updated = std::move(*result);
    }
    if (updated) {
        changed = std::move(*updated);
    } else {
        // Must be taken before the rebuild, which overwrites the lines. It is the only record of
        // what the window last showed, and so of what has to be redrawn.
        const QList<NativeVisibleElement> before = lines.elements;
        rebuildLines();
        changed = differences(before, lines.elements);
    }
    ++serialCount;
    NativeSharedRemoteChange change;
    if (doc) {
        if (auto heads = doc->heads())
            change.heads = *heads;
    }
    change.elements = lines.elements;
    // Read before keepEnds() is called; the other way round, the change would carry the ends as
    // that call leaves them.
    change.keptEnds = lines.keptEnds;
    lines.keepEnds();
    change.changedIds = std::move(changed);
    change.fieldsChanged = touch.fields;
    change.membershipChanged = touch.membership;
    change.serial = serialCount;
    change.board = boardChange(touch);
    return change;
}

std::optional<NativeBoardChange> NativeSharedDocumentEngine::boardChange(const PatchTouch& touch)
{
    // A replaced board is sent whole, which makes the list of single cards pointless. With no
    // document, or if the cards cannot be read, the list is empty.
    if (touch.boardReplaced) {
        NativeBoardChange change;
        auto cards = doc ? NativeBeatBoardEdits::cards(*doc) : SharedResult<QList<JSONObject>>(QList<JSONObject>());
        change.all = cards ? *cards : QList<JSONObject>();
        return change;
    }
    // No value at all means the board was not touched. That differs from a card listed below
    // without content, which tells the window to take it away.
    if (touch.cards.isEmpty())
        return std::nullopt;
    NativeBoardChange change;
    for (const QString& key : touch.cards) {
        auto card = doc ? cardNow(*doc, key) : SharedResult<std::optional<JSONObject>>(std::nullopt);
        change.cards.insert(key, card ? *card : std::nullopt);
    }
    return change;
}

QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>>
NativeSharedDocumentEngine::boardCards(QSet<QString> keys)
{
    using Answer = SharedResult<QMap<QString, std::optional<JSONObject>>>;
    // The parameter is captured by reference: it outlives the hop in this frame, and GCC frees a
    // coroutine parameter copied into a lambda twice.
    co_return co_await onEngine<Answer>([this, &keys]() -> QCoro::Task<Answer> {
        Answer cards = QMap<QString, std::optional<JSONObject>>();
        // An engine that cannot read the script answers with an empty map and not with an error.
        if (!readable || isRemoved || !doc)
            co_return cards;
        for (const QString& key : keys) {
            auto card = cardNow(*doc, key);
            if (!card) {
                // One card that cannot be read replaces the whole answer, including the cards
                // gathered so far, so a caller does not take a partial map for a full one.
                cards = std::unexpected(card.error());
                break;
            }
            cards->insert(key, *card);
        }
        co_return cards;
    });
}

// Compares what the edit asked for with what the document shows and returns the change only if
// they disagree. An empty answer means the editor already displays the right lines.
std::optional<NativeSharedRemoteChange> NativeSharedDocumentEngine::differs(const NativeSharedRemoteChange& change,
                                                                            const NativeSharedEdit& edit,
                                                                            const QMap<qint64, qint64>& renamed)
{
    const ScreenplayElementList* after = nullptr;
    if (const auto* elements = std::get_if<NativeSharedEdit::Elements>(&edit.value))
        after = &elements->after;
    else if (const auto* here = std::get_if<NativeSharedEdit::ElementsHere>(&edit.value))
        after = &here->after;
    // Kinds without a list of wanted lines have nothing to compare with, so any changed line
    // counts as a difference.
    if (!after)
        return change.changedIds.isEmpty() ? std::nullopt : std::optional(change);

    if (change.changedIds.isEmpty())
        return std::nullopt;
    // Only the changed lines are compared: a keystroke names one line of thousands.
    QHash<qint64, ScreenplayElement> expected;
    for (const ScreenplayElement& element : *after) {
        // The document may have given a line another id. If 5 became 9, the line is looked up and
        // compared as 9, the id the change reports.
        const qint64 key = renamed.value(element.id(), element.id());
        if (!change.changedIds.contains(key) || expected.contains(key))
            continue;
        // The id is set on a copy, leaving the edit's own list as it was. When two lines share an
        // id the first one counts, here and among the shown lines below.
        ScreenplayElement renamedElement = element;
        renamedElement.setId(key);
        expected.insert(key, renamedElement);
    }
    QHash<qint64, ScreenplayElement> actual;
    for (const auto& shown : change.elements) {
        if (change.changedIds.contains(shown.element.id()) && !actual.contains(shown.element.id()))
            actual.insert(shown.element.id(), shown.element);
    }
    for (qint64 id : change.changedIds) {
        const auto e = expected.constFind(id);
        const auto a = actual.constFind(id);
        // Missing on both sides means the edit removed the line and it is gone, as asked.
        if (e == expected.cend() && a == actual.cend())
            continue;
        // Present on one side only: a line the edit deleted is still shown, or one it wanted is
        // not.
        if (e == expected.cend() || a == actual.cend())
            return change;
        // Scene number, dual dialogue and unknown fields are checked only where the edit states
        // them, so a value the document holds beyond that is no reason to correct the editor.
        const bool same = *e == *a && sameUnits(e->text(), a->text()) && e->hasSameType(*a)
            && sameOptionalUnits(e->sceneNumber(), a->sceneNumber())
            && sameOptionalSide(e->dualDialogue(), a->dualDialogue())
            && (e->unknownFields().isEmpty()
                || NativeElementEdits::sameValue(JSONValue(e->unknownFields()), JSONValue(a->unknownFields())));
        if (!same)
            return change;
    }
    return std::nullopt;
}

QSet<qint64> NativeSharedDocumentEngine::retyped(const ScreenplayElementList& before,
                                                 const ScreenplayElementList& after)
{
    return NativeSharedEditBodies::retyped(before, after);
}
