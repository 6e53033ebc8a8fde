#pragma once

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeDocument.h"
#include "model/QuirewellDocumentModel.h"
#include "shared/model/SharedModelError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// One competing rewrite of a collided line.
struct NativeVersion {
    QString key;
    QString text;
    friend bool operator==(const NativeVersion&, const NativeVersion&) = default;
};

// One line as the editor shows it.
struct NativeVisibleElement {
    ScreenplayElement element;
    bool restored = false;
    QList<NativeVersion> versions;
    friend bool operator==(const NativeVisibleElement&, const NativeVisibleElement&) = default;
};

// The fields of one shown element map, what `visibleFields` reads.
struct NativeVisibleFields {
    JSONObject fields;
    bool restored = false;
    QList<NativeVersion> versions;
};

// The layout of a shared script inside its Automerge document: the one writer of a new document, the
// writers of JSON values into it, and the readers back into the script model. Every client reads and
// writes this same layout, so key names, value kinds and key forms are a wire format.
namespace NativeSharedScriptModel {

// Root keys holding document-level data.
const QSet<QString>& documentFields();
// Root keys of sharing itself: "actors", "membership", "schema".
const QSet<QString>& sharedFields();
// Keys of an element map that only the shared document carries: "deletedAs", "versions", "chosen".
const QSet<QString>& elementBookkeeping();

// A new shared document holding `model`, committed as one change at `time`. With `onSharedRoot` its
// history begins with the fixed root change every shared script shares.
SharedResult<AutomergeDocument> create(const QuirewellDocumentModel& model, const QString& rootUserId,
                                       const QString& rootEmail, const std::optional<AutomergeActorId>& actor,
                                       const QDateTime& time, bool onSharedRoot = true);

// Writes a JSON object into an existing map, keys ascending; strings under `textKeys` become text objects.
SharedResult<void> fill(AutomergeDocument& doc, const AutomergeObjectId& map, const JSONObject& object,
                        const QSet<QString>& textKeys);
// Writes a JSON array into an existing list from index 0.
SharedResult<void> fill(AutomergeDocument& doc, const AutomergeObjectId& list, const JSONArray& array);
// Inserts a new map for each of `objects` into `list` from `index` on, each filled as `fill` fills a map,
// in one call to the document.
SharedResult<void> insertFilled(AutomergeDocument& doc, const AutomergeObjectId& list, qint64 index,
                                const QList<JSONObject>& objects, const QSet<QString>& textKeys);
// A JSON scalar as an Automerge scalar: whole numbers within 2^53 - 1 as Int (with `inserted`, only
// those above 0), other numbers as F64; arrays, objects and null as Null.
AutomergeScalar scalar(const JSONValue& value, bool inserted);

// Puts `value` under `key` whole, replacing what was there: scalars by the number rule of `scalar` without
// `inserted`, objects and arrays as new maps and lists filled from them (`textKeys` for a new map).
SharedResult<void> putWhole(AutomergeDocument& doc, const AutomergeObjectId& map, const QString& key,
                            const JSONValue& value, const QSet<QString>& textKeys);

// An Automerge value as JSON: maps, lists, texts, scalars (timestamps as ISO 8601 text; bytes as null).
SharedResult<JSONValue> plain(const AutomergeDocument& doc, const AutomergeValue& value);

// The script the document holds, under `id`. Without `readingElements`, beats and elements are skipped.
// `countStats` counts the stats of the elements read; without one the stats stay empty.
SharedResult<QuirewellDocumentModel> quirewellModel(const AutomergeDocument& doc, const QString& id,
                                                    bool readingElements, const ScriptStatsCounter& countStats = {});
// The same, reading beats and all but the elements, with `elements` as the script's: for a caller that
// holds the shown elements already (the engine's shown lines), so the element list is not read twice.
SharedResult<QuirewellDocumentModel> quirewellModel(const AutomergeDocument& doc, const QString& id,
                                                    const QList<ScreenplayElement>& elements);
// The lines shown, in list order.
SharedResult<QList<NativeVisibleElement>> visibleElements(const AutomergeDocument& doc);
// The "elements" list; notAScript when the document holds none.
SharedResult<AutomergeObjectId> elementList(const AutomergeDocument& doc);
// One entry per item of "elements": its object id when it is a map.
SharedResult<QList<std::optional<AutomergeObjectId>>> elementLines(const AutomergeDocument& doc);
// The fields of one item of "elements", or nothing when it is no map or is hidden.
SharedResult<std::optional<NativeVisibleFields>> visibleFields(const AutomergeDocument& doc,
                                                               const AutomergeValue& item);
// The same of an item of "elements" read whole (AutomergeDocument::tree), with no call into the engine.
std::optional<NativeVisibleFields> visibleFields(const AutomergeTree& item);
// An object read whole as JSON, as `plain` reads it.
JSONValue plain(const AutomergeTree& node);
// The list "elements" read whole: what the readers of every line take, in one crossing into the engine.
SharedResult<AutomergeTree> elementsTree(const AutomergeDocument& doc);

// Orderings every client reproduces: -1, 0 or 1.
int compareIds(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b);
int compareText(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b);

} // namespace NativeSharedScriptModel
