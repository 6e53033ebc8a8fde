// Commands on the caret element as a whole: retyping it, forcing a page break before it and pairing
// two dialogue blocks side by side; and where Undo and Redo go, with the view's part in menu validation.
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplaySharedUndo.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewEdit.h"
#include "layout/ScreenplayParagraph.h"

#include <QApplication>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// Changes leave here by two routes. Retyping and page breaks edit the text document in place
// through a QTextCursor while a ScreenplayTextViewEdit stands open, and finish() closes the edit.
// Pairing dialogue makes no text edit itself: it changes a copy of m_documentElements, stores it
// and hands it to the delegate. Undo and redo go to m_sharedUndo when one is set and to the
// delegate otherwise, and the menu checks read that same pointer.
void ScreenplayTextView::setCurrentElementType(const ElementTypeWord& typeWord)
{
    if (isReadOnly())
        return;
    const QTextBlock block = document()->findBlock(int(std::min(selectedRange().location, textLength())));
    if (!block.isValid())
        return;
    const std::optional<qint64> current = currentElementID();
    const qint64 id = current ? *current : drawElementID();
    const ElementType type = typeWord.value();
    ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::typingFormats(id, typeWord.text());
    // The element keeps a forced page break and its omitted mark; only its type changes.
    ScreenplayParagraph::setPageBreakBefore(formats.block, ScreenplayParagraph::pageBreakBefore(block));
    // The omitted mark is read back from the strike-out at the caret, so this has to come before
    // the edit below overwrites the character formats.
    const bool omitted = textCursor().charFormat().fontStrikeOut();
    formats.chars = ScreenplayEditorText::charFormat(type, omitted);
    const bool emptyParenthetical =
        type == ElementType::Parenthetical && NativeScreenplayBehavior::trimmed(block.text()).isEmpty();

    {
        // The inner braces end this edit's lifetime before the brackets are inserted further down,
        // so the retyping is complete by then.
        ScreenplayTextViewEdit edit(*this);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.setPosition(block.position());
        cursor.setBlockFormat(formats.block);
        cursor.setBlockCharFormat(formats.chars);
        // A block's length counts its paragraph separator, hence the minus one: "JOHN" at position
        // 40 has length 5, and the selection ends at 44. The existing characters need this
        // selection because the block's character format does not restyle them.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats.chars);
        cursor.endEditBlock();
        if (!emptyParenthetical) {
            edit.finish();
            afterEditRefresh();
            return;
        }
        edit.finish();
    }
    // An empty paragraph made a parenthetical reads "()" with the caret between the brackets.
    const ScreenplayTextRange content = currentParagraphContentRange();
    // With the content selected, blanks in the paragraph are replaced too: two spaces at 40 become
    // "()" and the caret lands at 41.
    setSelectedRange(content);
    insertText(u"()"_s);
    setSelectedRange({content.location + 1, 0});
    afterEditRefresh();
}

// Toggles the break before the caret's paragraph. The new format carries just that setting and is
// merged, so the paragraph's other block properties stay.
void ScreenplayTextView::insertScreenplayPageBreak()
{
    if (isReadOnly())
        return;
    const QTextBlock block = document()->findBlock(int(std::min(selectedRange().location, textLength())));
    if (!block.isValid())
        return;
    ScreenplayTextViewEdit edit(*this);
    QTextBlockFormat format;
    ScreenplayParagraph::setPageBreakBefore(format, !ScreenplayParagraph::pageBreakBefore(block));
    QTextCursor cursor(block);
    cursor.mergeBlockFormat(format);
    // In an empty text the only paragraph's format is what typing starts with: no element changed yet.
    if (textLength() > 0)
        edit.finish();
}

// Clears the pair's sides only if all its elements already have the right one. With 4 and 5 on the
// left, 6 on the right and 7 unset, the first call sets all four and the next clears them.
void ScreenplayTextView::toggleDualDialogue()
{
    const std::optional<qint64> id = currentElementID();
    const std::optional<NativeScreenplayBehavior::DualDialoguePair> pair =
        id ? NativeScreenplayBehavior::dualDialoguePair(m_documentElements, *id) : std::nullopt;
    if (!pair) {
        QApplication::beep();
        return;
    }
    const QSet<qint64> left(pair->leftIDs.cbegin(), pair->leftIDs.cend());
    const QSet<qint64> right(pair->rightIDs.cbegin(), pair->rightIDs.cend());
    bool alreadyDual = true;
    for (const ScreenplayElement& element : std::as_const(m_documentElements)) {
        if (left.contains(element.id()))
            alreadyDual = alreadyDual && element.dualDialogue() == DualDialogueSide::Left;
        else if (right.contains(element.id()))
            alreadyDual = alreadyDual && element.dualDialogue() == DualDialogueSide::Right;
    }
    // Declared as optionals so that the conditionals below have one type for a side and for
    // nullopt.
    const std::optional<DualDialogueSideWord> leftSide = DualDialogueSide::Left;
    const std::optional<DualDialogueSideWord> rightSide = DualDialogueSide::Right;
    QList<ScreenplayElement> elements = m_documentElements;
    for (ScreenplayElement& element : elements) {
        if (left.contains(element.id()))
            element.setDualDialogue(alreadyDual ? std::nullopt : leftSide);
        else if (right.contains(element.id()))
            element.setDualDialogue(alreadyDual ? std::nullopt : rightSide);
    }
    // Stored before the delegate is called, so a delegate that reads the view's elements back gets
    // the new ones.
    m_documentElements = elements;
    if (m_delegate)
        m_delegate->screenplayTextViewDidReplaceElements(*this, elements);
}

ScreenplaySharedUndo* ScreenplayTextView::sharedUndo() const
{
    return m_sharedUndo;
}

// Passing null sends undo and redo back to the delegate.
void ScreenplayTextView::setSharedUndo(ScreenplaySharedUndo* history)
{
    m_sharedUndo = history;
}

void ScreenplayTextView::undo()
{
    if (m_sharedUndo) {
        // The shared history applies the step on a later turn; the command does not wait for it.
        if (isEditable())
            QMetaObject::invokeMethod(m_sharedUndo, &ScreenplaySharedUndo::undo, Qt::QueuedConnection);
        return;
    }
    // The change gate is asked about an empty range with no new text; if it refuses, the delegate
    // is not called.
    if (!isEditable() || !shouldChangeText({0, 0}, 0, true))
        return;
    if (m_delegate)
        m_delegate->screenplayTextViewUndo(*this, false);
}

void ScreenplayTextView::redo()
{
    if (m_sharedUndo) {
        if (isEditable())
            QMetaObject::invokeMethod(m_sharedUndo, &ScreenplaySharedUndo::redo, Qt::QueuedConnection);
        return;
    }
    if (!isEditable() || !shouldChangeText({0, 0}, 0, true))
        return;
    // The flag tells the delegate the direction: true for redo, false for undo.
    if (m_delegate)
        m_delegate->screenplayTextViewUndo(*this, true);
}

bool ScreenplayTextView::respondsToAction(const QString& action) const
{
    // Checked before the lookup, which would otherwise find the undo and redo slots inherited from
    // QTextEdit.
    if (!m_sharedUndo && (action == u"undo" || action == u"redo"))
        return false;
    // Matches methods without parameters that the meta-object knows, inherited ones included:
    // "copy" is looked up as "copy()", and -1 means there is none.
    return metaObject()->indexOfMethod((action + u"()").toLatin1().constData()) >= 0;
}

bool ScreenplayTextView::validateMenuItem(const QString& action) const
{
    if (action == u"insertScreenplayScriptNote")
        return m_allowsScriptNotes && isEditable();
    if (action == u"undo" || action == u"redo") {
        if (!m_sharedUndo)
            return false;
        const bool steps = action == u"undo" ? m_sharedUndo->hasUndoSteps() : m_sharedUndo->hasRedoSteps();
        return isEditable() && steps && !m_sharedUndo->isWorking();
    }
    if (action == u"copy")
        return textCursor().hasSelection();
    if (action == u"cut")
        return textCursor().hasSelection() && isEditable();
    // canPaste() consults canInsertFromMimeData(), which this class overrides to accept text or
    // HTML.
    if (action == u"paste")
        return isEditable() && canPaste();
    if (action == u"selectAll")
        return true;
    // The element commands change the text.
    return isEditable();
}
