#pragma once

#include "cloud/sync/NativeScriptMergeSequence.h"
#include "model/QuirewellDocumentModel.h"

#include <QDateTime>
#include <QSet>

#include <optional>

// The three-way merge of whole scripts, for a cloud save that meets a newer revision at the service: base
// (what both sides last agreed on), local and remote become one complete script. Where both sides changed
// one thing differently, local wins and one overlap is counted; the caller keeps the remote script aside
// when the count is above zero. Pure functions of their arguments, for any thread.
namespace NativeScriptMerge {

struct Outcome {
    QuirewellDocumentModel merged;
    qint64 overlaps = 0;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Without a base the merged script is local with both lineages joined, and any difference of content
// counts as one overlap. With a base every field is merged by its own rule, `updatedAt` becomes `now`
// and the stats are counted afresh from the merged elements.
Outcome merge(const std::optional<QuirewellDocumentModel>& base, const QuirewellDocumentModel& local,
              const QuirewellDocumentModel& remote, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The element under a fresh id: one above the largest taken id (1 when none is taken), and past any id
// in use; the id is added to `taken`.
ScreenplayElement renameElement(const ScreenplayElement& element, QSet<qint64>& taken);

// Beat cards card by card when every card of the three lists is an object with a usable id; otherwise the
// whole list as one value.
JSONArray mergeBeats(const JSONArray& base, const JSONArray& local, const JSONArray& remote, qint64& overlaps);

// One JSON value; objects changed on both sides are merged key by key down to `depth` levels. Nothing
// stands for a deletion (or a value never there); a JSON null is a value.
std::optional<JSONValue> mergeJSON(const std::optional<JSONValue>& base, const std::optional<JSONValue>& local,
                                   const std::optional<JSONValue>& remote, int depth, qint64& overlaps);

// Maps of keys the reader did not recognise, key by key, each value whole.
JSONObject mergeUnknownFields(const JSONObject& base, const JSONObject& local, const JSONObject& remote,
                              qint64& overlaps);

} // namespace NativeScriptMerge
