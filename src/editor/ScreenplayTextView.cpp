// The text view's construction, caret queries, selection snapshots and the conversion of events and
// painting between the widget's pixels and page points.
#include "editor/ScreenplayTextView.h"

#include "editor/AutomaticQuoteSubstitution.h"
#include "editor/NativeEditorConfiguration.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayScriptNoteCommands.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "editor/ScreenplayTextViewEdit.h"
#include "editor/ScreenplayTextViewSpelling.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayParagraph.h"
#include "textservices/SpellChecker.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

ScreenplayTextView::ScreenplayTextView(QWidget* parent)
    : ScreenplayTextView(nullptr, parent)
{}

ScreenplayTextView::ScreenplayTextView(std::shared_ptr<SpellChecker> checker, QWidget* parent)
    : QTextEdit(parent)
    , m_scriptNoteLayer(std::make_unique<ScreenplayScriptNoteLayer>(*this))
    , m_scriptNoteCommands(new ScreenplayScriptNoteCommands(*this))
{
    setFrameStyle(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Screenplay"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed column: resizing the view never lays the text out again.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(432);
    setAcceptRichText(false);
    setTabChangesFocus(false);
    // Undo belongs to the document, which takes every edit as an element list.
    setUndoRedoEnabled(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true); // the pointing hand over note markers
    setAttribute(Qt::WA_InputMethodEnabled);

    QTextDocument* text = document();
    text->setDocumentMargin(0);
    text->setDefaultFont(ScreenplayFormatting::font());
    text->setUndoRedoEnabled(false);
    m_layout = ScreenplayLayoutManager::install(text);
    m_layout->setProgressive(true); // a pasted or opened paragraph of megabytes never stalls typing
    // The layout names the stretch an edit changed in its own coordinates; the view draws it scaled and
    // inset, so it maps the stretch itself, and only that stretch of the window is drawn again.
    disconnect(m_layout, &QAbstractTextDocumentLayout::update, nullptr, nullptr);
    connect(m_layout, &QAbstractTextDocumentLayout::update, this, &ScreenplayTextView::layoutChangedArea);
    ScreenplayEditorText::fill(*text, {});

    connect(text, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        ++m_changeCount;
        followEditForSpoken(position, removed, added);
    });
    // The view never scrolls its own content: it is as tall as its pages.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0)
            verticalScrollBar()->setValue(0);
    });
    connect(text, &QTextDocument::contentsChanged, this, &ScreenplayTextView::documentContentsChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ScreenplayTextView::selectionMoved);
    connect(this, &QTextEdit::selectionChanged, this, &ScreenplayTextView::selectionMoved);

    m_caretBlink->setObjectName(QStringLiteral("caretBlink"));
    m_caretBlink->setInterval(std::max(QApplication::cursorFlashTime() / 2, 250));
    connect(m_caretBlink, &QTimer::timeout, this, &ScreenplayTextView::blinkCaret);
    applyPixelGeometry();
    m_spelling = new ScreenplayTextViewSpelling(*this, std::move(checker));
}

ScreenplayTextView::~ScreenplayTextView() = default;

ScreenplayEditorSession* ScreenplayTextView::session() const
{
    return m_session;
}

void ScreenplayTextView::setSession(ScreenplayEditorSession* session)
{
    m_session = session;
}

void ScreenplayTextView::setShowsScriptNotes(bool shows)
{
    if (m_showsScriptNotes == shows)
        return;
    m_showsScriptNotes = shows;
    if (!shows)
        m_scriptNoteCommands->closePopover();
    m_scriptNoteLayer->showsScriptNotesChanged();
}

void ScreenplayTextView::insertScreenplayScriptNote()
{
    m_scriptNoteCommands->insertScreenplayScriptNote();
}

void ScreenplayTextView::setEditable(bool editable)
{
    if (isReadOnly() == !editable)
        return;
    setReadOnly(!editable);
    // Read-only text can still be selected and copied.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// --- Caret queries ---

qsizetype ScreenplayTextView::textLength() const
{
    return document()->characterCount() - 1;
}

ScreenplayTextRange ScreenplayTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void ScreenplayTextView::setSelectedRange(ScreenplayTextRange range, bool caretAtStart)
{
    const qsizetype length = textLength();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, length);
    const bool backwards = caretAtStart && end > start;
    QTextCursor cursor(document());
    cursor.setPosition(int(backwards ? end : start));
    if (end > start)
        cursor.setPosition(int(backwards ? start : end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString ScreenplayTextView::currentElementTypeName() const
{
    const QTextBlock block = document()->findBlock(int(std::min(selectedRange().location, textLength())));
    const QVariant type = block.blockFormat().property(ScreenplayParagraph::ElementTypeProperty);
    return type.typeId() == QMetaType::QString ? type.toString() : elementTypeName(ElementType::Action);
}

ElementType ScreenplayTextView::currentElementType() const
{
    return elementTypeFromName(currentElementTypeName());
}

ElementTypeWord ScreenplayTextView::currentElementTypeWord() const
{
    return ElementTypeWord::fromText(currentElementTypeName());
}

std::optional<qint64> ScreenplayTextView::currentElementID() const
{
    const QTextBlock block = document()->findBlock(int(std::min(selectedRange().location, textLength())));
    return ScreenplayParagraph::elementId(block);
}

std::optional<NativeScreenplayBehavior::TypingHold> ScreenplayTextView::typingHold() const
{
    const ScreenplayTextRange selection = selectedRange();
    const std::optional<qint64> id = currentElementID();
    if (selection.length != 0 || !id)
        return std::nullopt;
    return NativeScreenplayBehavior::TypingHold{*id, selection.location - currentParagraphContentRange().location};
}

ScreenplayTextRange ScreenplayTextView::currentParagraphContentRange() const
{
    const QTextBlock block = document()->findBlock(int(std::min(selectedRange().location, textLength())));
    if (!block.isValid())
        return {};
    return {block.position(), block.length() - 1};
}

std::optional<ScreenplayTextRange> ScreenplayTextView::rangeForElement(qint64 id) const
{
    const QTextDocument* text = document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (ScreenplayParagraph::elementId(block) == id) {
            // The last paragraph has no paragraph end of its own.
            const bool last = !block.next().isValid();
            return ScreenplayTextRange{block.position(), block.length() - (last ? 1 : 0)};
        }
    }
    return std::nullopt;
}

std::optional<NativeScreenplayBehavior::SelectionPoint> ScreenplayTextView::selectionPoint(qsizetype position) const
{
    const qsizetype length = textLength();
    if (length == 0)
        return std::nullopt;
    const qsizetype q = std::clamp<qsizetype>(position, 0, length);
    const QTextBlock block = document()->findBlock(int(std::min(q, length - 1)));
    const std::optional<qint64> id = ScreenplayParagraph::elementId(block);
    if (!id)
        return std::nullopt;
    const std::optional<ScreenplayTextRange> range = rangeForElement(*id);
    if (!range)
        return std::nullopt;
    const QTextBlock first = document()->findBlock(int(range->location));
    const qsizetype content = first.length() - 1;
    return NativeScreenplayBehavior::SelectionPoint{*id, std::clamp<qsizetype>(q - range->location, 0, content)};
}

void ScreenplayTextView::goToElement(qint64 id, bool focusingEditor)
{
    if (textLength() == 0)
        return;
    const std::optional<ScreenplayTextRange> range = rangeForElement(id);
    if (!range)
        return;
    setSelectedRange(ScreenplayTextRange{range->location, 0});
    Q_EMIT caretRevealRequested();
    if (focusingEditor)
        setFocus(Qt::OtherFocusReason);
}

ScreenplaySelectionSnapshot ScreenplayTextView::selectionSnapshot() const
{
    ScreenplaySelectionSnapshot snapshot;
    const ScreenplayTextRange selection = selectedRange();
    const qsizetype length = textLength();
    const QTextBlock block = document()->findBlock(int(std::min(selection.location, length)));
    snapshot.offset = std::max<qsizetype>(0, selection.location - block.position());
    snapshot.length = selection.length;
    snapshot.location = selection.location;
    snapshot.elementID = ScreenplayParagraph::elementId(block);
    if (length > 0 && selection.location >= 1) {
        const QTextBlock before = document()->findBlock(int(std::min(selection.location - 1, length - 1)));
        if (const std::optional<qint64> id = ScreenplayParagraph::elementId(before)) {
            snapshot.anchorID = id;
            // The element's first line is found from the caret's, not by reading every line above it (every
            // other writer's change takes a snapshot): only lines just before that carry the same id, as both
            // halves of a line just split do until the editor renames one, are walked back over.
            QTextBlock first = before;
            for (QTextBlock previous = first.previous();
                 previous.isValid() && ScreenplayParagraph::elementId(previous) == id; previous = previous.previous())
                first = previous;
            const qsizetype content = first.length() - 1;
            snapshot.anchorOffset = std::min(std::max<qsizetype>(0, selection.location - first.position()), content);
        }
    }
    return snapshot;
}

void ScreenplayTextView::restoreSelection(const ScreenplaySelectionSnapshot& snapshot)
{
    if (snapshot.elementID) {
        if (const std::optional<ScreenplayTextRange> range = rangeForElement(*snapshot.elementID)) {
            restoreSelection(snapshot.offset, snapshot.length, *range);
            return;
        }
    }
    if (snapshot.length == 0 && snapshot.anchorID) {
        if (const std::optional<ScreenplayTextRange> range = rangeForElement(*snapshot.anchorID)) {
            restoreSelection(snapshot.anchorOffset, 0, *range);
            return;
        }
    }
    const qsizetype length = textLength();
    const qsizetype location = std::min(snapshot.location, length);
    setSelectedRange({location, std::min(std::max<qsizetype>(0, length - location), snapshot.length)});
}

void ScreenplayTextView::restoreSelection(qsizetype offset, qsizetype length, ScreenplayTextRange range)
{
    // The selection never reaches into the paragraph end.
    const qsizetype content = document()->findBlock(int(range.location)).length() - 1;
    const qsizetype o = std::min(offset, content);
    setSelectedRange({range.location + o, std::min(content - o, length)});
}

// --- Events ---

void ScreenplayTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Escape puts a Script Assist completion away; without one it is the window's.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && dismissScriptAssist())
        return;
    // Tab belongs to the script's elements, so Ctrl+Tab and Ctrl+Shift+Tab take the keyboard on to the
    // window's other controls, as in this desktop's text views (the text edit's own refuses while it edits).
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return;
    }
    // The text edit's own pages are the whole script: a page here is a screen of the window.
    const bool nextPage = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    const bool previousPage =
        event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
    if ((nextPage || previousPage)
        && moveCaretByScreen(
            nextPage, event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage)))
        return;
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool commandLike = modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commandLike) {
            insertNewline(shift);
            return;
        }
        break;
    case Qt::Key_Tab:
        if (!commandLike) {
            shift ? insertBacktab() : insertTab();
            return;
        }
        break;
    case Qt::Key_Backtab:
        if (!commandLike) {
            insertBacktab();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (!commandLike) {
            const QScopedValueRollback typing(m_typing, true);
            deleteBackward();
            return;
        }
        break;
    default:
        break;
    }
    const QScopedValueRollback typing(m_typing, true);
    // Deleting keys pass the change gate; the text edit then deletes as usual.
    if (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine)
        || event->matches(QKeySequence::DeleteCompleteLine) || (event->key() == Qt::Key_Backspace)) {
        deleteSelectionOrForward(event);
        return;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty()
        && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (printable && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertText(AutomaticQuoteSubstitution::substituted(*this, text), std::nullopt, shift);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ScreenplayTextView::deleteSelectionOrForward(QKeyEvent* event)
{
    const ScreenplayTextRange selection = selectedRange();
    const ScreenplayTextRange removed = selection.length > 0 ? selection : ScreenplayTextRange{selection.location, 1};
    if (!shouldChangeText(removed, 0))
        return;
    ScreenplayTextViewEdit edit(*this);
    QTextEdit::keyPressEvent(event);
    edit.finish();
}

void ScreenplayTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition in progress lives in the layout's preedit, not in the text; a committed string is
    // typed like any other text.
    const bool composing = !isReadOnly() && !event->preeditString().isEmpty();
    if (isReadOnly() || (event->commitString().isEmpty() && event->replacementLength() == 0)) {
        QTextEdit::inputMethodEvent(event);
        markedTextChanged(composing);
        return;
    }
    const QScopedValueRollback typing(m_typing, true);
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QTextEdit::inputMethodEvent(&preedit);
    std::optional<ScreenplayTextRange> range;
    if (event->replacementLength() > 0) {
        const qsizetype caret = textCursor().position();
        range = ScreenplayTextRange{caret + event->replacementStart(), event->replacementLength()};
    }
    insertText(event->commitString(), range);
    markedTextChanged(composing);
}

void ScreenplayTextView::markedTextChanged(bool composing)
{
    if (composing == m_hasMarkedText)
        return;
    m_hasMarkedText = composing;
    if (m_delegate)
        m_delegate->screenplayTextViewDidChangeMarkedText(*this);
}

QVariant ScreenplayTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        const QRectF caret = selectedRangeRect();
        return QRectF(caret.topLeft() * m_scale, caret.size() * m_scale).toAlignedRect();
    }
    return QTextEdit::inputMethodQuery(query);
}

QPointF ScreenplayTextView::toContent(const QPointF& widgetPoint) const
{
    return widgetPoint / m_scale - m_inset;
}

std::unique_ptr<QMouseEvent> ScreenplayTextView::contentEvent(QMouseEvent* event) const
{
    return std::make_unique<QMouseEvent>(event->type(), toContent(event->position()), event->scenePosition(),
                                         event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                                         event->pointingDevice());
}

void ScreenplayTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_scriptNoteCommands->openScriptNote(event->position() / m_scale))
        return;
    QTextEdit::mousePressEvent(contentEvent(event).get());
}

void ScreenplayTextView::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(contentEvent(event).get());
    const bool pointing = m_scriptNoteLayer->isInCursorRect(event->position() / m_scale);
    if (pointing || m_pointingAtNote)
        viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::IBeamCursor);
    m_pointingAtNote = pointing;
}

void ScreenplayTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(contentEvent(event).get());
}

void ScreenplayTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextEdit::mouseDoubleClickEvent(contentEvent(event).get());
}

void ScreenplayTextView::contextMenuEvent(QContextMenuEvent* event)
{
    m_scriptNoteCommands->prepareContextMenu(QPointF(event->pos()) / m_scale);
    // The edit commands pass the change gate like the keys do.
    QMenu menu(this);
    const bool hasSelection = textCursor().hasSelection();
    menu.addAction(tr("Cut"), this, &ScreenplayTextView::cut)->setEnabled(hasSelection && isEditable());
    menu.addAction(tr("Copy"), this, &ScreenplayTextView::copy)->setEnabled(hasSelection);
    menu.addAction(tr("Paste"), this, &ScreenplayTextView::paste)->setEnabled(isEditable() && canPaste());
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &QTextEdit::selectAll);
    m_scriptNoteCommands->addToContextMenu(menu);
    m_spelling->addSuggestions(menu, toContent(event->pos()).toPoint());
    menu.exec(event->globalPos());
}

void ScreenplayTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    restartCaretBlink();
}

void ScreenplayTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    m_caretBlink->stop();
    viewport()->update();
}

void ScreenplayTextView::restartCaretBlink()
{
    m_caretShown = true;
    if (hasFocus())
        m_caretBlink->start();
    // A caret alone is drawn again where it was and where it is; a selection, wherever it reaches.
    const bool selecting = textCursor().hasSelection();
    if (selecting || m_selectionShown) {
        viewport()->update();
    } else {
        viewport()->update(caretStrip());
        if (!m_paintedCaret.isNull())
            viewport()->update(m_paintedCaret);
    }
    m_selectionShown = selecting;
}

void ScreenplayTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The text edit's own scrolling stays at the top: the view is as tall as its pages.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void ScreenplayTextView::documentContentsChanged()
{
    // Edits of the view's own tell the delegate when they end; anything else (a drag, an input method)
    // is taken in at once.
    if (m_editDepth == 0 && m_delegate)
        m_delegate->screenplayTextViewDidChangeText(*this);
}

void ScreenplayTextView::describeCaretElement()
{
    // The one text object holds every paragraph: its description names the caret paragraph's element,
    // so that a screen reader can say whether the line is a cue, dialogue or action.
    const ElementTypeWord type = currentElementTypeWord();
    const std::optional<ScreenplayElementOption> option = NativeEditorConfiguration::elementOption(type.value());
    const QString label = option ? option->label : type.text();
    if (accessibleDescription() != label)
        setAccessibleDescription(label);
}

void ScreenplayTextView::selectionMoved()
{
    restartCaretBlink();
    describeCaretElement();
    if (m_editDepth > 0)
        return;
    notifySelectionIfMoved();
}

void ScreenplayTextView::notifySelectionIfMoved()
{
    const QTextCursor cursor = textCursor();
    const std::pair<int, int> selection{cursor.anchor(), cursor.position()};
    if (selection == m_lastSelection)
        return;
    m_lastSelection = selection;
    if (m_delegate)
        m_delegate->screenplayTextViewDidChangeSelection(*this);
}
