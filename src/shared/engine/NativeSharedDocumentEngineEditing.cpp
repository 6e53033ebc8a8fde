// Local edits and flush: every change the writer makes goes through edit(), which writes it into the
// document as one Automerge change, queues the change for sealing and tells the window what changed.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "platform/NativeScheduled.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/engine/NativeLiveEdit.h"
#include "shared/engine/PatchTouch.h"
#include "shared/membership/NativeMembershipRecord.h"
#include "shared/authorship/NativeCollisions.h"
#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/SharedAutomergeChange.h"

#include <algorithm>

namespace {

// Edits that carry this much text (UTF-16 units, at most three UTF-8 bytes each) could make a change too
// large to seal: they are written on a copy first and measured there, so a refused one never reaches the
// live document. Smaller edits, every keystroke among them, are written in place.
constexpr qsizetype MeasuredWeight = 2'097'152;

// The error of an edit body: whatever the kind's writer or the stranded import fails with.
struct BodyError {
    // The failure that change() hands back when a body fails, and that failedChange in editNow
    // then sorts. The constructors convert implicitly, so each body can return its writer's own
    // error through std::unexpected.
    NativeStrandedFailure failure;
    BodyError(NativeStrandedFailure failure)
        : failure(std::move(failure))
    {}
    BodyError(SharedModelError error)
        : failure(std::move(error))
    {}
    // An Automerge error is put inside a SharedModelError first, so failedChange has one place to
    // look for it, whichever writer it came from.
    BodyError(SharedAutomergeError error)
        : failure(SharedModelError(std::move(error)))
    {}
};
using BodyResult = std::expected<void, BodyError>;

// Walks the value and adds up its text: a string is its length plus 2, an array or object 2 plus
// its contents, with keys at their bare length. {"a":"bc"} weighs 2 + 1 + (2 + 2) = 7.
qsizetype weight(const JSONValue& value)
{
    if (const auto* text = value.as<QString>())
        return text->size() + 2;
    if (const auto* array = value.as<JSONArray>()) {
        qsizetype sum = 2;
        for (const auto& item : *array)
            sum += weight(item);
        return sum;
    }
    if (const auto* object = value.as<JSONObject>()) {
        qsizetype sum = 2;
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            sum += it.key().size() + weight(it.value());
        return sum;
    }
    // Numbers, booleans and null all count the same flat 8, whatever their printed length.
    return 8;
}

// The 16 is a flat allowance per element, so a script of many empty lines still weighs something.
// Unknown fields are counted too, because they can hold text of any length.
qsizetype weight(const ScreenplayElement& element)
{
    return element.text().size() + element.typeName().size() + 16
        + (element.unknownFields().isEmpty() ? 0 : weight(element.unknownFields()));
}

// Weighs the half-open range from `from` up to but not including `to`; an empty range weighs 0.
// Both ends must lie within the list, as the index is not checked here.
qsizetype weight(const ScreenplayElementList& elements, qsizetype from, qsizetype to)
{
    qsizetype sum = 0;
    for (qsizetype k = from; k < to; ++k)
        sum += weight(elements[k]);
    return sum;
}

qsizetype weight(const ScreenplayElementList& elements)
{
    return weight(elements, 0, elements.size());
}

// The lines an element edit can write: those between the ends the two lists share the storage of. The
// lines at either end stand in both lists where they stood, so the edit neither writes nor copies them,
// and a keystroke weighs its own line whatever the length of the script.
qsizetype weight(const ScreenplayElementList& before, const ScreenplayElementList& after)
{
    // With 1000 lines on both sides and only the line at index 500 changed, front is 500 and back
    // 499, so each list is weighed over [500, 501).
    const qsizetype front = before.sharedPrefix(after);
    // The suffix is limited to what the prefix left of the shorter list, so the two ends cannot
    // overlap. When one line is appended to three, front is 3 and the limit 0, which leaves [3, 3)
    // of the old list and [3, 4) of the new one.
    const qsizetype back = before.sharedSuffix(after, std::min(before.size(), after.size()) - front);
    return weight(before, front, before.size() - back) + weight(after, front, after.size() - back);
}

// Settings and script assist may be absent and then add nothing. Notes are weighed in their keyed
// JSON form, so the keys count as well.
qsizetype weight(const NativeDocumentFields& fields)
{
    return fields.title.size() + weight(fields.titlePage) + (fields.settings ? weight(*fields.settings) : 0)
        + (fields.scriptAssist ? weight(*fields.scriptAssist) : 0)
        + weight(NativeDocumentFields::keyedNotes(fields.notes));
}

// How much text an edit carries: a bound on what its change can write, short of copies the document makes.
qsizetype weight(const NativeSharedEdit& edit)
{
    // Each kind returns from its own branch, chosen when the code is compiled. A new kind that
    // carries text needs a branch here: without one it falls to the last, weighs 0 and is written
    // in place whatever its size.
    return std::visit(
        [](const auto& kind) -> qsizetype {
            using Kind = std::decay_t<decltype(kind)>;
            // Both element kinds use the overload for two lists, which leaves out the shared ends.
            // The kinds below that hold a before and an after weigh both sides in full.
            if constexpr (std::is_same_v<Kind, NativeSharedEdit::Elements>
                          || std::is_same_v<Kind, NativeSharedEdit::ElementsHere>)
                return weight(kind.before, kind.after);
            else if constexpr (std::is_same_v<Kind, NativeSharedEdit::Fields>)
                return weight(kind.before) + weight(kind.after);
            else if constexpr (std::is_same_v<Kind, NativeSharedEdit::Undo>) {
                // Both texts of a line count, plus 16 for the line itself: 10 units before and 12
                // after make 38.
                qsizetype sum = 0;
                for (const auto& line : kind.lines)
                    sum += line.before.size() + line.after.size() + 16;
                return sum;
            } else if constexpr (std::is_same_v<Kind, NativeSharedEdit::ResolveCollision>)
                return kind.text.size();
            else if constexpr (std::is_same_v<Kind, NativeSharedEdit::Board>)
                return weight(kind.before) + weight(kind.after);
            else if constexpr (std::is_same_v<Kind, NativeSharedEdit::StrandedImport>) {
                // A lines step may bring document fields with it, and these are weighed on both
                // sides like a Fields edit. Any other step is read as a versions step, where each
                // version of each collision counts its text plus 16.
                if (const auto* lines = std::get_if<NativeStrandedLinesStep>(&kind.step))
                    return weight(lines->before) + weight(lines->after)
                        + (lines->fields ? weight(lines->fields->before) + weight(lines->fields->after) : 0);
                qsizetype sum = 0;
                for (const auto& collision : std::get<NativeStrandedVersionsStep>(kind.step).collisions)
                    for (const auto& version : collision.versions)
                        sum += version.text.size() + 16;
                return sum;
            } else
                return 0; // membership and marks: small; the check after the change still holds them
        },
        edit.value);
}

// Says whether the edit should carry the writer's claim on the script. The two beat-board kinds do
// not, and their bodies in editNow accordingly neither receive a claim nor run one.
bool recordsClaim(const NativeSharedEdit& edit)
{
    return !std::holds_alternative<NativeSharedEdit::Board>(edit.value)
        && !std::holds_alternative<NativeSharedEdit::AcknowledgeRestoredCard>(edit.value);
}

NativeSharedEngineError refusal(NativeSharedEngineError::Kind kind)
{
    return NativeSharedEngineError{kind};
}

} // namespace

QCoro::Task<NativeSharedDocumentEngine::EditOutcome> NativeSharedDocumentEngine::edit(NativeSharedEdit edit)
{
    // The edit is captured by reference: it lives in this coroutine's frame, which stays suspended
    // until the engine's work has finished.
    co_return co_await onEngine<EditOutcome>([this, &edit]() -> QCoro::Task<EditOutcome> {
        auto done = editRecovering(edit);
        if (done)
            co_return std::move(*done);
        co_return std::unexpected(std::visit(
            [](auto& failure) -> NativeSharedEditFailure {
                using Failure = std::decay_t<decltype(failure)>;
                // Callers of edit() have no use for the import's own error type, so it is reduced
                // to editNotApplied. The other failures are passed on with their details;
                // strandedImport() below is the way to get the import's error whole.
                if constexpr (std::is_same_v<Failure, NativeStrandedDraftsError>)
                    return refusal(NativeSharedEngineError::Kind::editNotApplied);
                else
                    return std::move(failure);
            },
            done.error()));
    });
}

QCoro::Task<NativeStrandedResult<void>> NativeSharedDocumentEngine::strandedImport(NativeStrandedStep step)
{
    co_return co_await onEngine<NativeStrandedResult<void>>([this, &step]() -> QCoro::Task<NativeStrandedResult<void>> {
        // The step is moved out of the frame into the edit, so this lambda can run only once for a
        // given step.
        auto done = editRecovering(NativeSharedEdit{NativeSharedEdit::StrandedImport{std::move(step)}});
        if (!done)
            co_return std::unexpected(std::move(done.error()));
        // Success carries no heads, serial or marks: the caller learns only that the step went
        // through.
        co_return NativeStrandedResult<void>();
    });
}

// Checks that the document can be edited, picks the heads to write at and builds a body for the
// edit's kind, then runs that body as one change. A change that wrote something is queued, brings
// the shown lines up to date and raises the serial; an edit that wrote nothing returns the old
// heads and serial.
std::expected<NativeSharedEditResult, NativeStrandedFailure>
NativeSharedDocumentEngine::editNow(const NativeSharedEdit& edit)
{
    using Outcome = std::expected<NativeSharedEditResult, NativeStrandedFailure>;
    // The first state that holds decides the error, so a closed engine answers closed even when
    // the script was also removed.
    if (closed)
        return std::unexpected(refusal(NativeSharedEngineError::Kind::closed));
    if (isRemoved)
        return std::unexpected(refusal(NativeSharedEngineError::Kind::removed));
    if (!readable || !doc)
        return std::unexpected(refusal(NativeSharedEngineError::Kind::notOpen));

    auto headsNow = doc->heads();
    if (!headsNow)
        return std::unexpected(SharedModelError(headsNow.error()));
    // Kept for the whole call: it tells whether the edit wrote anything, is what the document goes
    // back to when a change is too large, and is what a refused edit reports as its heads.
    const AutomergeHeads start = *headsNow;
    // Claims are looked up by the actor's id in lower-case hex, so the spelling here has to match
    // the keys of that map.
    const QString actor = doc->actor().hex().toLower();

    NativeSharedEditBodies::ClaimStep claim;
    // The cheap tests come first. The document's claims are read only while no change has set
    // `claimed` and the edit is of a kind that records one; if the user is already listed for this
    // actor, `claim` stays empty.
    if (!claimed && recordsClaim(edit)
        && !NativeAttribution::scriptClaims(*doc).value(actor).contains(options.userId)) {
        // Run from inside the edit's body, so the claim and the edit land in one change and
        // neither is sealed without the other. Its result is dropped on purpose, which means a
        // claim that fails does not stop the edit.
        claim = [actor, userId = options.userId](AutomergeDocument& working) {
            (void)NativeAttribution::claim(working, actor, userId);
        };
    }
    // For the bodies that do not hand `claim` to their writer. It does nothing when no claim is
    // due, so those bodies call it without a test.
    const auto runClaim = [&](AutomergeDocument& working) {
        if (claim)
            claim(working);
    };
    // Turns a fraction from 0 to 1 into 64 bits: 53 bits scaled up and shifted by 11, so the low
    // 11 bits are zero. 0.5 gives 2^52, shifted to 2^63. Exactly 1.0 gives 2^64, which wraps round
    // to 0 in an unsigned integer.
    const NativeRandomSource random = [this] { return quint64(std::clamp(options.random(), 0.0, 1.0) * 0x1p53) << 11; };
    // The shown lines can stand in for the document only after a rebuild that succeeded and while
    // the engine is not quiet, since a quiet engine skips the update at the end of this method.
    const bool shownUsable = linesTrusted && !quiet;
    // Read only while the edit plans, before it writes: the element list is then as the lines follow it.
    const NativeElementIdsSource keptIds = [this] { return lines.keepIds(*doc); };
    const auto shownLines = [&]() -> std::optional<QList<NativeVisibleElement>> { return lines.elements; };

    NativeSharedEditResult result;
    // Kinds that name no heads of their own are written at the live heads. `rendered` stays null
    // unless a branch below finds a copy of the document at other heads.
    AutomergeHeads at = start;
    AutomergeDocument* rendered = nullptr;
    // Only built here and run later by change(). It holds references to this method's locals and a
    // pointer into `edit`, so it must not be kept beyond the call.
    std::function<BodyResult(AutomergeDocument&, const NativeChangeAt&)> body;

    if (const auto* kind = std::get_if<NativeSharedEdit::Elements>(&edit.value)) {
        at = kind->at;
        // Has to come before `at` may be moved to the live heads: the copies to drop are those
        // older than what the editor drew, not those older than the live document.
        forgetRenderedBefore(at);
        const bool anchored = kind->placement && kind->placement->anchor;
        // An edit typed against lines the editor drew a few changes ago, when nobody else touched what it
        // touches, is written at the live heads like any keystroke: its cost never depends on how far the
        // script moved since the drawing, nor on how long its history is.
        if (at != start && !anchored && shownUsable
            && NativeLiveEdit::applies(kind->before, kind->after, lines.elements,
                                       kind->placement ? kind->placement->shadows : QMap<qint64, NativeTextShadow>()))
            at = start;
        // An anchor brought by the edit wins over the engine's own copies. Without one, a copy is
        // looked up only for older heads, and renderedCopy() may still answer null.
        if (anchored)
            rendered = kind->placement->anchor.get();
        else if (at != start)
            rendered = renderedCopy(at);
        std::optional<QList<NativeVisibleElement>> current;
        NativeElementIdsSource known;
        // The shown lines follow the live document, so they are passed on only when the edit is
        // written at the live heads. At older heads they would describe another state of the
        // script than the one being edited.
        if (at == start && shownUsable) {
            current = shownLines();
            known = keptIds;
        }
        // `kind`, `current` and `known` are captured by value because they belong to this branch
        // and are gone by the time the body runs. The rest belongs to the method and can be
        // captured by reference.
        body = [&, kind, current, known](AutomergeDocument& working, const NativeChangeAt& where) -> BodyResult {
            auto written = NativeSharedEditBodies::elements(working, where, kind->before, kind->after, kind->placement,
                                                            current, kind->inUndo, random, claim, &result.marks, known);
            if (!written)
                return std::unexpected(written.error());
            result.idChanges = written->idChanges;
            result.shadows = written->shadows;
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::ElementsHere>(&edit.value)) {
        std::optional<NativeTextPlacement> placement;
        std::optional<QList<NativeVisibleElement>> current;
        // The edit runs at the current heads, which the shown lines follow.
        const NativeElementIdsSource known = shownUsable ? keptIds : NativeElementIdsSource();
        // The lines are written at the live heads, but the text is placed as seen from the heads
        // the edit names. That needs a readable document at those heads, which a kept copy
        // provides if there is one.
        if (kind->placedFrom) {
            forgetRenderedBefore(*kind->placedFrom);
            std::shared_ptr<AutomergeDocument> anchor;
            if (AutomergeDocument* kept = renderedCopy(*kind->placedFrom)) {
                // Only read while the change runs; the kept copy outlives it.
                anchor = std::shared_ptr<AutomergeDocument>(kept, [](AutomergeDocument*) {});
            } else {
                // With no copy to borrow, a fork is made for this edit alone. It is owned by the
                // shared pointer in `placement`, which the body holds by value, so it lasts until
                // the change has run.
                auto forked = SharedAutomerge::fork(*doc, *kind->placedFrom);
                if (!forked)
                    return std::unexpected(SharedModelError(forked.error()));
                anchor = std::make_shared<AutomergeDocument>(std::move(*forked));
            }
            placement = NativeTextPlacement{anchor, kind->shadows};
        } else if (shownUsable) {
            // Only without a placement are the shown lines passed as the current text. `known`
            // does not depend on that choice and is set in both cases when the lines are usable.
            current = shownLines();
        }
        body = [&, kind, placement, current, known](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            auto written = NativeSharedEditBodies::elementsHere(working, kind->before, kind->after, placement, current,
                                                                kind->inUndo, random, claim, &result.marks, known);
            if (!written)
                return std::unexpected(written.error());
            result.idChanges = written->idChanges;
            result.shadows = written->shadows;
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::Fields>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            auto written = NativeSharedEditBodies::fields(working, kind->before, kind->after, claim);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::Undo>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            auto undone = NativeSharedEditBodies::undo(working, kind->lines, claim);
            if (!undone)
                return std::unexpected(undone.error());
            // Undoing yields the marks with which the same step can be redone. Lines that could
            // not be undone are reported in `skipped` and do not fail the edit.
            result.marks = undone->redo;
            result.skipped = undone->skipped;
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::ResolveCollision>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            runClaim(working);
            auto written = NativeCollisions::resolve(working, kind->elementId, kind->text);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::AcknowledgeRestored>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            runClaim(working);
            auto written = NativeCollisions::acknowledgeRestored(working, kind->elementId);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::Membership>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            runClaim(working);
            auto written = NativeMembershipRecord::apply(kind->edit, working);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::StrandedImport>(&edit.value)) {
        // Imported lines are written against the heads they started from, so later changes in the
        // document merge with them. A versions step keeps the live heads.
        if (const auto* lines = std::get_if<NativeStrandedLinesStep>(&kind->step))
            at = lines->root;
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt& where) -> BodyResult {
            runClaim(working);
            auto written = NativeStrandedDrafts::apply(kind->step, working, where);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::Board>(&edit.value)) {
        // The heads at which a board edit is written are worked out from those it names. A failure
        // here returns before anything has been written.
        auto where = NativeSharedEditBodies::boardHeads(*doc, kind->at);
        if (!where)
            return std::unexpected(where.error());
        at = *where;
        if (at != start)
            rendered = renderedCopy(at);
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            auto written = NativeSharedEditBodies::board(working, kind->before, kind->after, kind->inUndo, random);
            if (!written)
                return std::unexpected(written.error());
            result.cardIds = *written;
            return {};
        };
    } else if (const auto* kind = std::get_if<NativeSharedEdit::AcknowledgeRestoredCard>(&edit.value)) {
        body = [&, kind](AutomergeDocument& working, const NativeChangeAt&) -> BodyResult {
            auto written = NativeSharedEditBodies::acknowledgeRestoredCard(working, kind->key);
            if (!written)
                return std::unexpected(written.error());
            return {};
        };
    }

    // Expects the live document to be back at `start` already. The error carries those heads and
    // the unchanged serial, so the caller can go on from a known state.
    const auto refusedAsTooLarge = [&]() -> Outcome {
        // Nothing of it stays: the document, the serial and the queue are as before the edit.
        log(NativeSharedProblem{NativeSharedProblem::Kind::changeTooLarge});
        NativeSharedEditResult unchanged;
        unchanged.heads = start;
        unchanged.serial = serialCount;
        return std::unexpected(NativeSharedEngineError::tooLargeToSeal(std::move(unchanged)));
    };
    // Only an editNotApplied from Automerge, wrapped in a model error, is logged and turned into
    // the engine's own refusal. Every other failure reaches the caller as it is.
    const auto failedChange = [&](NativeStrandedFailure failure) -> Outcome {
        if (const auto* model = std::get_if<SharedModelError>(&failure)) {
            const auto* automerge = std::get_if<SharedAutomergeError>(model);
            if (automerge && automerge->kind == SharedAutomergeError::Kind::editNotApplied) {
                log(NativeSharedProblem{NativeSharedProblem::Kind::editFailed});
                return std::unexpected(refusal(NativeSharedEngineError::Kind::editNotApplied));
            }
        }
        return std::unexpected(std::move(failure));
    };

    NativeMadeChange made;
    // Reaching the limit exactly is enough for the copy. As Fields and Board edits count both
    // sides, replacing 1,048,576 units with as many already gets there.
    if (weight(edit) >= MeasuredWeight) {
        // Written on a copy of the live document by the same actor and measured there; only a change
        // that can be sealed is merged into the live document.
        auto copy = doc->fork(doc->actor());
        if (!copy)
            return std::unexpected(SharedModelError(copy.error()));
        auto onCopy = SharedAutomerge::change(*copy, at, rendered, body);
        if (!onCopy)
            return failedChange(std::move(onCopy.error().failure));
        if (tooLargeToSeal(onCopy->bytes.size()))
            return refusedAsTooLarge();
        made.bytes = std::move(onCopy->bytes);
        // No bytes means the body changed nothing. The merge is skipped, the patches stay empty
        // and the check on the heads below returns the edit as unchanged.
        if (!made.bytes.isEmpty()) {
            // The merge supplies the patches as the live document saw them. From here on both ways
            // of writing leave the same pair in `made`, bytes and patches.
            auto merged = doc->applyEncodedChangesWithPatches(made.bytes);
            if (!merged)
                return failedChange(
                    SharedModelError(SharedAutomergeError::of(SharedAutomergeError::Kind::editNotApplied)));
            made.patches = std::move(*merged);
        }
    } else {
        auto inPlace = SharedAutomerge::change(*doc, at, rendered, body);
        if (!inPlace)
            return failedChange(std::move(inPlace.error().failure));
        made = std::move(*inPlace);
        if (tooLargeToSeal(made.bytes.size())) {
            // A small edit that still made a change too large to seal (the document copied much of
            // itself): the live document goes back to the heads before it.
            auto before = SharedAutomerge::fork(*doc, start, doc->actor());
            if (!before)
                return std::unexpected(SharedModelError(before.error()));
            // Replacing the document is enough to undo the change: the attribution index, the
            // queue, the shown lines and the serial are touched only further down and still match
            // `start`.
            doc.emplace(std::move(*before));
            recordBase.reset();
            recordSteps.reset();
            return refusedAsTooLarge();
        }
    }

    headsNow = doc->heads();
    if (!headsNow)
        return std::unexpected(SharedModelError(headsNow.error()));
    result.heads = *headsNow;
    // Returns before the queue, the lines and the window are told, so an edit without effect sends
    // no event and leaves the serial alone.
    if (result.heads == start || made.bytes.isEmpty()) {
        result.serial = serialCount;
        return result;
    }
    claimed = true;
    if (attribution)
        attribution->apply(made.patches);

    localChange(made.bytes);
    if (!quiet) {
        const PatchTouch touch(made.patches, options.identity);
        // Also raises the serial, which is why the result takes its serial only after this block.
        // Going through the same patches as the attribution above keeps both in step with one
        // change.
        NativeSharedRemoteChange change = updateLines(touch);
        keepRendered();
        send(NativeSharedEngineEvent{NativeSharedEngineEvent::Local{change}});
        // Set only when the document now shows something other than what the edit asked for, as
        // can happen when it was merged with others' changes. The window then knows it has lines
        // to correct.
        result.merged = differs(change, edit, result.idChanges);
    }
    result.serial = serialCount;
    return result;
}

QCoro::Task<void> NativeSharedDocumentEngine::flush()
{
    // Tested again after each hop below, because the engine may be closed or the script removed
    // while this waits for its turn.
    if (closed)
        co_return;
    co_await onEngine<void>([this]() -> QCoro::Task<void> {
        if (closed)
            co_return;
        co_await serial([this]() -> QCoro::Task<void> {
            if (!readable || isRemoved || closed)
                co_return;
            // A wait the service asked for (Retry-After) is honoured.
            if (!(retryTimer && nowMs() < sendNotBeforeMs))
                cancelRetry();
            // A copy of the held entries, since `held` can change while the loop below waits on
            // keep().
            QList<HeldEntry> retrying = held.values();
            // Oldest first, and by batch id where the times are equal, so the order does not hang
            // on how the container happens to store the entries.
            std::stable_sort(retrying.begin(), retrying.end(), [](const HeldEntry& a, const HeldEntry& b) {
                if (a.entry.queuedAt != b.entry.queuedAt)
                    return a.entry.queuedAt < b.entry.queuedAt;
                return a.entry.batchId < b.entry.batchId;
            });
            for (const HeldEntry& entry : retrying) {
                // Looked up afresh on each round: an earlier wait may have seen this batch removed
                // or its retry flag cleared, and then there is nothing to do for it.
                const auto still = held.constFind(entry.entry.batchId);
                if (still != held.cend() && still->retry)
                    co_await keep(still->entry);
            }
            // Sealing comes before uploading, so edits made just before the flush go out with it
            // and do not wait for the next one.
            co_await sealUnsent();
            co_await uploadAll(true);
            refreshStatus();
        });
    });
}
