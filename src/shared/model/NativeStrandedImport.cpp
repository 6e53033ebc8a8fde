/*
 * Carries one import through the engine as a read, a write and, where texts collide, a second read
 * and write. importDraft plans inside a read, then sends the line step, whose marker lists the
 * lines still waiting for their versions. pendingVersions then pairs the shown and draft texts of
 * those lines, and the version step records them and marks the import as finished. apply is the
 * other end of this path: it writes one step into the document. Because the marker is stored in
 * the document, a call that stopped between the two writes is picked up by the next one.
 */
#include "shared/model/NativeStrandedDrafts.h"

#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedEngineReading.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedText.h"

#include <QRandomGenerator>

#include <functional>
#include <memory>

namespace NativeStrandedDrafts {

namespace {

// Moves a model error into the wider failure type, so the helpers here can return it directly.
NativeStrandedResult<void> lifted(SharedResult<void> done)
{
    if (!done)
        return std::unexpected(NativeStrandedFailure(std::move(done.error())));
    return {};
}

// Unlike sameLines, this compares the lengths too and uses full equality, ids included.
bool sameElements(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// The marker has two forms. An empty `pending` writes plain true, meaning finished; otherwise it
// is a map, for example {"pending": [7, 12]} for two waiting lines. Writing the same key again
// with an empty list replaces the map with true.
NativeStrandedResult<void> putMarker(AutomergeDocument& doc, const QString& marker, const QList<qint64>& pending)
{
    const AutomergeObjectId root = AutomergeObjectId::root();
    if (pending.isEmpty()) {
        const AutomergeScalar done = NativeSharedScriptModel::scalar(JSONValue(true), false);
        auto put = doc.put(root, marker, done);
        if (!put)
            return std::unexpected(NativeStrandedFailure(SharedModelError(put.error())));
        return {};
    }
    auto map = doc.putObject(root, marker, AutomergeObjectType::Map);
    if (!map)
        return std::unexpected(NativeStrandedFailure(SharedModelError(map.error())));
    JSONArray ids;
    for (const qint64 id : pending)
        ids.append(JSONValue(double(id)));
    return lifted(NativeSharedScriptModel::fill(doc, *map, JSONObject{{QStringLiteral("pending"), ids}}, {}));
}

// Fields go first, then lines, and the marker last: each failure returns before putMarker, so a
// step that failed does not mark the draft as imported.
NativeStrandedResult<void> applyLines(const NativeStrandedLinesStep& step, AutomergeDocument& doc,
                                      const NativeChangeAt& context)
{
    if (step.fields)
        if (auto written = lifted(NativeDocumentFieldEdits::apply(doc, step.fields->before, step.fields->after));
            !written)
            return written;
    // A plan may change just the fields, or nothing at all; the element edit is then left out, but
    // the marker is still written.
    if (!sameElements(step.before, step.after)) {
        std::optional<NativeTextPlacement> placement;
        if (context.ownChangesAfter)
            // The anchor belongs to the change call and outlives this body: shared without owning it.
            placement =
                NativeTextPlacement{std::shared_ptr<AutomergeDocument>(std::shared_ptr<void>(), context.anchor), {}};
        const NativeRandomSource random = [] { return QRandomGenerator::system()->generate64(); };
        auto edited = NativeElementEdits::apply(doc, step.before, step.after, std::nullopt, placement, false, random);
        if (!edited)
            return std::unexpected(NativeStrandedFailure(std::move(edited.error())));
    }
    return putMarker(doc, step.marker, step.pending);
}

NativeStrandedResult<void> applyVersions(const NativeStrandedVersionsStep& step, AutomergeDocument& doc)
{
    // Recorded before the marker is replaced. If this fails, the pending list is not cleared and a
    // later import can try these lines again.
    if (auto recorded = lifted(NativeCollisions::record(doc, step.collisions)); !recorded)
        return recorded;
    return putMarker(doc, step.marker, {});
}

// Reads through the engine: its refusal, or the body's own result. Tasks and their arguments are named
// before each co_await: GCC 12 destroys a temporary inside a co_await operand twice.
template<typename T>
QCoro::Task<NativeStrandedResult<T>> readThrough(NativeSharedEngineReading& engine,
                                                 std::function<NativeStrandedResult<T>(AutomergeDocument&)> body)
{
    // Stays empty if the engine reports success without having run the reader; that case is
    // answered below as notOpen. The reader refers to `answer` and `body` in this coroutine's
    // frame, so both live until the read is done.
    std::optional<NativeStrandedResult<T>> answer;
    std::function<void(AutomergeDocument&)> reader = [&answer, &body](AutomergeDocument& doc) { answer = body(doc); };
    QCoro::Task<std::expected<void, NativeSharedEngineError>> reading = engine.reading(std::move(reader));
    const auto read = co_await std::move(reading);
    if (!read)
        co_return std::unexpected(NativeStrandedFailure(read.error()));
    if (!answer)
        co_return std::unexpected(
            NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
    co_return std::move(*answer);
}

QCoro::Task<NativeStrandedResult<void>> edit(NativeSharedEngineReading& engine, NativeStrandedStep step)
{
    QCoro::Task<NativeStrandedResult<void>> editing = engine.strandedImport(std::move(step));
    co_return co_await std::move(editing);
}

// `draft` is held by reference across the suspension, so the caller must keep it alive until the
// task ends; `ids` is a copy in this frame.
QCoro::Task<NativeStrandedResult<QList<NativeRewriteCollision>>>
readPendingVersions(NativeSharedEngineReading& engine, const QuirewellDocumentModel& draft, QList<qint64> ids)
{
    std::function<NativeStrandedResult<QList<NativeRewriteCollision>>(AutomergeDocument&)> body =
        [&draft, &ids](AutomergeDocument& doc) { return pendingVersions(doc, draft, ids); };
    QCoro::Task<NativeStrandedResult<QList<NativeRewriteCollision>>> reading =
        readThrough<QList<NativeRewriteCollision>>(engine, std::move(body));
    co_return co_await std::move(reading);
}

} // namespace

NativeStrandedResult<void> apply(const NativeStrandedStep& step, AutomergeDocument& doc, const NativeChangeAt& context)
{
    // The line step alone uses `context`, which decides where its text is placed.
    if (const auto* lines = std::get_if<NativeStrandedLinesStep>(&step))
        return applyLines(*lines, doc, context);
    return applyVersions(std::get<NativeStrandedVersionsStep>(step), doc);
}

NativeStrandedResult<QList<NativeRewriteCollision>>
pendingVersions(const AutomergeDocument& doc, const QuirewellDocumentModel& draft, const QList<qint64>& ids)
{
    auto visible = NativeSharedScriptModel::visibleElements(doc);
    if (!visible)
        return std::unexpected(NativeStrandedFailure(std::move(visible.error())));
    QHash<qint64, NativeVisibleElement> shown;
    // The first visible line with an id wins, matching firstById on the draft's side, so both
    // texts come from the first bearer of the id.
    for (const NativeVisibleElement& line : *visible)
        if (!shown.contains(line.element.id()))
            shown.insert(line.element.id(), line);
    const QHash<qint64, ScreenplayElement> mine = firstById(draft.elements);

    QList<NativeRewriteCollision> collisions;
    for (const qint64 id : ids) {
        const auto theirs = shown.constFind(id);
        const auto ours = mine.constFind(id);
        // A line gone from the document or absent from the draft has no second text to set against
        // the first, so it gets no collision.
        if (theirs == shown.cend() || ours == mine.cend())
            continue;
        const QString& shownText = theirs->element.text();
        const QString& draftText = ours->text();
        // For ids 4, 9 and 11, where 4 was deleted, 9 shows "A" against the draft's "B" and 11 has
        // equal texts, the result is one collision, for 9.
        if (sameUnits(shownText, draftText))
            continue;
        const QList<NativeVersion> versions{{NativeCollisions::versionKey(shownText), shownText},
                                            {NativeCollisions::versionKey(draftText), draftText}};
        QSet<QString> recorded;
        for (const NativeVersion& version : theirs->versions)
            recorded.insert(version.key);
        // Skipped only when both texts are already recorded, so a repeated run does not add the
        // pair again. If one of them is missing, the pair is returned whole.
        if (recorded.contains(versions[0].key) && recorded.contains(versions[1].key))
            continue;
        collisions.append({id, versions});
    }
    return collisions;
}

// The draft and base are taken by value so that they live in the coroutine's frame; the planning
// body and readPendingVersions refer to them across suspensions.
QCoro::Task<NativeStrandedResult<NativeStrandedImport>>
importDraft(QuirewellDocumentModel draft, std::optional<QuirewellDocumentModel> base, NativeSharedEngineReading& engine)
{
    std::function<NativeStrandedResult<NativeStrandedPlanned>(AutomergeDocument&)> planning =
        [&draft, &base](AutomergeDocument& doc) { return plan(doc, draft, base); };
    QCoro::Task<NativeStrandedResult<NativeStrandedPlanned>> reading =
        readThrough<NativeStrandedPlanned>(engine, std::move(planning));
    const NativeStrandedResult<NativeStrandedPlanned> planned = co_await std::move(reading);
    if (!planned)
        co_return std::unexpected(planned.error());

    if (const auto* recorded = planned->recordedValue()) {
        // No pending list means the earlier import was finished, so nothing is written and the
        // result reports no change.
        if (!recorded->pending)
            co_return NativeStrandedImport{};
        // An earlier import wrote the lines but not all their versions.
        const QString marker = markerPrefix.toString() + fingerprint(draft);
        // Collected anew instead of stored: the shown text may have changed since the earlier
        // call, and lines that need no version any more drop out.
        QCoro::Task<NativeStrandedResult<QList<NativeRewriteCollision>>> collecting =
            readPendingVersions(engine, draft, *recorded->pending);
        NativeStrandedResult<QList<NativeRewriteCollision>> collisions = co_await std::move(collecting);
        if (!collisions)
            co_return std::unexpected(collisions.error());
        // Counted before the list is moved into the step below.
        const qint64 count = collisions->size();
        // Sent even when no collision is left, because this step is also what turns the marker
        // from a pending list into true.
        QCoro::Task<NativeStrandedResult<void>> versions =
            edit(engine, NativeStrandedVersionsStep{marker, std::move(*collisions)});
        const NativeStrandedResult<void> versionsDone = co_await std::move(versions);
        if (!versionsDone)
            co_return std::unexpected(versionsDone.error());
        co_return NativeStrandedImport{count > 0, count, 0};
    }

    // A plan that is not a recorded import holds the other alternative, so the pointer is not null
    // here.
    const NativeStrandedPlan fresh = *planned->plan();
    // The conflicts travel with the lines as the marker's pending list. If a later step fails, the
    // next call finds that list and takes the branch above, without writing the lines a second
    // time.
    QCoro::Task<NativeStrandedResult<void>> lines = edit(
        engine,
        NativeStrandedLinesStep{fresh.before, fresh.after, fresh.fields, fresh.marker, fresh.conflicts, fresh.root});
    const NativeStrandedResult<void> linesDone = co_await std::move(lines);
    if (!linesDone)
        co_return std::unexpected(linesDone.error());
    qint64 count = 0;
    // Without conflicts the line step has already written the finished marker, so there is no
    // second edit.
    if (!fresh.conflicts.isEmpty()) {
        // Read after the lines are in: what a collided line shows now, merged, is its first version.
        QCoro::Task<NativeStrandedResult<QList<NativeRewriteCollision>>> collecting =
            readPendingVersions(engine, draft, fresh.conflicts);
        NativeStrandedResult<QList<NativeRewriteCollision>> collisions = co_await std::move(collecting);
        if (!collisions)
            co_return std::unexpected(collisions.error());
        // May be lower than the number of conflicts, since a line whose merged text already equals
        // the draft's yields none.
        count = collisions->size();
        QCoro::Task<NativeStrandedResult<void>> versions =
            edit(engine, NativeStrandedVersionsStep{fresh.marker, std::move(*collisions)});
        const NativeStrandedResult<void> versionsDone = co_await std::move(versions);
        if (!versionsDone)
            co_return std::unexpected(versionsDone.error());
    }
    // One collision with no line or field change still counts as changed: the result is then true,
    // 1 and the plan's `added`.
    co_return NativeStrandedImport{fresh.changesLines || fresh.fields.has_value() || count > 0, count, fresh.added};
}

} // namespace NativeStrandedDrafts
