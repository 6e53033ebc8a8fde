#pragma once

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayElement.h"
#include "platform/JSONValue.h"
#include "shared/engine/NativeSharedEngineError.h"
#include "shared/model/NativeCollisions.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedModelError.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>
#include <variant>

class NativeSharedEngineReading;

// The shared document has no single change to import a draft against.
enum class NativeStrandedDraftsError {
    noSingleRoot
};

// Any failure of finding, planning or importing a stranded draft.
using NativeStrandedFailure = std::variant<NativeStrandedDraftsError, NativeSharedEngineError, SharedModelError>;
template<typename T> using NativeStrandedResult = std::expected<T, NativeStrandedFailure>;

// Readable text of a failure, for logs and test messages.
QString strandedFailureText(const NativeStrandedFailure& failure);

// The document-level field change of an import: `after` differs from `before` at most in title, title
// page and settings; notes and Script Assist hold the shared script's current values in both.
struct NativeStrandedFieldEdit {
    NativeDocumentFields before;
    NativeDocumentFields after;
    friend bool operator==(const NativeStrandedFieldEdit&, const NativeStrandedFieldEdit&) = default;
};

// What an import of a draft not yet brought in writes.
struct NativeStrandedPlan {
    AutomergeHeads root;             // the line edit is made at these heads
    QList<ScreenplayElement> before; // base lines kept, and those the import deletes
    QList<ScreenplayElement> after;  // the lines as the edit leaves them
    std::optional<NativeStrandedFieldEdit> fields;
    QString marker;          // "strandedImport:" and the draft's fingerprint
    QList<qint64> conflicts; // lines whose text rewrite is kept as a version instead
    qint64 added = 0;        // lines written as new lines
    bool changesLines = false;
    friend bool operator==(const NativeStrandedPlan&, const NativeStrandedPlan&) = default;
};

// Either the draft was imported before (its marker exists), with the ids still waiting for their
// versions when the marker lists them, or the plan of a fresh import.
struct NativeStrandedPlanned {
    struct Recorded {
        std::optional<QList<qint64>> pending;
        friend bool operator==(const Recorded&, const Recorded&) = default;
    };
    std::variant<Recorded, NativeStrandedPlan> value;

    static NativeStrandedPlanned recorded(std::optional<QList<qint64>> pending)
    {
        return {Recorded{std::move(pending)}};
    }
    static NativeStrandedPlanned fresh(NativeStrandedPlan plan) { return {std::move(plan)}; }
    const Recorded* recordedValue() const { return std::get_if<Recorded>(&value); }
    const NativeStrandedPlan* plan() const { return std::get_if<NativeStrandedPlan>(&value); }
    friend bool operator==(const NativeStrandedPlanned&, const NativeStrandedPlanned&) = default;
};

// One step of an import, handed to the engine as a stranded-import edit.
struct NativeStrandedLinesStep {
    QList<ScreenplayElement> before;
    QList<ScreenplayElement> after;
    std::optional<NativeStrandedFieldEdit> fields;
    QString marker;
    QList<qint64> pending;
    AutomergeHeads root;
};
struct NativeStrandedVersionsStep {
    QString marker;
    QList<NativeRewriteCollision> collisions;
};
using NativeStrandedStep = std::variant<NativeStrandedLinesStep, NativeStrandedVersionsStep>;

// What an import did: whether the writer will see a change, how many lines now carry two versions,
// and how many lines were written as new (0 when the call only finished an earlier import).
struct NativeStrandedImport {
    bool changed = false;
    qint64 collided = 0;
    qint64 added = 0;
    friend bool operator==(const NativeStrandedImport&, const NativeStrandedImport&) = default;
};

// Bringing the saves left behind when a private cloud script became shared into its shared document,
// once per draft, three ways against the state the script was shared in.
namespace NativeStrandedDrafts {

// The root-map key prefix of import markers.
inline constexpr QStringView markerPrefix = u"strandedImport:";

// The change the script was written in when it became shared (or a foreign document's one root).
NativeStrandedResult<AutomergeHeads> rootHeads(AutomergeDocument& doc);
// The UTF-16 length of the draft's canonical text, ":", and its 53-bit hash in base 36.
QString fingerprint(const QuirewellDocumentModel& draft);
// The same for a canonical text already made.
QString fingerprintOfText(QStringView canonical);
// Whether the draft still holds changes (over `base`, when given) that the document does not show.
NativeStrandedResult<bool> unimportedChanges(AutomergeDocument& doc, const QuirewellDocumentModel& draft,
                                             const std::optional<QuirewellDocumentModel>& base);

// The plan of importing `draft` (made from `base`, when known) into the document. Reads only.
NativeStrandedResult<NativeStrandedPlanned> plan(AutomergeDocument& doc, const QuirewellDocumentModel& draft,
                                                 const std::optional<QuirewellDocumentModel>& base);
// The document-level field merge.
std::optional<NativeStrandedFieldEdit>
fieldEdit(const QuirewellDocumentModel& base, const QuirewellDocumentModel& draft, const NativeDocumentFields& current);
// Three-way merge of one value (base, draft, current; nothing when missing): what the draft still adds.
std::optional<JSONValue> stillToWrite(const std::optional<JSONValue>& base, const std::optional<JSONValue>& draft,
                                      const std::optional<JSONValue>& current);

// Brings the draft in through the engine: one edit of its lines at the root heads, then one of the
// versions of lines rewritten on both sides. An error means the draft still waits. The engine must
// outlive the call.
QCoro::Task<NativeStrandedResult<NativeStrandedImport>> importDraft(QuirewellDocumentModel draft,
                                                                    std::optional<QuirewellDocumentModel> base,
                                                                    NativeSharedEngineReading& engine);
// The engine's change body for one step; writes only into `doc`.
NativeStrandedResult<void> apply(const NativeStrandedStep& step, AutomergeDocument& doc, const NativeChangeAt& context);
// The collisions still to record for `ids`, in their order: the shown text first, the draft's second.
NativeStrandedResult<QList<NativeRewriteCollision>>
pendingVersions(const AutomergeDocument& doc, const QuirewellDocumentModel& draft, const QList<qint64>& ids);

// Helpers the detection, plan and import share.
// Each id to the first element that has it.
QHash<qint64, ScreenplayElement> firstById(const QList<ScreenplayElement>& lines);
// Every key of the objects, once, ascending.
QList<QString> contentKeys(std::initializer_list<JSONObject> objects);
// The element the object describes under `id`; nothing when it does not decode.
std::optional<ScreenplayElement> element(JSONObject object, qint64 id);
// Pairwise equal ids, texts (code units) and other fields, up to the shorter list.
bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b);
// A model value as JSON; null when it cannot be written.
JSONValue json(const ScreenplayElement& element);
JSONValue json(const QList<ScreenplayScriptNote>& notes);
// Two JSON lists equal as maps keyed by each item's "id" (or the item itself), in any order.
bool sameById(const JSONValue& a, const JSONValue& b);

} // namespace NativeStrandedDrafts
