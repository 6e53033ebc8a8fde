/*
 * Carries lines, fields and beat cards that came from the shared engine into an open
 * ScreenplayDocument. The writers change a copy of the document's model and hand it to
 * showSharedModel, so the document gets one finished model and no half-made steps. Both ways of
 * bringing in engine cards take the `restored` flag off a card, gather the flagged keys for the
 * window and end in showCards. A null window is allowed and drops just the window's part of the
 * work.
 */
#include "shared_adapters/binding/NativeSharedDocumentWrites.h"

#include <QSet>

#include "document/ScreenplayDocument.h"
#include "model/NativeBeatIdentifier.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared/model/NativeBeatBoardEdits.h"

namespace {

// The window learns which cards came back; the document shows the cards when they differ.
void showCards(ScreenplayDocument& document, NativeSharedBoardWindow* window, const QSet<QString>& restored,
               JSONArray beats)
{
    // Set even when the beats turn out equal: the mark is kept apart from the stored cards, so it
    // can change while they do not.
    if (window)
        window->setRestoredCards(restored);
    if (beats != document.model().beats) {
        QuirewellDocumentModel model = document.model();
        model.beats = std::move(beats);
        document.storageHost().showSharedModel(std::move(model));
    }
}

} // namespace

namespace NativeSharedDocumentWrites {

void renameSharedLines(ScreenplayDocument& document, const QMap<qint64, qint64>& renames)
{
    if (renames.isEmpty())
        return;
    QuirewellDocumentModel model = document.model();
    for (ScreenplayElement& element : model.elements) {
        // Looked up once by the id the line had before the call, so renames do not chain: with 1
        // to 2 and 2 to 1 the two lines swap ids.
        const auto found = renames.constFind(element.id());
        if (found != renames.cend())
            element.setId(*found);
    }
    document.storageHost().showSharedModel(std::move(model));
}

void showSharedFields(ScreenplayDocument& document, const NativeDocumentFields& fields)
{
    QuirewellDocumentModel model = document.model();
    model.meta.title = fields.title;
    model.titlePage = fields.titlePage;
    model.documentSettings = fields.settings;
    model.notes = fields.notes;
    // The copy still holds the document's own settings here; without the reset, remote fields that
    // lack Script Assist would leave them standing.
    model.scriptAssist.reset();
    if (fields.scriptAssist) {
        // Through its text, with the settings' own reader; a value it cannot read shows as none.
        if (auto settings = ScriptAssistSettings::read(*fields.scriptAssist, QStringLiteral("scriptAssist")))
            model.scriptAssist = std::move(*settings);
    }
    // Compared after the copy is filled, so a Script Assist value that could not be read counts as
    // none here too.
    if (NativeSharedFieldSync::same(NativeDocumentFields(model), NativeDocumentFields(document.model())))
        return;
    // Read before the write, so that with an empty remote title the name set below is the one
    // shown until now.
    const QString shownName = document.displayName();
    document.storageHost().showSharedModel(std::move(model));
    document.setDisplayName(fields.title.isEmpty() ? shownName : fields.title);
}

// The board in the shared document's card order, cards first.
static JSONArray inCardOrder(const JSONArray& beats)
{
    QList<JSONObject> objects;
    JSONArray others;
    for (const JSONValue& value : beats) {
        // Cards alone can be sorted; other values are set aside in the order they were met, so
        // that sorting does not drop them.
        if (value.is<JSONObject>())
            objects.append(*value.as<JSONObject>());
        else
            others.append(value);
    }
    JSONArray sorted;
    for (const JSONObject& card : NativeBeatBoardEdits::sorted(objects))
        sorted.append(JSONValue(card));
    sorted.append(others);
    return sorted;
}

void patchSharedBoard(ScreenplayDocument& document, NativeSharedBoardWindow* window,
                      const QMap<QString, std::optional<JSONObject>>& cards)
{
    JSONArray beats = document.model().beats;
    // Positions are taken once and stay valid through the loop below, which overwrites in place or
    // appends at the end; removals wait until it is done. If two cards share a key, the later one
    // is found.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        if (beats[i].is<JSONObject>()) {
            if (const std::optional<QString> key = NativeBeatIdentifier::key(*beats[i].as<JSONObject>()))
                index.insert(*key, i);
        }
    }
    // Starts from the marks the window has now, since cards outside this patch keep theirs.
    QSet<QString> restored = window ? window->restoredCards() : QSet<QString>();
    QList<qsizetype> removed;
    bool appended = false;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        const QString& key = it.key();
        const auto at = index.constFind(key);
        if (it.value()) {
            JSONObject card = *it.value();
            // Taking the flag off keeps it out of the stored card and also tells whether the key
            // is marked; a card that arrives without the flag loses an earlier mark.
            if (card.remove(QStringLiteral("restored")))
                restored.insert(key);
            else
                restored.remove(key);
            if (at != index.cend()) {
                beats[*at] = JSONValue(card);
            } else {
                beats.append(JSONValue(card));
                appended = true;
            }
        } else {
            restored.remove(key);
            if (at != index.cend())
                removed.append(*at);
        }
    }
    // The map runs in key order, not board order, so the positions are sorted and then removed
    // from the highest down. With 1 and 4 to remove, taking 1 first would move the card at 4 to 3,
    // and the wrong one would go.
    std::sort(removed.begin(), removed.end());
    for (qsizetype i = removed.size() - 1; i >= 0; --i)
        beats.removeAt(removed[i]);
    // A card of a new key puts the board in card order.
    showCards(document, window, restored, appended ? inCardOrder(beats) : std::move(beats));
}

void showSharedBoard(ScreenplayDocument& document, NativeSharedBoardWindow* window, const QList<JSONObject>& cards)
{
    // Built from nothing: earlier marks and cards survive only if `cards` brings them again.
    QSet<QString> restored;
    JSONArray beats;
    for (JSONObject card : cards) {
        if (card.remove(QStringLiteral("restored"))) {
            // A flagged card without a key still goes on the board, but no mark can be kept for
            // it.
            if (const std::optional<QString> key = NativeBeatIdentifier::key(card))
                restored.insert(*key);
        }
        beats.append(JSONValue(card));
    }
    showCards(document, window, restored, std::move(beats));
}

void renameSharedCards(ScreenplayDocument& document, NativeSharedBoardWindow* window,
                       const QMap<QString, JSONValue>& newIds)
{
    if (newIds.isEmpty())
        return;
    JSONArray beats = document.model().beats;
    // The engine's report of a new card can arrive before the edit's answer names its new id: the board
    // then holds the card under both keys, and the renamed copy goes instead of doubling the card.
    QSet<QString> present;
    for (const JSONValue& value : std::as_const(beats)) {
        if (const JSONObject* card = value.as<JSONObject>())
            if (const std::optional<QString> key = NativeBeatIdentifier::key(*card))
                present.insert(*key);
    }
    // The index moves on only when a value stays: after removeAt(i) the next value sits at i, and
    // a step would skip it.
    for (qsizetype i = 0; i < beats.size();) {
        JSONValue& value = beats[i];
        const JSONObject* found = value.as<JSONObject>();
        const std::optional<QString> key = found ? NativeBeatIdentifier::key(*found) : std::nullopt;
        if (!key || !newIds.contains(*key)) {
            ++i;
            continue;
        }
        JSONObject card = *found;
        card.insert(QStringLiteral("id"), newIds.value(*key));
        const std::optional<QString> newKey = NativeBeatIdentifier::key(card);
        // With A and B on the board and A renamed to B, the card under A goes and the one under B
        // stays as it is.
        if (newKey && present.contains(*newKey)) {
            beats.removeAt(i);
            continue;
        }
        // Noted for the rest of the loop, so that a second card renamed to the same key is dropped
        // as well.
        if (newKey)
            present.insert(*newKey);
        value = JSONValue(card);
        ++i;
    }
    QuirewellDocumentModel model = document.model();
    model.beats = std::move(beats);
    document.storageHost().showSharedModel(std::move(model));
    if (!window)
        return;
    for (auto it = newIds.cbegin(); it != newIds.cend(); ++it) {
        // The key is made from a card holding the new id alone, by the same function that reads
        // keys off the board. The entry is written even if the board held no such card; an id that
        // yields no key leaves none.
        const std::optional<QString> newKey = NativeBeatIdentifier::key(JSONObject{{QStringLiteral("id"), it.value()}});
        if (newKey)
            window->renamedCards.insert(it.key(), *newKey);
    }
}

void acknowledgeRestoredCard(NativeSharedBoardWindow* window, const QString& key)
{
    if (!window)
        return;
    // The guarded pointer turns null once the board sync is destroyed; from then on the writer
    // gets the notice instead.
    if (window->board)
        window->board->acknowledgeRestored(key);
    else
        window->sayCannotEdit();
}

} // namespace NativeSharedDocumentWrites
