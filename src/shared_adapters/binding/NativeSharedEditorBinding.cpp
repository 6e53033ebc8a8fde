/*
 * Keeps one editor's lines and the shared engine's document in step. Local edits change m_pending
 * and go out as its difference from m_base, one flight at a time; engine changes become m_latest
 * and are drawn when nothing is unsent, in flight or being composed. The pump chooses between
 * sending and drawing, and m_wanted remembers a call made during a flight. A co_await lets other
 * main-thread code run or destroy the binding, so tasks that use its members afterwards check a
 * guarded pointer first. Disposal sends what is left and then closes, while letting go closes at
 * once.
 */
#include "shared_adapters/binding/NativeSharedEditorBinding.h"

#include "document/ScreenplayDocument.h"
#include "document/ScriptChange.h"
#include "editor/NativeSharedEditorSurface.h"
#include "editor/ScreenplayTextView.h"
#include "model/ScreenplayElementLines.h"
#include "platform/NativeSystemClock.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared_adapters/binding/NativeSharedDocumentWrites.h"
#include "shared_adapters/binding/NativeSharedDrawBack.h"
#include "shared_adapters/binding/NativeSharedUndoHistory.h"
#include "shared/model/NativeSharedUndo.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QUndoStack>

namespace {

std::shared_ptr<NativeSharedClock> systemClock()
{
    // Made on first use and shared by the bindings that are given no clock of their own.
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    return clock;
}

bool isEngineError(const NativeSharedEditFailure& failure, NativeSharedEngineError::Kind kind)
{
    // The failure is a variant; if it holds something other than an engine error, the answer is
    // false for whatever kind is asked.
    const auto* error = std::get_if<NativeSharedEngineError>(&failure);
    return error && error->kind == kind;
}

QList<NativeVisibleElement> visible(const ScreenplayElementList& lines)
{
    QList<NativeVisibleElement> elements;
    elements.reserve(lines.size());
    for (const ScreenplayElement& line : lines)
        elements.append(NativeVisibleElement{line, false, {}});
    return elements;
}

// The detached tasks the binding starts: neither kept nor awaited.
QCoro::Task<void> dropOutcome(QCoro::Task<NativeSharedEditing::Outcome> task)
{
    // The task was moved into this coroutine's frame, so it lives there until the edit has ended.
    co_await std::move(task);
}

} // namespace

ScreenplayElementList NativeSharedEditorBinding::Reading::lines() const
{
    ScreenplayElementList lines;
    for (const NativeVisibleElement& element : elements)
        lines.append(element.element);
    return lines;
}

NativeSharedEditorBinding::NativeSharedEditorBinding(std::shared_ptr<NativeSharedEditing> engine,
                                                     ScreenplayTextView* textView, ScreenplayDocument* document,
                                                     AutomergeHeads heads, QUndoStack* undo, qsizetype pasteLimit,
                                                     std::optional<Carried> carried, Log log,
                                                     std::shared_ptr<NativeSharedClock> clock,
                                                     std::function<void()> beep)
    : m_engine(std::move(engine))
    , m_textView(textView)
    , m_document(document)
    , m_undo(undo)
    , m_pasteLimit(pasteLimit)
    , m_log(log ? std::move(log) : Log([](NativeSharedEditorProblem) {}))
    , m_renderedHeads(std::move(heads))
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_beep(beep ? std::move(beep) : std::function<void()>(&QApplication::beep))
{
    // Carried state takes the place of the document's lines and of the heads passed in. Its base
    // and pending lines may differ, and that difference is still to be sent at the carried heads.
    if (carried) {
        m_base = carried->base;
        m_pending = carried->pending;
        m_renderedHeads = carried->renderedHeads;
        m_shadows = carried->shadows;
        m_unsent = !sameLines(m_base, m_pending);
    } else if (document) {
        m_base = document->model().elements;
        m_pending = m_base;
    }
    // Until the engine reports a change, the latest reading is the base itself at serial 0 with
    // the rendered heads, so there is nothing to draw.
    m_latest = Reading{m_renderedHeads, visible(m_base), 0};

    // The engine holds this handler, so it goes through a guarded pointer and does nothing once
    // the binding is gone.
    const QPointer<NativeSharedEditorBinding> self(this);
    m_stopListening = m_engine->subscribe([self](const NativeSharedEngineEvent& event) {
        if (self)
            self->heard(event);
    });
    // Carried edits go out at once, with the subscription already in place to hear the events that
    // follow.
    if (m_unsent)
        pump(Trigger::render);
}

NativeSharedEditorBinding::~NativeSharedEditorBinding()
{
    if (m_stopListening)
        m_stopListening();
}

NativeSharedEditorBinding::Log NativeSharedEditorBinding::recordingIn(std::weak_ptr<NativeSupportLog> supportLog)
{
    // The weak pointer keeps this function from holding the support log alive; problems met after
    // the log is gone are dropped.
    return [supportLog = std::move(supportLog)](NativeSharedEditorProblem problem) {
        if (const std::shared_ptr<NativeSupportLog> log = supportLog.lock())
            log->record(supportLogName(problem), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    };
}

// ---- engine changes

void NativeSharedEditorBinding::heard(const NativeSharedEngineEvent& event)
{
    const NativeSharedRemoteChange* change = nullptr;
    bool anotherWaits = false;
    // Remote and local changes are taken, other events ignored. A local one leaves anotherWaits
    // false, so it is followed by a pump.
    if (const auto* remote = std::get_if<NativeSharedEngineEvent::Remote>(&event.value)) {
        change = &remote->change;
        anotherWaits = remote->anotherWaits;
    } else if (const auto* local = std::get_if<NativeSharedEngineEvent::Local>(&event.value)) {
        change = &local->change;
    }
    if (!change || m_disposed)
        return;
    // Runs even if the change will not be drawn, since changed ids and kept ends add up over the
    // run.
    take(*change);
    // The lines of the change behind this one hold this one's too: only the last of a run is drawn.
    if (!anotherWaits)
        pump(Trigger::render);
}

void NativeSharedEditorBinding::take(const NativeSharedRemoteChange& change)
{
    // An older reading is ignored. One with the same serial replaces the reading below, but its
    // changed ids are not added again.
    if (change.serial < m_latest.serial)
        return;
    if (change.serial > m_latest.serial) {
        // A step from 4 to 6 means the ids changed in 5 were not heard, so the gathered set is
        // marked incomplete until the next render or draw back.
        if (change.serial != m_latest.serial + 1)
            m_changesComplete = false;
        m_changedSinceRender.unite(change.changedIds);
        // Kept ends count from the change before: only an unbroken run of them adds up.
        if (m_keptSinceRender && change.keptEnds && m_latestIsChange && change.serial == m_latest.serial + 1)
            m_keptSinceRender = NativeKeptEnds{std::min(m_keptSinceRender->front, change.keptEnds->front),
                                               std::min(m_keptSinceRender->back, change.keptEnds->back)};
        else
            m_keptSinceRender.reset();
    }
    m_latest = Reading{change.heads, change.elements, change.serial};
    m_latestIsChange = true;
}

// ---- the pump

void NativeSharedEditorBinding::pump(Trigger trigger)
{
    if (m_disposed)
        return;
    // Calls made during a flight are folded into one trigger, which goes back to the pump when the
    // flight ends. std::max picks it, so the order in which Trigger declares its values matters.
    if (m_inFlight) {
        m_wanted = m_wanted ? std::max(*m_wanted, trigger) : trigger;
        return;
    }
    // Text an input method is still composing is neither sent nor drawn over; a flush alone goes
    // ahead.
    if (m_textView && m_textView->hasMarkedText() && trigger != Trigger::flush)
        return;
    // Sending comes before drawing, because a render sets m_pending to the engine's lines and
    // would lose what was not sent.
    if (m_unsent) {
        switch (trigger) {
        case Trigger::typing:
            // Typing tries a single mode. If that fails the edits stay unsent, and a later render
            // or flush trigger tries the longer chain.
            send({Mode::rendered});
            break;
        case Trigger::render:
        case Trigger::flush:
            send(chain());
            break;
        case Trigger::compositionEnded: {
            QList<Mode> modes = chain();
            // The plain edit goes in front when it is possible; the usual chain stays behind it as
            // the fallback.
            if (plainEligible())
                modes.prepend(Mode::plain);
            send(modes);
            break;
        }
        }
        return;
    }
    render();
}

QList<NativeSharedEditorBinding::Mode> NativeSharedEditorBinding::chain() const
{
    // The chain runs from an edit at the rendered heads to one that names no heads. The retry
    // between them is used when the latest reading has moved on from what was rendered.
    if (m_latest.heads == m_renderedHeads)
        return {Mode::rendered, Mode::forced};
    return {Mode::rendered, Mode::retry, Mode::forced};
}

bool NativeSharedEditorBinding::plainEligible() const
{
    // A plain edit swaps whole lines in the newest reading, so lines may not have been added or
    // removed, and a reading older than the last landed edit will not do because it may lack that
    // edit.
    if (m_base.size() != m_pending.size() || m_landedSerial > m_latest.serial)
        return false;
    QHash<qint64, qsizetype> latestById;
    for (qsizetype i = 0; i < m_latest.elements.size(); ++i) {
        const qint64 id = m_latest.elements[i].element.id();
        if (latestById.contains(id))
            return false;
        latestById.insert(id, i);
    }
    for (qsizetype i = 0; i < m_base.size(); ++i) {
        if (sameLine(m_base[i], m_pending[i]))
            continue;
        if (m_base[i].id() != m_pending[i].id())
            return false;
        const auto found = latestById.constFind(m_base[i].id());
        // The engine's line must still equal the one the writer started from; otherwise the plain
        // edit would wipe out another change to it.
        if (found == latestById.cend() || !sameLine(m_latest.elements[*found].element, m_base[i]))
            return false;
    }
    return true;
}

// ---- sending

void NativeSharedEditorBinding::send(QList<Mode> modes)
{
    // Cleared before the task starts, so that typing during the flight can set it again. The task
    // gets its own copies of the lines, heads and shadows, which later typing does not touch.
    m_unsent = false;
    m_inFlight = true;
    sendTask(std::move(modes), m_base, m_pending, m_renderedHeads, m_shadows);
}

QCoro::Task<void> NativeSharedEditorBinding::sendTask(QList<Mode> modes, ScreenplayElementList before,
                                                      ScreenplayElementList after, AutomergeHeads at,
                                                      QMap<qint64, NativeTextShadow> shadows)
{
    const QPointer<NativeSharedEditorBinding> self(this);
    // A shared hold on the engine, so that it outlives the wait even if the binding does not.
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    std::optional<NativeSharedEditResult> landed;
    Mode landedMode = Mode::rendered;
    bool tooLarge = false;
    // Modes are tried in order until one lands. A refusal for size ends the tries, and so does an
    // engine that is closed, removed or not open.
    for (const Mode mode : std::as_const(modes)) {
        const NativeSharedEdit request = edit(mode, before, after, at, shadows);
        NativeSharedEditing::Outcome outcome = co_await engine->edit(request);
        if (!self)
            co_return;
        if (outcome) {
            landed = std::move(*outcome);
            landedMode = mode;
            break;
        }
        // The engine refuses a change it could never seal and keeps its lines: the view must show
        // them again, or every later edit would be made against text the script lacks. What the
        // writer typed meanwhile stays, and goes out as the next send.
        if (isEngineError(outcome.error(), NativeSharedEngineError::Kind::tooLargeToSeal)) {
            tooLarge = true;
            break;
        }
        m_log(NativeSharedEditorProblem::editFailed);
        if (isEngineError(outcome.error(), NativeSharedEngineError::Kind::closed)
            || isEngineError(outcome.error(), NativeSharedEngineError::Kind::removed)
            || isEngineError(outcome.error(), NativeSharedEngineError::Kind::notOpen))
            break;
    }

    if (tooLarge && !m_disposed) {
        // The flight stays open while the engine's lines are fetched, so typing meanwhile changes
        // m_pending and starts no second edit.
        co_await drawBack(after);
        if (!self)
            co_return;
        const std::optional<Trigger> wanted = endFlight();
        showNotice(QString::fromUtf8(tooMuchText));
        // Typing kept from the flight wanted its pump: it goes out now, against the engine's lines.
        if (wanted)
            pump(*wanted);
        co_return;
    }

    // Ended before the disposed check, because perform and dispose may be waiting for the signal.
    const std::optional<Trigger> wanted = endFlight();
    if (m_disposed)
        co_return;
    if (!landed) {
        // The lines are still in m_pending, so they count as unsent again. Without a waiting
        // trigger nothing is retried here, which keeps a failing engine from being asked in a
        // loop.
        m_unsent = true;
        if (wanted)
            pump(*wanted);
        co_return;
    }
    // Moves m_base to what landed before the pump below runs; otherwise the next send would carry
    // the same edit again.
    took(*landed, landedMode, after);
    sharedHistory().record(step(*landed, before, after));
    if (landedMode == Mode::forced)
        m_log(NativeSharedEditorProblem::editForced);
    // Pumps even if nothing asked for it, so that a reading merged in with the result gets drawn.
    pump(wanted.value_or(Trigger::typing));
}

std::optional<NativeSharedEditorBinding::Trigger> NativeSharedEditorBinding::endFlight()
{
    // The state is reset before the signal, since a waiter it wakes looks at m_inFlight. If that
    // waiter starts its own flight, the caller's pump finds it and stores the trigger for the end
    // of that one.
    m_inFlight = false;
    const std::optional<Trigger> wanted = m_wanted;
    m_wanted.reset();
    Q_EMIT flightEnded();
    return wanted;
}

NativeSharedEdit NativeSharedEditorBinding::edit(Mode mode, const ScreenplayElementList& before,
                                                 const ScreenplayElementList& after, const AutomergeHeads& at,
                                                 const QMap<qint64, NativeTextShadow>& shadows) const
{
    switch (mode) {
    case Mode::rendered: {
        std::optional<NativeTextPlacement> placement;
        if (!shadows.isEmpty())
            placement = NativeTextPlacement{nullptr, shadows};
        return {NativeSharedEdit::Elements{before, after, at, placement, false}};
    }
    case Mode::plain: {
        // The writer's changed lines laid over the newest reading: nobody else touched them.
        QHash<qint64, ScreenplayElement> changed;
        for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
            if (!sameLine(before[i], after[i]))
                changed.insert(after[i].id(), after[i]);
        }
        const ScreenplayElementList lines = m_latest.lines();
        ScreenplayElementList next = lines;
        for (qsizetype i = 0; i < lines.size() && !changed.isEmpty(); ++i) {
            const auto found = changed.constFind(lines.at(i).id());
            if (found != changed.cend())
                next.replace(i, *found);
        }
        return {NativeSharedEdit::Elements{lines, next, m_latest.heads, std::nullopt, false}};
    }
    case Mode::retry:
        return {NativeSharedEdit::ElementsHere{before, after, at, shadows, false}};
    case Mode::forced:
        break;
    }
    // Unlike the retry, this passes neither heads nor shadows.
    return {NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}};
}

ScreenplayElementList NativeSharedEditorBinding::renamed(ScreenplayElementList lines,
                                                         const QMap<qint64, qint64>& ids) const
{
    if (ids.isEmpty())
        return lines;
    // Only the chunks of renamed lines are copied.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto found = ids.constFind(std::as_const(lines).at(i).id());
        if (found != ids.cend())
            lines[i].setId(*found);
    }
    return lines;
}

void NativeSharedEditorBinding::took(const NativeSharedEditResult& result, Mode mode, const ScreenplayElementList& sent)
{
    // The base becomes the lines that were sent, not m_pending, which may hold newer typing; their
    // difference is the next send. Both take the engine's new ids, or renamed lines would look
    // like changed ones.
    m_base = renamed(sent, result.idChanges);
    m_pending = renamed(m_pending, result.idChanges);
    // A render waits until the latest reading has reached this serial, so a landed edit does not
    // vanish from view for a moment.
    m_landedSerial = std::max(m_landedSerial, result.serial);
    // After a forced edit the old shadows go before the result's own are put in; in the other
    // modes they add up by line id.
    if (mode == Mode::forced)
        m_shadows.clear();
    for (auto it = result.shadows.cbegin(); it != result.shadows.cend(); ++it)
        m_shadows.insert(it.key(), it.value());
    if (result.merged)
        take(*result.merged);
    if (!result.idChanges.isEmpty()) {
        // Gathered here and not applied directly, since applying is put off while text is being
        // composed.
        for (auto it = result.idChanges.cbegin(); it != result.idChanges.cend(); ++it)
            m_renames.insert(it.key(), it.value());
        applyRenames();
    }
    if (m_onLanded)
        m_onLanded();
}

QCoro::Task<void> NativeSharedEditorBinding::drawBack(ScreenplayElementList sent)
{
    const QPointer<NativeSharedEditorBinding> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    const NativeSharedEditing::Shown shown = co_await engine->shown();
    if (!self)
        co_return;
    // The answer carries no serial, so the latest one is kept and the next change still counts on
    // from it.
    const Reading reading{shown.heads, shown.elements, m_latest.serial};
    const ScreenplayElementList lines = reading.lines();
    // The writer's lines now, read after the engine answered: typing during either wait is in them.
    const ScreenplayElementList kept = NativeSharedDrawBack::lines(sent, lines, m_pending);
    // Shown as they are: the engine's lines and the writer's own, tidied when she typed them.
    writeLines(kept, true);
    m_latest = reading;
    m_latestIsChange = false;
    // What is shown now is no longer a plain render, so the next render gets no kept ends to count
    // from.
    m_rendered.reset();
    m_keptSinceRender.reset();
    // The base is what the engine holds and pending is the merged text, so what still goes out is
    // the writer's own later work, at heads that match the base.
    m_base = lines;
    m_pending = kept;
    m_unsent = !sameLines(lines, kept);
    m_renderedHeads = reading.heads;
    m_shadows.clear();
    m_changedSinceRender.clear();
    m_changesComplete = true;
    noteMarks(reading.elements);
}

void NativeSharedEditorBinding::writeLines(const ScreenplayElementList& lines, bool clearUndo)
{
    if (!m_document)
        return;
    // The steps on this stack were made against the lines about to be replaced, so they go first.
    if (clearUndo && m_undo)
        m_undo->clear();
    QuirewellDocumentModel model = m_document->model();
    // Put into the document's own list over the stretch that differs, so that the document and every view
    // after it find the rest in the storage they hold and look at the stretch alone.
    model.elements = ElementSplice::between(model.elements, lines).redone(model.elements);
    m_document->storageHost().showSharedModel(std::move(model));
}

void NativeSharedEditorBinding::showNotice(const QString& text)
{
    m_notice = text;
    if (m_onNotice)
        m_onNotice(text);
}

// ---- renames, rendering, local changes

void NativeSharedEditorBinding::applyRenames()
{
    if (m_renames.isEmpty())
        return;
    // Put off, not lost: the renames stay in m_renames for a later render, and localChange
    // translates ids through them meanwhile.
    if (m_textView && m_textView->hasMarkedText())
        return;
    if (!m_document)
        return;
    // Emptied before the editor and the document are told, so that a call coming back in here
    // finds nothing left to do.
    const QMap<qint64, qint64> renames = std::exchange(m_renames, {});
    if (NativeSharedEditorSurface* shownBy = surface())
        shownBy->renameShared(renames);
    NativeSharedDocumentWrites::renameSharedLines(*m_document, renames);
}

void NativeSharedEditorBinding::render()
{
    // These conditions protect composed text, an open flight, unsent edits and a landed edit that
    // the latest reading does not hold yet. Equal heads mean this reading has already been drawn.
    if ((m_textView && m_textView->hasMarkedText()) || m_inFlight || m_unsent || m_latest.serial < m_landedSerial
        || m_latest.heads == m_renderedHeads || !m_document)
        return;
    applyRenames();
    // The document takes the lines and tells its views of the stretch that changed, the editor among them.
    const ScreenplayElementList lines = shownLines(m_latest.elements).first;
    // The test matters beyond saving work, because writing the lines also clears the undo stack.
    if (!sameLines(m_document->model().elements, lines))
        writeLines(lines, true);
    // The document got the result of shownLines, but the base comes from engineLines, since edits
    // are counted from what the engine holds.
    m_base = engineLines(m_latest.elements);
    m_pending = m_base;
    m_renderedHeads = m_latest.heads;
    m_shadows.clear();
    m_changedSinceRender.clear();
    // Uses the kept ends gathered since the last render, so it must run before they are restarted
    // below.
    noteMarks(m_latest.elements, m_rendered ? m_keptSinceRender : std::nullopt);
    m_changesComplete = true;
    // What the next render counts from.
    m_rendered = Rendered{m_base, m_document->model().elements, m_latest.elements.size()};
    m_keptSinceRender.reset();
    // A new run starts with both ends at full length, as nothing has changed yet: 40 lines give 40
    // and 40, and a next change that keeps 12 and 27 brings them down to those. A reading that did
    // not come from a change starts no run.
    if (m_latestIsChange)
        m_keptSinceRender = NativeKeptEnds{m_latest.elements.size(), m_latest.elements.size()};
}

void NativeSharedEditorBinding::localChange(std::optional<EditedRange> editedRange,
                                            const ScreenplayElementList& previous, const ScreenplayElementList& next)
{
    if (m_disposed)
        return;
    // Ids the view still carries from before a rename are the engine's new ones by now.
    const ScreenplayElementList lines = renamed(next, m_renames);
    std::optional<std::pair<qsizetype, qsizetype>> span;
    // A span counts positions in the view's previous lines, so it fits m_pending only at the same
    // length. Otherwise the view's lines are taken over whole.
    if (m_pending.size() == previous.size())
        span = editedSpan(editedRange, previous, lines, &m_spanHint);
    if (span && editedRange) {
        // The editor may have changed lines beyond the writer's range as well (a continuation mark
        // turned by her edit): those are hers too, and go with it.
        const auto changed = editedSpan(std::nullopt, renamed(previous, m_renames), lines);
        // The pair counts untouched lines at the front and the back, so the smaller of each covers
        // both changes: 5 and 2 with 3 and 4 give 3 and 2.
        span = std::pair{std::min(span->first, changed->first), std::min(span->second, changed->second)};
    }
    if (span) {
        const auto [prefix, suffix] = *span;
        // With 10 pending lines, 11 in the view, a prefix of 4 and a suffix of 5, one pending line
        // gives way to two. The bounds at zero below cover a prefix and suffix that overlap.
        const qsizetype pendingEnd = m_pending.size() - suffix;
        const qsizetype nextEnd = lines.size() - suffix;
        const ScreenplayElementList was = m_pending.mid(prefix, std::max<qsizetype>(0, pendingEnd - prefix));
        const ScreenplayElementList now = lines.mid(prefix, std::max<qsizetype>(0, nextEnd - prefix));
        // Set on a real difference and not cleared otherwise, because an earlier edit may still be
        // waiting.
        if (!sameLines(was, now))
            m_unsent = true;
        m_pending.replace(prefix, std::max<qsizetype>(0, pendingEnd - prefix), now);
    } else {
        m_pending = lines;
        m_unsent = true;
    }
    pump(Trigger::typing);
}

void NativeSharedEditorBinding::pasteRefused()
{
    showNotice(QString::fromUtf8(tooMuchText));
}

// ---- performed edits and disposal

QCoro::Task<void> NativeSharedEditorBinding::waitForFlight()
{
    const QPointer<NativeSharedEditorBinding> self(this);
    // A loop, because another waiter woken by the same signal may already have started a new
    // flight.
    while (self && self->m_inFlight)
        co_await qCoro(self.data(), &NativeSharedEditorBinding::flightEnded);
}

QCoro::Task<void> NativeSharedEditorBinding::settled()
{
    co_await waitForFlight();
}

QCoro::Task<NativeSharedEditing::Outcome> NativeSharedEditorBinding::perform(NativeSharedEdit request,
                                                                             std::optional<ScreenplayElementList> base)
{
    const QPointer<NativeSharedEditorBinding> self(this);
    const NativeSharedEditing::Outcome closed =
        std::unexpected(NativeSharedEditFailure(NativeSharedEngineError(NativeSharedEngineError::Kind::closed)));
    co_await waitForFlight();
    if (!self)
        co_return closed;
    // Waiting typing goes out first, so the engine gets the edits in the order they were made. If
    // this flush fails, the request below is still sent and the typing stays unsent.
    if (!m_disposed && m_unsent) {
        pump(Trigger::flush);
        co_await waitForFlight();
        if (!self)
            co_return closed;
    }
    co_await waitForFlight();
    if (!self || m_disposed)
        co_return closed;

    // Set with no wait since the last check, so no send can slip in between; a pump from here on
    // just leaves its trigger.
    m_inFlight = true;
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    NativeSharedEditing::Outcome outcome = co_await engine->edit(std::move(request));
    // The edit may have landed even though the binding is gone, so the caller still gets the
    // outcome.
    if (!self)
        co_return outcome;
    if (outcome) {
        const NativeSharedEditResult& result = *outcome;
        m_landedSerial = std::max(m_landedSerial, result.serial);
        if (result.merged)
            take(*result.merged);
        if (base) {
            // Asked before m_base moves. If typing is waiting, m_pending keeps it and the base
            // alone moves; otherwise both become the landed lines. Without a `base` from the
            // caller neither is changed here.
            const bool hadLocalEdits = !sameLines(m_base, m_pending) || m_unsent;
            m_base = renamed(*base, result.idChanges);
            if (!hadLocalEdits)
                m_pending = m_base;
        }
    }
    // A refusal for size (the engine kept nothing) goes back to the caller like any other failure.
    const std::optional<Trigger> wanted = endFlight();
    pump(wanted.value_or(Trigger::typing));
    co_return outcome;
}

QCoro::Task<void> NativeSharedEditorBinding::dispose()
{
    const QPointer<NativeSharedEditorBinding> self(this);
    co_await waitForFlight();
    if (!self)
        co_return;
    // The flush has to come before m_disposed is set, since the pump does nothing afterwards. If
    // it fails, the binding closes all the same.
    if (!m_disposed && m_unsent) {
        pump(Trigger::flush);
        co_await waitForFlight();
        if (!self)
            co_return;
    }
    m_disposed = true;
    // Emptied as it is called, so that the destructor does not unsubscribe a second time.
    if (m_stopListening)
        std::exchange(m_stopListening, {})();
}

void NativeSharedEditorBinding::letGo()
{
    // A send already under way runs to its end, but once this is set its result is not taken over.
    m_disposed = true;
    if (m_stopListening)
        std::exchange(m_stopListening, {})();
}

void NativeSharedEditorBinding::resolveCollision(qint64 elementId, const QString& text)
{
    dropOutcome(perform({NativeSharedEdit::ResolveCollision{elementId, text}}));
}

void NativeSharedEditorBinding::acknowledgeRestored(qint64 elementId)
{
    dropOutcome(perform({NativeSharedEdit::AcknowledgeRestored{elementId}}));
}

QCoro::Task<std::optional<NativeSharedUndoBinding::Undone>>
NativeSharedEditorBinding::performUndo(QList<NativeSharedUndoLine> lines)
{
    NativeSharedEdit edit{NativeSharedEdit::Undo{std::move(lines)}};
    const NativeSharedEditing::Outcome outcome = co_await perform(std::move(edit));
    // None stands for an edit that failed; an undo that landed but skipped something still
    // answers, with the count.
    if (!outcome)
        co_return std::nullopt;
    co_return Undone{outcome->marks, int(outcome->skipped)};
}

// ---- the editor's side

NativeSharedEditorSurface* NativeSharedEditorBinding::surface() const
{
    if (!m_textView)
        return nullptr;
    // Null if the view's delegate is not a shared surface, so callers must test it. It is looked
    // up afresh because setTextView can change the view.
    return dynamic_cast<NativeSharedEditorSurface*>(m_textView->editorDelegate());
}

ScreenplayTextView* NativeSharedEditorBinding::textView() const
{
    return m_textView;
}

void NativeSharedEditorBinding::setTextView(ScreenplayTextView* textView)
{
    m_textView = textView;
}

NativeSharedUndo& NativeSharedEditorBinding::sharedHistory()
{
    // The history and its view are made together on first use, so m_historyView is set whenever
    // m_history is.
    if (!m_history) {
        m_history = new NativeSharedUndo(this, m_clock, m_beep, this);
        m_historyView = new NativeSharedUndoHistory(*m_history, this);
    }
    return *m_history;
}

ScreenplaySharedUndo* NativeSharedEditorBinding::history()
{
    // Called for its effect: it makes the view returned below if there is none yet.
    sharedHistory();
    return m_historyView;
}
