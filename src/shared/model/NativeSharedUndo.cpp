/*
 * Keeps the steps of one window and turns each one taken back into its opposite. `record` pushes a
 * step, or merges it into the top one, and clears the redo stack. `undo` and `redo` both run
 * `take`, which pops a step, has `apply` send it through the binding, and pushes the inverse that
 * comes back onto the other stack. While `apply` waits, `m_working` keeps a second `take` out. The
 * object may be destroyed during a wait, so a QPointer to it is checked before members are touched
 * again.
 */
#include "shared/model/NativeSharedUndo.h"

#include "platform/NativeSharedClock.h"

#include <QSet>

#include <utility>

namespace {

QSet<qint64> elementsOf(const QList<NativeSharedUndoLine>& lines)
{
    QSet<qint64> ids;
    for (const NativeSharedUndoLine& line : lines)
        ids.insert(line.elementId);
    return ids;
}

} // namespace

NativeSharedUndo::NativeSharedUndo(NativeSharedUndoBinding* binding, std::shared_ptr<NativeSharedClock> clock,
                                   std::function<void()> beep, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_clock(std::move(clock))
    , m_beep(std::move(beep))
{}

void NativeSharedUndo::record(const NativeSharedUndoStep& step)
{
    if (step.lines.isEmpty() && step.structure.isEmpty())
        return;
    const QDateTime now = m_clock->now();
    const QSet<qint64> elements = elementsOf(step.lines);
    const bool typing = step.structure.isEmpty() && elements.size() == 1;
    if (!typing) {
        m_undoStack.append(step);
        m_coalescing = false;
    } else {
        // Measured from the previous keystroke, not the step's first: steady typing is one step.
        const bool merge = m_coalescing && m_lastRecorded && m_lastRecorded->msecsTo(now) < 1000
            && !m_undoStack.isEmpty() && m_undoStack.last().structure.isEmpty()
            && elementsOf(m_undoStack.last().lines) == elements;
        if (merge) {
            // Keystrokes at 0, 900 and 1800 ms in one line all merge, as each gap is 900; a gap of
            // exactly 1000 starts a new step. The top step keeps its `selectionBefore` and takes
            // the newest `selectionAfter`.
            NativeSharedUndoStep& top = m_undoStack.last();
            top.lines.append(step.lines);
            top.selectionAfter = step.selectionAfter;
        } else {
            m_undoStack.append(step);
        }
        m_coalescing = true;
    }
    m_lastRecorded = now;
    m_redoStack.clear();
    Q_EMIT changed();
}

QCoro::Task<void> NativeSharedUndo::undo()
{
    return take(true);
}

QCoro::Task<void> NativeSharedUndo::redo()
{
    return take(false);
}

QCoro::Task<void> NativeSharedUndo::take(bool undoing)
{
    QList<NativeSharedUndoStep>& from = undoing ? m_undoStack : m_redoStack;
    if (from.isEmpty() || m_working)
        co_return;
    // The step leaves its stack before the wait, so when `apply` gives no inverse or throws, it is
    // on neither stack.
    NativeSharedUndoStep step = from.takeLast();
    QPointer<NativeSharedUndo> self(this);
    std::optional<NativeSharedUndoStep> inverse = co_await apply(std::move(step), undoing);
    if (!self)
        co_return;
    if (inverse)
        (undoing ? m_redoStack : m_undoStack).append(std::move(*inverse));
    Q_EMIT changed();
}

QCoro::Task<std::optional<NativeSharedUndoStep>> NativeSharedUndo::apply(NativeSharedUndoStep step, bool undoing)
{
    if (!m_binding)
        co_return std::nullopt;
    QPointer<NativeSharedUndo> self(this);
    m_working = true;
    // The first keystroke recorded after this starts its own step, even within a second of the
    // last one.
    m_coalescing = false;
    Q_EMIT changed();

    try {
        QList<NativeSharedUndoLine> lines;
        bool alert = false;
        if (!step.lines.isEmpty()) {
            std::optional<NativeSharedUndoBinding::Undone> undone = co_await m_binding->performUndo(step.lines);
            if (!self)
                co_return std::nullopt;
            if (undone) {
                lines = std::move(undone->marks);
                alert = undone->skipped >= 1;
            } else {
                alert = true;
            }
        }
        QList<NativeSharedUndoStep::Structure> structure;
        // The binding can be destroyed during the first wait, which clears the QPointer.
        if (!step.structure.isEmpty() && m_binding) {
            auto reversed = co_await m_binding->performStructure(step.structure, undoing);
            if (!self)
                co_return std::nullopt;
            if (reversed)
                structure = std::move(*reversed);
        }
        if (alert && m_beep)
            m_beep();

        m_working = false;
        if (lines.isEmpty() && structure.isEmpty())
            co_return std::nullopt;
        // The two selections change places, since the inverse runs the other way.
        co_return NativeSharedUndoStep{std::move(lines), std::move(structure), step.selectionAfter,
                                       step.selectionBefore};
    } catch (...) {
        // Whatever the binding threw, the window must not be left with Undo and Redo off for good.
        if (self) {
            m_working = false;
            Q_EMIT changed();
        }
        throw;
    }
}
