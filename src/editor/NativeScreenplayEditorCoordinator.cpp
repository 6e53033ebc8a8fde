// The change intake: every change of the text is read back, tidied and handed to the document with the
// stretch of text the writer changed.
#include "editor/NativeScreenplayEditorCoordinator.h"

#include "document/ScreenplayDocumentServices.h"
#include "editor/NativeElementEdits.h"
#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayEditorDocument.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "editor/ScreenplayTextReader.h"
#include "layout/ScreenplayLayoutManager.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"

#include <QTextDocument>

NativeScreenplayEditorCoordinator::NativeScreenplayEditorCoordinator(ScreenplayEditorDocument& document,
                                                                     ScreenplayEditorSession& session, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_session(session)
{
    m_runBackground = [this](std::function<void()> work, std::function<void()> done) {
        QCoro::connect(runInBackground(std::move(work)), this, std::move(done));
    };
    connect(&document, &ScreenplayEditorDocument::elementsChanged, this,
            &NativeScreenplayEditorCoordinator::followChange);
}

NativeScreenplayEditorCoordinator::~NativeScreenplayEditorCoordinator()
{
    if (m_textView && m_textView->editorDelegate() == this)
        m_textView->setEditorDelegate(nullptr);
}

void NativeScreenplayEditorCoordinator::attach(ScreenplayTextView* textView, ScreenplayCanvasView* canvas,
                                               ScreenplayEditorScrollView* scrollView)
{
    m_textView = textView;
    m_canvas = canvas;
    m_scrollView = scrollView;
    textView->setEditorDelegate(this);
    connect(textView->document(), &QTextDocument::contentsChange, this,
            &NativeScreenplayEditorCoordinator::textContentsChange);
    // A long paragraph's lines are broken a slice at a time after the edit or opening that brought it:
    // when its last slice lands, the canvas and the page total follow the pages it really fills. Queued,
    // so that an edit's own layout has finished first.
    if (ScreenplayLayoutManager* layout = textView->layoutManager())
        connect(layout, &QAbstractTextDocumentLayout::pageCountChanged, this,
                &NativeScreenplayEditorCoordinator::followLayout, Qt::QueuedConnection);
}

EditedRange NativeScreenplayEditorCoordinator::unionRange(const std::optional<EditedRange>& edited, EditedRange range,
                                                          qsizetype delta)
{
    if (!edited)
        return range;
    EditedRange e = *edited;
    const qsizetype end = range.location + range.length;
    const qsizetype preEnd = end - delta;
    if (e.location >= preEnd)
        e.location += delta;
    else if (range.location < e.location + e.length)
        e.length = std::max<qsizetype>(0, e.length + delta);
    const qsizetype start = std::max<qsizetype>(0, std::min(range.location, e.location));
    const qsizetype stop = std::max(end, e.location + e.length);
    return {start, std::max<qsizetype>(0, stop - start)};
}

void NativeScreenplayEditorCoordinator::screenplayTextViewWillChangeText(ScreenplayTextView&)
{
    if (!m_writerEditing) {
        m_writerEditing = true;
        m_editedRange.reset();
    }
}

void NativeScreenplayEditorCoordinator::textContentsChange(int position, int charsRemoved, int charsAdded)
{
    if (m_applyingModel || position < 0)
        return;
    // A change no gate announced (a drag, an input method) is the writer's all the same.
    screenplayTextViewWillChangeText(*m_textView);
    m_editedRange = unionRange(m_editedRange, {position, charsAdded}, qsizetype(charsAdded) - charsRemoved);
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeText(ScreenplayTextView&)
{
    if (!m_applyingModel)
        m_session.caretDidAct();
    // A stall while the change is taken in is blamed on editing.
    if (MainOperationWatch* watch = m_document.operationWatch())
        watch->during(QLatin1StringView("editing"), [this] { takeInTextChange(); });
    else
        takeInTextChange();
}

void NativeScreenplayEditorCoordinator::takeInTextChange()
{
    if (!m_document.canEdit() || m_applyingModel || !m_textView)
        return;
    ScreenplayTextView& view = *m_textView;
    ScreenplayLayoutManager* layout = view.layoutManager();
    view.clearPageBreakOffsetCache();

    const ScreenplayElementList& model = m_document.elements();
    std::optional<ScreenplayElementList> reuse;
    if (m_lastRead && m_appliedElements && sameLines(*m_lastRead, *m_appliedElements) && sameLines(*m_lastRead, model))
        reuse = m_lastRead;
    // The document's list is the last tidied one (ids unique) whenever it is the list last read.
    const bool tidiedModel = m_lastRead && model.sharesStorageWith(*m_lastRead);
    const ScreenplayTextRead read = ScreenplayTextReader::read(
        *view.document(), model, reuse, reuse ? layout->untouched() : ScreenplayLayoutManager::Untouched{}, tidiedModel,
        reuse ? m_lastReadLength : std::nullopt);
    const std::optional<NativeScreenplayBehavior::TypingHold> hold = view.typingHold();
    followShown();
    const ScreenplayElementList tidied = m_tidier.tidy(read.elements, hold);
    m_heldElementID = hold ? std::optional<qint64>(hold->elementID) : std::nullopt;
    view.setDocumentElements(tidied);

    const std::optional<EditedRange> range = std::exchange(m_editedRange, std::nullopt);
    m_writerEditing = false;
    m_caretAfterTyping = view.selectedRange().location;
    // Typing goes on as one undo step until the caret moves elsewhere or an edit of another kind comes.
    const bool typing = view.isTyping();
    const UndoJoin join = !typing ? UndoJoin::Alone : m_typingRun ? UndoJoin::ContinuesTyping : UndoJoin::StartsTyping;
    m_typingRun = typing;
    // Notes follow the change only when one was recorded at the change gate.
    ScreenplayScriptNoteLayer& notes = view.scriptNoteLayer();
    std::optional<QList<ScreenplayScriptNote>> followed;
    if (notes.pendingScriptNoteRanges())
        followed = notes.reanchoredScriptNotes(tidied);
    if (followed)
        m_document.replaceElementsAndScriptNotes(tidied, range, *followed);
    else
        m_document.replaceTypedElements(tidied, range, join);
    if (m_presence)
        m_presence->typed();
    if (m_authorColors)
        m_authorColors->changed();
    if (followed && *followed != notes.scriptNotes()) {
        m_appliedNotesSignature.clear();
        applyNotes(*followed);
    }

    if (m_tidier.lastRewrote()) {
        // The text still shows what was read; the patch shows the tidied list.
        m_appliedElements = read.reusable ? std::optional(read.elements) : std::nullopt;
        apply(tidied, true);
    } else {
        m_appliedElements = tidied;
    }
    m_lastRead = read.reusable ? std::optional(tidied) : std::nullopt;
    // The tidied list stands for the text read when the tidier changed nothing the text must show (a
    // shared script's tidier hands back a list of its own even then): its length is the read's.
    m_lastReadLength = m_lastRead && (tidied.sharesStorageWith(read.elements) || !m_tidier.lastRewrote())
        ? std::optional(read.length)
        : std::nullopt;
    layout->setUntouched(ScreenplayLayoutManager::Untouched::reset());
    refresh();
}

void NativeScreenplayEditorCoordinator::followShown()
{
    // A shared script's window shows what the shared document holds: the tidier changes only what the
    // writer changes, measured from the lines shown now (another writer's lines among them).
    const bool shared = m_document.hasSharedEditor();
    m_tidier.setOnlyChanges(shared);
    if (shared && !m_tidier.holds(m_document.elements()))
        m_tidier.adopt(m_document.elements());
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeScriptNotes(ScreenplayTextView& view)
{
    if (!m_document.canEdit())
        return;
    const QList<ScreenplayScriptNote> notes = view.scriptNoteLayer().scriptNotes();
    m_document.replaceScriptNotes(notes);
    m_appliedNotesSignature.clear();
    applyNotes(notes);
}

QString NativeScreenplayEditorCoordinator::notesSignature(const QList<ScreenplayScriptNote>& notes)
{
    QString signature;
    const QChar bar = u'|';
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const ScreenplayScriptNote& note = notes[i];
        if (i > 0)
            signature += QChar(0x1E);
        signature += note.id() + bar + QString::number(note.elementId()) + bar + QString::number(note.offset()) + bar
            + QString::number(note.length()) + bar + note.title() + bar + note.body() + bar + note.color() + bar
            + note.type();
    }
    return signature;
}

void NativeScreenplayEditorCoordinator::applyNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (!m_textView)
        return;
    QString signature = notesSignature(notes);
    if (signature == m_appliedNotesSignature)
        return;
    m_textView->scriptNoteLayer().setScriptNotes(notes);
    m_appliedNotesSignature = std::move(signature);
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeElements(ScreenplayTextView&)
{
    refresh();
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeWidth(ScreenplayTextView&)
{
    // Paragraph styles do not depend on the view's width here (the text column is fixed), so they stay.
    refresh();
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeSelection(ScreenplayTextView& view)
{
    // Others see the caret move also while a model is being applied.
    if (m_presence)
        m_presence->send();
    if (m_applyingModel)
        return;
    const ScreenplayTextRange selection = view.selectedRange();
    if (selection.length > 0 || selection.location != m_caretAfterTyping)
        m_typingRun = false;
    m_session.caretDidAct();
    m_session.selectionDidChange();
    refresh();
    // Leaving the paragraph the writer was typing in: it is tidied in full now (a cue loses the space
    // typed last, a word left complete may retype the paragraph).
    if (m_heldElementID && view.currentElementID() != m_heldElementID && !view.isEditingText()) {
        const qint64 held = *m_heldElementID;
        for (const ScreenplayElement& element : view.documentElements()) {
            if (element.id() != held)
                continue;
            const bool tidyChanges =
                !NativeElementEdits::sameLine(NativeScreenplayBehavior::normalizeElement(element), element)
                || (element.type() == ElementType::Character
                    && NativeScreenplayBehavior::trimmed(element.text()) != element.text());
            if (tidyChanges)
                takeInTextChange();
            break;
        }
        m_heldElementID.reset();
    }
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidReplaceElements(ScreenplayTextView&,
                                                                             const ScreenplayElementList& elements)
{
    if (!m_document.canEdit())
        return;
    followShown();
    const ScreenplayElementList tidied = m_tidier.tidy(elements);
    m_typingRun = false;
    m_document.replaceElements(tidied, std::nullopt);
    m_appliedElements.reset();
    apply(tidied, true);
}

void NativeScreenplayEditorCoordinator::screenplayTextViewUndo(ScreenplayTextView&, bool redo)
{
    if (!m_document.canEdit())
        return;
    m_typingRun = false;
    redo ? m_document.redo() : m_document.undo();
    // The document's list is shown at once, so that the next keystroke edits what the writer sees.
    apply(m_document.elements(), true);
}

void NativeScreenplayEditorCoordinator::screenplayTextViewRequestsElementPalette(ScreenplayTextView& view)
{
    view.showElementPalette();
    Q_EMIT elementPaletteRequested();
}
