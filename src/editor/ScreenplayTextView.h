#pragma once

#include "editor/NativeEditorViewMode.h"
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScriptAssistGlyphRender.h"
#include "layout/scriptassist/ScriptAssistEngine.h"
#include "model/ScreenplayElementList.h"
#include "model/ScreenplayElementType.h"
#include "model/ScriptAssistSettings.h"

#include <QList>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ScreenplayEditorSession;
class ScreenplaySharedUndo;
class ScreenplayLayoutManager;
class ScreenplayScriptNote;
class ScreenplayScriptNoteCommands;
class ScreenplayScriptNoteLayer;
class ScreenplayTextView;
class ScreenplayTextViewSpelling;
class SpellChecker;

// A stretch of the text in UTF-16 units.
struct ScreenplayTextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const ScreenplayTextRange&, const ScreenplayTextRange&) = default;
};

// Where the selection stands, by element: restored after the text was rewritten.
struct ScreenplaySelectionSnapshot {
    std::optional<qint64> elementID; // the caret paragraph's element
    qsizetype offset = 0;            // selection start within its paragraph
    qsizetype length = 0;
    qsizetype location = 0;         // selection start in the whole text
    std::optional<qint64> anchorID; // the element of the character before the selection
    qsizetype anchorOffset = 0;
};

// What the text view tells the editor's coordinator, and asks of it. The coordinator is the one
// implementation (NativeScreenplayEditorCoordinator).
class ScreenplayTextViewDelegate {
public:
    virtual ~ScreenplayTextViewDelegate() = default;

    // A change of the writer's is about to begin.
    virtual void screenplayTextViewWillChangeText(ScreenplayTextView& view) = 0;
    // A change of the text is complete: read it back and hand it to the document.
    virtual void screenplayTextViewDidChangeText(ScreenplayTextView& view) = 0;
    // One of the view's own commands changed elements: refresh Script Assist and the page count.
    virtual void screenplayTextViewDidChangeElements(ScreenplayTextView& view) = 0;
    virtual void screenplayTextViewDidChangeWidth(ScreenplayTextView& view) = 0;
    virtual void screenplayTextViewDidChangeSelection(ScreenplayTextView& view) = 0;
    // The dual-dialogue command replaced the element list.
    virtual void screenplayTextViewDidReplaceElements(ScreenplayTextView& view,
                                                      const ScreenplayElementList& elements) = 0;
    virtual void screenplayTextViewUndo(ScreenplayTextView& view, bool redo) = 0;
    // Return in an empty paragraph offers the element palette instead of a new paragraph.
    virtual void screenplayTextViewRequestsElementPalette(ScreenplayTextView& view) = 0;
    // A note command changed the view's script notes: store them in the document.
    virtual void screenplayTextViewDidChangeScriptNotes(ScreenplayTextView&) {}
    // An input method's composition began or ended (hasMarkedText changed).
    virtual void screenplayTextViewDidChangeMarkedText(ScreenplayTextView&) {}
};

// The writing surface: a text edit whose paragraphs are the script's elements (ScreenplayEditorText),
// laid out by the screenplay page layout and drawn as pages, continuous text or the speed view, at the
// zoom of its canvas. Typing, Return, Tab and Backspace follow the screenplay rules
// (NativeScreenplayBehavior) so that each keystroke leaves correctly typed elements; every edit passes
// one change gate (forward-only writing refuses what shortens the text) and ends by telling the
// delegate, which reads the text back into elements.
//
// Geometry is kept in page points; the widget's pixel size is that times the scale (the zoom), and
// events and painting are converted at the edge. The text view never scrolls itself: it is as tall as
// its pages, and the scroll view around the canvas scrolls it.
class ScreenplayTextView : public QTextEdit {
    Q_OBJECT

public:
    // A view that checks nothing.
    explicit ScreenplayTextView(QWidget* parent = nullptr);
    // A view that checks its spelling with `checker` (none: nothing).
    explicit ScreenplayTextView(std::shared_ptr<SpellChecker> checker, QWidget* parent = nullptr);
    ~ScreenplayTextView() override;

    ScreenplayLayoutManager* layoutManager() const { return m_layout; }

    // --- State the editor sets ---
    ScreenplayTextViewDelegate* editorDelegate() const { return m_delegate; }
    void setEditorDelegate(ScreenplayTextViewDelegate* delegate) { m_delegate = delegate; }
    ScreenplayEditorSession* session() const;
    void setSession(ScreenplayEditorSession* session);
    qint64 nextElementID() const { return m_nextElementID; }
    void setNextElementID(qint64 id) { m_nextElementID = id; }
    // Takes the current id and moves on: the id of a new element.
    qint64 drawElementID() { return m_nextElementID++; }
    const ScreenplayElementList& documentElements() const { return m_documentElements; }
    void setDocumentElements(const ScreenplayElementList& elements) { m_documentElements = elements; }
    const ScriptAssistSettings& scriptAssistSettings() const { return m_scriptAssistSettings; }
    void setScriptAssistSettings(const ScriptAssistSettings& settings) { m_scriptAssistSettings = settings; }
    bool scriptAssistEnabled() const { return m_scriptAssistEnabled; }
    void setScriptAssistEnabled(bool enabled) { m_scriptAssistEnabled = enabled; }
    bool showsScriptNotes() const { return m_showsScriptNotes; }
    void setShowsScriptNotes(bool shows);
    bool allowsScriptNotes() const { return m_allowsScriptNotes; }
    void setAllowsScriptNotes(bool allows) { m_allowsScriptNotes = allows; }
    // The script notes the view shows, their markers and commands.
    ScreenplayScriptNoteLayer& scriptNoteLayer() const { return *m_scriptNoteLayer; }
    ScreenplayScriptNoteCommands& scriptNoteCommands() const { return *m_scriptNoteCommands; }
    // Invokable: the Insert menu's "ScriptNote" reaches the focused editor by name.
    Q_INVOKABLE void insertScreenplayScriptNote();
    bool forwardOnlyActive() const { return m_forwardOnlyActive; }
    void setForwardOnlyActive(bool active) { m_forwardOnlyActive = active; }
    // Whether the view edits at all (the document's access decides).
    void setEditable(bool editable);
    bool isEditable() const { return !isReadOnly(); }

    // --- Caret queries ---
    ElementType currentElementType() const;
    // The caret paragraph's type as its element stores it: a known type, or Other with its own text.
    ElementTypeWord currentElementTypeWord() const;
    // The same as the text it is stored as.
    QString currentElementTypeName() const;
    std::optional<qint64> currentElementID() const;
    // The caret paragraph without its paragraph end.
    ScreenplayTextRange currentParagraphContentRange() const;
    // Where the writer types: the caret's line and its place in the line's text, when nothing is selected.
    // The tidying of that line keeps the white space just typed before the caret.
    std::optional<NativeScreenplayBehavior::TypingHold> typingHold() const;
    ScreenplayTextRange selectedRange() const;
    // With `caretAtStart` the caret stands at the range's start and the anchor at its end.
    void setSelectedRange(ScreenplayTextRange range, bool caretAtStart = false);
    // A text position as an element id and an offset into that element's text.
    std::optional<NativeScreenplayBehavior::SelectionPoint> selectionPoint(qsizetype position) const;
    // The element's paragraph including its paragraph end; the first paragraph of the id.
    std::optional<ScreenplayTextRange> rangeForElement(qint64 id) const;
    // Puts the caret at the start of the element's first paragraph and asks for it to be scrolled into
    // view; with `focusingEditor` the view also takes the keyboard focus. Nothing for an id no paragraph
    // carries, or in an empty text.
    void goToElement(qint64 id, bool focusingEditor);
    // The read-aloud highlight: moves it to the element (its first paragraph), or removes it for none. It
    // is an extra selection of the view, never part of the text, and scrolls the element to the middle
    // only when it leaves the visible area less 60 points at the top and the bottom.
    void markSpokenElement(std::optional<qint64> id);
    std::optional<ScreenplayTextRange> spokenRange() const { return m_spokenRange; }
    // Warm amber: alpha 0.26 on a dark appearance, 0.32 on a light one.
    static QColor spokenColor(const QPalette& palette);
    // The length of the text, without the paragraph end the document always closes with.
    qsizetype textLength() const;
    ScreenplaySelectionSnapshot selectionSnapshot() const;
    void restoreSelection(const ScreenplaySelectionSnapshot& snapshot);

    // --- Editing ---
    // The change gate every edit passes; false refuses the change (with a beep in forward-only writing).
    bool shouldChangeText(ScreenplayTextRange range, qsizetype replacementLength, bool undoOrRedo = false);
    void splitCurrentElement(ElementType targetType, const QString& initialText);
    void replaceCurrentParagraph(const QString& text, ElementType type);
    // The typed-text pipeline: case and capitals by the element's rules, a pasted line feed starts a new
    // element, and a known transition typed at the end of an action becomes one.
    void insertText(const QString& text, std::optional<ScreenplayTextRange> replacementRange = {},
                    bool shiftHeld = false);
    void insertNewline(bool shiftHeld = false);
    void insertTab();
    void insertBacktab();
    void deleteBackward();
    // Return corrects the word it finishes, as a typed space would.
    void autocorrectWordBeforeCaret();
    // Retypes the caret paragraph; an Other is stored with its own text.
    void setCurrentElementType(const ElementTypeWord& type);
    // The make-actions: menus reach them by name along the focus chain.
    Q_INVOKABLE void makeSceneHeading() { setCurrentElementType(ElementType::Scene); }
    Q_INVOKABLE void makeAction() { setCurrentElementType(ElementType::Action); }
    Q_INVOKABLE void makeCharacter() { setCurrentElementType(ElementType::Character); }
    Q_INVOKABLE void makeParenthetical() { setCurrentElementType(ElementType::Parenthetical); }
    Q_INVOKABLE void makeDialogue() { setCurrentElementType(ElementType::Dialogue); }
    Q_INVOKABLE void makeTransition() { setCurrentElementType(ElementType::Transition); }
    Q_INVOKABLE void makeShot() { setCurrentElementType(ElementType::Shot); }
    Q_INVOKABLE void toggleDualDialogue();
    Q_INVOKABLE void insertScreenplayPageBreak();
    // Opens the element palette under the caret, or closes it when it is open (Return in an empty
    // paragraph); a kind chosen in it retypes the caret's paragraph.
    void showElementPalette();
    QWidget* elementPalettePopover() const { return m_elementPalettePopover; }
    // Puts the open element palette under the caret's line, or above it where the screen ends first: at its
    // opening, and again when the view scrolls under it.
    void placeElementPalette();
    // Continuous spell checking, on from the start.
    ScreenplayTextViewSpelling* spelling() const { return m_spelling; }
    // Undo and Redo go to the attached shared history; otherwise to the document through the delegate.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Without a shared history the view declines "undo" and "redo", so that menus use the document's.
    Q_INVOKABLE bool respondsToAction(const QString& action) const;
    // Whether a menu command sending `action` to the view is enabled.
    Q_INVOKABLE bool validateMenuItem(const QString& action) const;
    ScreenplaySharedUndo* sharedUndo() const;
    void setSharedUndo(ScreenplaySharedUndo* history);

    // --- Clipboard (ScreenplayTextViewClipboard.cpp) ---
    // Largest paste in UTF-16 units while a shared script is attached; a longer one is refused.
    std::optional<qsizetype> sharedPasteLimit() const { return m_sharedPasteLimit; }
    void setSharedPasteLimit(std::optional<qsizetype> limit) { m_sharedPasteLimit = limit; }
    const std::function<void()>& onPasteRefused() const { return m_onPasteRefused; }
    // An input method is composing: its text is shown but not yet part of the text.
    bool hasMarkedText() const { return m_hasMarkedText; }
    void setOnPasteRefused(std::function<void()> callback) { m_onPasteRefused = std::move(callback); }
    // Pasted plain text: screenplay text (lines with a blank line between them that read as two elements
    // or more) comes in as whole elements wherever the caret is; anything else is typed.
    void insertPastedText(const QString& text);
    void insertScreenplayElements(const QList<ScreenplayElement>& elements);
    // Inside an edit of the view's own: the delegate hears of it when the edit ends, not before.
    bool isEditingText() const { return m_editDepth > 0; }
    // Whether the change under way is the writer's typing: text typed at the keyboard or through an input
    // method, or deleted with the deleting keys. A run of typing is one undo step.
    bool isTyping() const { return m_typing; }

    // --- Script Assist ---
    // Offers the completion for the caret's paragraph, repainting only the ghost text's own area; called
    // after every edit, caret move, width change and settings change.
    void refreshScriptAssist();
    const std::optional<ScriptAssistCompletion>& assistCompletion() const { return m_assistCompletion; }
    // Escape: the completion shown goes, and stays away until the paragraph's text or the caret moves on,
    // so that Tab and Return do what they do without one. False when none is shown.
    bool dismissScriptAssist();
    // The area last repainted for the ghost text, in points; null when none shows.
    QRectF assistSuggestionRect() const { return m_assistSuggestionRect; }
    std::optional<ScriptAssistGlyphRender> scriptAssistGlyphRender() const;
    QTextCharFormat scriptAssistDrawingAttributes() const;

    // --- Geometry, in page points ---
    NativeEditorViewMode viewMode() const { return m_viewMode; }
    void setViewMode(NativeEditorViewMode mode);
    int pageCount() const { return m_pageCount; }
    QSizeF logicalSize() const { return m_logicalSize; }
    // Sets the view's size in points; a width change of more than a point tells the delegate.
    void setLogicalSize(const QSizeF& size);
    QSizeF maximumLogicalSize() const { return m_maximumLogicalSize; }
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    QPointF textContainerInset() const { return m_inset; }
    void setTextContainerInset(const QPointF& inset);
    // The text column's origin in the view: the inset.
    QPointF textContainerOrigin() const { return m_inset; }
    // The page count and the view's size: with `ensuringLayout` the pages the laid-out text fills;
    // without it never fewer than before or than `minimumPageCount` (the estimate), until it is laid out.
    void updatePageGeometry(int minimumPageCount, bool ensuringLayout);
    QList<qreal> continuousPageBreakOffsets() const;
    void clearPageBreakOffsetCache() { m_cachedBreakOffsets.reset(); }
    bool hasCachedPageBreakOffsets() const { return m_cachedBreakOffsets.has_value(); }
    // The page that fills most of the viewport between two tops in view coordinates (points).
    std::optional<int> pageInView(qreal visibleTop, qreal visibleBottom) const;
    int currentPage() const;
    // The caret's rectangle in view coordinates (points).
    QRectF selectedRangeRect() const;
    // The rectangle of a caret at `position`, in view coordinates (points).
    QRectF caretRect(qsizetype position) const;
    // A point of the view (points) as a text position, or none outside the text.
    int positionAt(const QPointF& point) const;

    // Paints the view at scale 1 in points: pages, text, selection and caret (for pictures and tests).
    void paintContents(QPainter& painter, const QRectF& dirty) const;

public Q_SLOTS:
    // A selection across elements is copied as their texts separated by blank lines, marked as elements.
    void copy();
    void cut();
    void paste();

Q_SIGNALS:
    void logicalSizeChanged();
    // The caret should be brought into view even where it did not move.
    void caretRevealRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void resizeEvent(QResizeEvent* event) override;
    // Keeps the read-aloud highlight in the appearance's colour.
    void changeEvent(QEvent* event) override;

private:
    // Draws again the part of the window that shows a stretch the layout changed.
    void layoutChangedArea(const QRectF& area);
    friend class ScreenplayTextViewEdit;

    void applySpokenHighlight();
    // An edit of the spoken text takes its highlight away; an edit before it moves the highlight along.
    void followEditForSpoken(qsizetype position, qsizetype removed, qsizetype added);
    std::optional<ScreenplayTextRange> m_spokenRange;
    QString m_spokenText; // the lit words, as they were when lit

    // Names the caret paragraph's element type in the view's accessible description.
    void describeCaretElement();
    std::optional<ScriptAssistCompletion> scriptAssistCompletionAtCaret() const;
    bool intelligenceEnabled() const;
    void clearScriptAssist();
    void invalidateScriptAssistSuggestion();
    // Where the ghost text starts: its x and baseline.
    std::optional<std::pair<qreal, qreal>> scriptAssistDrawingAnchor() const;
    void paintScriptAssistSuggestion(QPainter& painter) const;
    // Takes the offered completion; false when none is offered.
    bool acceptScriptAssistCompletion();
    // Every further line takes `typeName`, the caret paragraph's stored type.
    void insertMultilineText(const QString& text, ScreenplayTextRange range, qint64 firstID, const QString& typeName);
    void didChangeText();
    // The word that typing `typed` over `range` finishes, and its correction.
    std::optional<std::pair<ScreenplayTextRange, QString>> autocorrection(ElementType type, ScreenplayTextRange range,
                                                                          const QString& typed) const;
    void afterEditRefresh();
    void moveCaretToEndOfParagraph();
    void moveCaretPastClosingParentheticalIfNeeded();
    void restoreSelection(qsizetype offset, qsizetype length, ScreenplayTextRange range);
    void deleteSelectionOrForward(QKeyEvent* event);
    std::unique_ptr<QMouseEvent> contentEvent(QMouseEvent* event) const;
    QPointF toContent(const QPointF& widgetPoint) const;
    void applyPixelGeometry();
    void restartCaretBlink();
    // Page Up and Page Down: the caret a screen of the enclosing scroll area up or down, the script
    // scrolled with it; false when the view stands in none.
    bool moveCaretByScreen(bool down, bool selecting);
    // The caret's strip in the viewport's pixels: all a blink repaints.
    QRect caretStrip() const;
    void blinkCaret();
    void notePaintedCaret(const QPaintEvent& event);
    void documentContentsChanged();
    void selectionMoved();
    // Tells the delegate of a selection that moved since it last heard.
    void notifySelectionIfMoved();
    void markedTextChanged(bool composing);

    ScreenplayLayoutManager* m_layout = nullptr;
    std::unique_ptr<ScreenplayScriptNoteLayer> m_scriptNoteLayer;
    ScreenplayScriptNoteCommands* m_scriptNoteCommands = nullptr;
    bool m_pointingAtNote = false;
    ScreenplayTextViewDelegate* m_delegate = nullptr;
    QPointer<ScreenplayEditorSession> m_session;
    qint64 m_nextElementID = 1;
    ScreenplayElementList m_documentElements;
    ScriptAssistSettings m_scriptAssistSettings;
    bool m_scriptAssistEnabled = true;
    std::optional<ScriptAssistCompletion> m_assistCompletion;
    QRectF m_assistSuggestionRect;
    // Where Escape put the completion away: the caret and its paragraph's text then.
    struct DismissedAssist {
        qsizetype caret = -1;
        QString text;
    };
    std::optional<DismissedAssist> m_assistDismissed;
    bool m_showsScriptNotes = true;
    bool m_allowsScriptNotes = true;
    bool m_forwardOnlyActive = false;
    int m_editDepth = 0;
    quint64 m_changeCount = 0; // edits of the text so far, any source
    std::pair<int, int> m_lastSelection{-1, -1};
    QPointer<ScreenplaySharedUndo> m_sharedUndo;
    std::optional<qsizetype> m_sharedPasteLimit;
    std::function<void()> m_onPasteRefused;
    bool m_hasMarkedText = false;
    bool m_typing = false;

    NativeEditorViewMode m_viewMode = NativeEditorViewMode::Page;
    int m_pageCount = 1;
    QSizeF m_logicalSize{612, 792};
    QSizeF m_maximumLogicalSize{612, 792};
    qreal m_previousWidth = 0;
    qreal m_scale = 1;
    QPointF m_inset{108, 72};
    mutable std::optional<QList<qreal>> m_cachedBreakOffsets;

    QPointer<QWidget> m_elementPalettePopover;
    ScreenplayTextViewSpelling* m_spelling = nullptr;
    QTimer* m_caretBlink = new QTimer(this);
    bool m_caretShown = true;
    QRect m_paintedCaret;          // where the caret was last drawn, in the viewport's pixels
    bool m_selectionShown = false; // whether the writer's selection was last asked to be drawn
};
