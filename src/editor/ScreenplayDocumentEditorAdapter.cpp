/*
 * Lets the editor work on a ScreenplayDocument through the ScreenplayEditorDocument interface.
 * Reads go straight to the document's model, while edits pass a check of the access policy and are
 * dropped silently when the writer may not edit. Changes come back the other way as signals,
 * narrowed to the parts the editor shows. Every method copes with a null document by returning an
 * empty value or doing nothing.
 */
#include "editor/ScreenplayDocumentEditorAdapter.h"

#include "document/ScreenplayDocument.h"
#include "editor/NativeSharedEditorLink.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"

#include <QUndoStack>

ScreenplayDocumentEditorAdapter::ScreenplayDocumentEditorAdapter(ScreenplayDocument& document, QObject* parent)
    : ScreenplayEditorDocument(parent)
    , m_document(&document)
{
    // The editor shows the elements, the script notes and the Script Assist settings of the content, and
    // whether the writer may edit (the document's state): a change of another part leaves it be.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        using Part = ScriptChange::Part;
        // An element change emits both signals, the detailed one first, so a listener to
        // elementsChanged hears of the new elements before the general notice. A change of notes
        // or Script Assist alone emits only `changed`.
        if (change.changes(Part::Elements))
            Q_EMIT elementsChanged(change.elements, change.origin);
        if (change.parts & (Part::Elements | Part::Notes | Part::ScriptAssist))
            Q_EMIT changed();
    });
    // Forwards the document's own state signal, which is how a change in the right to edit reaches
    // the editor.
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayEditorDocument::changed);
}

const ScreenplayElementList& ScreenplayDocumentEditorAdapter::elements() const
{
    // The function returns a reference, so the empty fallback must outlive the call; a local list
    // would leave it dangling.
    static const ScreenplayElementList none;
    return m_document ? m_document->model().elements : none;
}

std::optional<ScriptAssistSettings> ScreenplayDocumentEditorAdapter::scriptAssist() const
{
    return m_document ? m_document->model().scriptAssist : std::nullopt;
}

bool ScreenplayDocumentEditorAdapter::canEdit() const
{
    return m_document && m_document->accessPolicy().canEdit;
}

void ScreenplayDocumentEditorAdapter::replaceElements(const ScreenplayElementList& elements,
                                                      std::optional<EditedRange> editedRange)
{
    if (m_document && canEdit())
        m_document->replaceElements(elements, editedRange);
}

// Differs from replaceElements only in handing on `join`, which tells the document how this edit
// relates to the undo step before it.
void ScreenplayDocumentEditorAdapter::replaceTypedElements(const ScreenplayElementList& elements,
                                                           std::optional<EditedRange> editedRange, UndoJoin join)
{
    if (m_document && canEdit())
        m_document->replaceElements(elements, editedRange, join);
}

const QList<ScreenplayScriptNote>& ScreenplayDocumentEditorAdapter::scriptNotes() const
{
    static const QList<ScreenplayScriptNote> none;
    return m_document ? m_document->model().notes : none;
}

void ScreenplayDocumentEditorAdapter::replaceScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (m_document && canEdit())
        m_document->replaceScriptNotes(notes);
}

void ScreenplayDocumentEditorAdapter::replaceElementsAndScriptNotes(const ScreenplayElementList& elements,
                                                                    std::optional<EditedRange> editedRange,
                                                                    const QList<ScreenplayScriptNote>& notes)
{
    if (!m_document || !canEdit())
        return;
    // A shared script keeps its own history; otherwise the two edits make one undo step.
    const bool oneStep = notes != m_document->model().notes && !hasSharedEditor();
    // The decision is made once, before the edits, and kept for the matching endMacro. Asking
    // again afterwards would find the notes already equal and leave the macro open. With unchanged
    // notes no macro is needed, as only the elements are edited.
    if (oneStep)
        m_document->undoStack()->beginMacro(QString());
    // Elements go first, so the notes are replaced when the lines they accompany are already in
    // the document.
    m_document->replaceElements(elements, editedRange);
    m_document->replaceScriptNotes(notes);
    if (oneStep)
        m_document->undoStack()->endMacro();
}

// Asks only whether a shared editor is attached. sharedEditorLink can still be null then, if that
// object does not implement the link interface.
bool ScreenplayDocumentEditorAdapter::hasSharedEditor() const
{
    return m_document && m_document->sharedEditor();
}

// The shared script's window and text binding implement the editor's interfaces beside the document's.
NativeSharedEditorWindow* ScreenplayDocumentEditorAdapter::sharedEditorWindow() const
{
    // The cast crosses from the document's interface to the editor's on the same object and gives
    // null when there is no window or it does not implement both.
    return m_document ? dynamic_cast<NativeSharedEditorWindow*>(m_document->sharedWindow()) : nullptr;
}

NativeSharedEditorLink* ScreenplayDocumentEditorAdapter::sharedEditorLink() const
{
    return m_document ? dynamic_cast<NativeSharedEditorLink*>(m_document->sharedEditor()) : nullptr;
}

void ScreenplayDocumentEditorAdapter::setSharedTextView(ScreenplayTextView* textView)
{
    if (m_document)
        m_document->setSharedTextView(textView);
}

// A seed only fills a gap: once the counts hold elements, they stay and the passed measure is
// ignored.
void ScreenplayDocumentEditorAdapter::seedMeasure(const ScreenplayMeasure& measure)
{
    if (m_document && !m_document->counts().holdsElements())
        m_document->counts().seed(ScriptMeasure{measure});
}

MainOperationWatch* ScreenplayDocumentEditorAdapter::operationWatch() const
{
    // The pointer is borrowed from the document's services, so the caller must not delete it.
    return m_document ? m_document->services().watchdog.get() : nullptr;
}

// Reads the undo stack alone; the right to edit is checked in undo() itself, and likewise for
// redo.
bool ScreenplayDocumentEditorAdapter::canUndo() const
{
    return m_document && m_document->undoStack()->canUndo();
}

bool ScreenplayDocumentEditorAdapter::canRedo() const
{
    return m_document && m_document->undoStack()->canRedo();
}

void ScreenplayDocumentEditorAdapter::undo()
{
    if (m_document && canEdit())
        m_document->undoStack()->undo();
}

void ScreenplayDocumentEditorAdapter::redo()
{
    if (m_document && canEdit())
        m_document->undoStack()->redo();
}
