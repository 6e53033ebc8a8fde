/*
 * Carries out the note commands of a text view: each one reads the note list from the view's
 * layer, works on a copy and passes the result to notesChanged. Notes are found by id at the
 * moment they are needed, since the list can be replaced between two steps. The popover's editor
 * calls back into updateScriptNote, deleteScriptNote and navigateScriptNotes, which may close the
 * popover that the call came from. For that reason the old popover is deleted later, and stepping
 * to a note elsewhere waits for the event loop.
 */
#include "editor/ScreenplayScriptNoteCommands.h"

#include "editor/NativeScriptNoteEditor.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScriptNotePopover.h"
#include "platform/Iso8601.h"
#include "platform/UserName.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QUuid>

// The view is the QObject parent and deletes this object with itself, which is what lets m_view be
// a plain reference.
ScreenplayScriptNoteCommands::ScreenplayScriptNoteCommands(ScreenplayTextView& view)
    : QObject(&view)
    , m_view(view)
{}

void ScreenplayScriptNoteCommands::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

// The layer comes first, so that a delegate that asks the view for its notes gets the new list.
void ScreenplayScriptNoteCommands::notesChanged(const QList<ScreenplayScriptNote>& notes)
{
    m_view.scriptNoteLayer().setScriptNotes(notes);
    if (ScreenplayTextViewDelegate* delegate = m_view.editorDelegate())
        delegate->screenplayTextViewDidChangeScriptNotes(m_view);
}

void ScreenplayScriptNoteCommands::insertScreenplayScriptNote()
{
    if (!m_view.allowsScriptNotes()) {
        QApplication::beep();
        return;
    }
    const ScreenplayTextRange selection = m_view.selectedRange();
    // Turns the text position into an element id and an offset in that element, the form in which
    // a note stores its anchor.
    const std::optional<NativeScreenplayBehavior::SelectionPoint> point = m_view.selectionPoint(selection.location);
    if (!point) {
        QApplication::beep();
        return;
    }
    ScreenplayScriptNote note;
    note.setId(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    note.setElementId(point->elementID);
    note.setOffset(std::max<qint64>(0, point->offset));
    note.setLength(std::max<qint64>(0, selection.length));
    note.setColor(ScreenplayScriptNote::normalizedColor(QString::fromUtf16(ScreenplayScriptNote::defaultColor)));
    // One string serves both stamps, so a new note has equal creation and update times. It is read
    // from the system's clock; m_now goes to the editor.
    const QString now = Iso8601::toText(QDateTime::currentDateTimeUtc());
    note.setCreatedAt(now);
    note.setUpdatedAt(now);
    note.setWriterName(UserName::full());
    QList<ScreenplayScriptNote> notes = m_view.scriptNoteLayer().scriptNotes();
    notes.append(note);
    notesChanged(notes);
    // Has to follow notesChanged, because showScriptNote looks the id up in the layer's list.
    showScriptNote(note.id());
}

void ScreenplayScriptNoteCommands::closePopover()
{
    if (m_popover)
        m_popover->close();
}

NativeScriptNoteEditor* ScreenplayScriptNoteCommands::scriptNoteEditor(const ScreenplayScriptNote& note)
{
    // The callbacks hold a guarded pointer to the view and a copy of the id, so they do nothing
    // once the view is gone and do not depend on the caller's note.
    QPointer<ScreenplayTextView> view = &m_view;
    const QString id = note.id();
    return new NativeScriptNoteEditor(
        note,
        [view](const ScreenplayScriptNote& changed) {
            if (view)
                view->scriptNoteCommands().updateScriptNote(changed);
        },
        [view, id] {
            if (view)
                view->scriptNoteCommands().deleteScriptNote(id);
        },
        [view, id](int step) {
            if (view)
                view->scriptNoteCommands().navigateScriptNotes(id, step);
        },
        m_now);
}

void ScreenplayScriptNoteCommands::showScriptNote(const QString& id)
{
    const QList<ScreenplayScriptNote>& notes = m_view.scriptNoteLayer().scriptNotes();
    const auto found =
        std::find_if(notes.cbegin(), notes.cend(), [&id](const ScreenplayScriptNote& note) { return note.id() == id; });
    if (found == notes.cend())
        return;
    // Copied before the popover closes, because found points into a list that a change of the
    // notes would replace.
    const ScreenplayScriptNote note = *found;
    closePopover();
    // This may run inside a callback of the old popover's editor, so the popover is deleted once
    // control is back in the event loop. The QPointer is null if it has gone already.
    if (m_popover)
        m_popover->deleteLater();
    m_popover = new ScriptNotePopover(&m_view);
    m_popover->setContent(scriptNoteEditor(note));
    // Passing false has the layout completed when needed, so a note far down the script gets a
    // place too.
    const QRectF marker = m_view.scriptNoteLayer().scriptNoteMarkerRect(note, std::nullopt, false);
    const qreal scale = m_view.scale();
    // Marker rectangles are in unscaled view units: at scale 1.5 a marker at (100, 40) lies at
    // pixel (150, 60). toAlignedRect rounds outwards to whole pixels.
    const QRect pixels = QRectF(marker.topLeft() * scale, marker.size() * scale).toAlignedRect();
    const QRect global(m_view.viewport()->mapToGlobal(pixels.topLeft()), pixels.size());
    m_popover->showRelativeTo(global);
}

// Replaces the note with the same id in its place in the list. An unknown id changes nothing, and
// the delegate is not told.
void ScreenplayScriptNoteCommands::updateScriptNote(const ScreenplayScriptNote& note)
{
    QList<ScreenplayScriptNote> notes = m_view.scriptNoteLayer().scriptNotes();
    for (ScreenplayScriptNote& existing : notes) {
        if (existing.id() == note.id()) {
            existing = note;
            notesChanged(notes);
            return;
        }
    }
}

// The popover closes first, while its note is still in the list. The delegate is told even when no
// note has the id.
void ScreenplayScriptNoteCommands::deleteScriptNote(const QString& id)
{
    closePopover();
    QList<ScreenplayScriptNote> notes = m_view.scriptNoteLayer().scriptNotes();
    notes.removeIf([&id](const ScreenplayScriptNote& note) { return note.id() == id; });
    notesChanged(notes);
}

void ScreenplayScriptNoteCommands::navigateScriptNotes(const QString& from, int direction)
{
    const ScreenplayScriptNoteLayer& layer = m_view.scriptNoteLayer();
    QList<std::pair<qint64, ScreenplayScriptNote>> sorted;
    sorted.reserve(layer.scriptNotes().size());
    for (const ScreenplayScriptNote& note : layer.scriptNotes())
        sorted.append({layer.globalRange(note).location, note});
    // The stable sort keeps notes at one position in list order, so stepping reaches each of them
    // in a fixed turn.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto found =
        std::find_if(sorted.cbegin(), sorted.cend(), [&from](const auto& entry) { return entry.second.id() == from; });
    if (found == sorted.cend())
        return;
    const qsizetype n = sorted.size();
    const qsizetype i = found - sorted.cbegin();
    const ScreenplayScriptNote& current = found->second;
    // Wraps at both ends. C++ keeps the sign of a remainder, hence the added n: with three notes,
    // stepping -1 from index 0 gives (-1 + 3) % 3 = 2. A single note leads back to itself.
    const ScreenplayScriptNote target = sorted[((i + direction) % n + n) % n].second;

    if (target.elementId() == current.elementId() && target.offset() == current.offset() && m_popover
        && m_popover->isVisible()) {
        // Under the same marker: the popover stays and shows the other note.
        m_popover->setContent(scriptNoteEditor(target));
        m_popover->content()->setFocus(Qt::OtherFocusReason);
        return;
    }
    closePopover();
    QPointer<ScreenplayTextView> view = &m_view;
    const QString id = target.id();
    // Runs after the editor's callback has returned and the closing is done. The id is looked up
    // afresh then, so a note deleted in between opens nothing.
    QTimer::singleShot(0, &m_view, [view, id] {
        if (view)
            view->scriptNoteCommands().showScriptNote(id);
    });
}

bool ScreenplayScriptNoteCommands::openScriptNote(QPointF point)
{
    if (!m_view.showsScriptNotes())
        return false;
    const ScreenplayScriptNoteLayer& layer = m_view.scriptNoteLayer();
    // Where click areas overlap, the earlier note in the list opens.
    for (const ScreenplayScriptNote& note : layer.scriptNotes()) {
        const QRectF marker = layer.scriptNoteMarkerRect(note, std::nullopt, false);
        if (!marker.isEmpty() && ScreenplayScriptNoteLayer::clickRect(marker).contains(point)) {
            showScriptNote(note.id());
            return true;
        }
    }
    return false;
}

void ScreenplayScriptNoteCommands::prepareContextMenu(QPointF point)
{
    const int position = m_view.positionAt(point);
    // No text position under the point: the selection stays as it is.
    if (position < 0)
        return;
    const ScreenplayTextRange selection = m_view.selectedRange();
    // Copy and Cut act on a selection clicked inside: it stays.
    if (selection.length > 0 && position >= selection.location && position <= selection.end())
        return;
    m_view.setSelectedRange({std::min<qsizetype>(position, m_view.textLength()), 0});
}

void ScreenplayScriptNoteCommands::addToContextMenu(QMenu& menu)
{
    const QString title = QString::fromLatin1(insertActionTitle);
    // The object name marks the item, so a second call on the same menu adds neither the item nor
    // another separator.
    for (const QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1StringView("insertScreenplayScriptNote"))
            return;
    }
    if (!menu.actions().isEmpty())
        menu.addSeparator();
    QPointer<ScreenplayTextView> view = &m_view;
    QAction* insert = menu.addAction(title, &m_view, [view] {
        if (view)
            view->scriptNoteCommands().insertScreenplayScriptNote();
    });
    insert->setObjectName(QStringLiteral("insertScreenplayScriptNote"));
    insert->setEnabled(m_view.allowsScriptNotes() && m_view.isEditable());
}
