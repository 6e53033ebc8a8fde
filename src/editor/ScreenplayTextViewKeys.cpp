// Return, Tab, Shift-Tab and Backspace: ending an element and starting the next type, cycling types and
// opening parentheticals, extensions and the time of a scene heading, and joining paragraphs.
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewEdit.h"
#include "layout/ScreenplayParagraph.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace NativeScreenplayBehavior;

namespace {

// Reads the whole caret paragraph, whatever part of it is selected.
QString contentText(const ScreenplayTextView& view)
{
    const QTextBlock block = view.document()->findBlock(int(view.currentParagraphContentRange().location));
    return ScreenplayEditorText::elementText(block.text());
}

} // namespace

// Covers the caret in "(beat|)". Without this step Return would split there and carry the closing
// bracket into the next element.
void ScreenplayTextView::moveCaretPastClosingParentheticalIfNeeded()
{
    const ScreenplayTextRange selection = selectedRange();
    const ScreenplayTextRange content = currentParagraphContentRange();
    if (currentElementType() == ElementType::Parenthetical && selection.length == 0 && contentText(*this).endsWith(u')')
        && selection.location == content.end() - 1)
        setSelectedRange({content.end(), 0});
}

void ScreenplayTextView::insertNewline(bool shiftHeld)
{
    // insertText() turns carriage returns and paragraph separators into new paragraphs but lets
    // the line separator through, so the element stays in one piece.
    if (shiftHeld) {
        // A line break inside the element.
        insertText(QString(QChar::LineSeparator));
        return;
    }
    // An accepted completion that moved the caret to another element has already done the work of
    // Return. One that stayed in the same element falls through, and the element is still ended
    // below.
    const std::optional<qint64> id0 = currentElementID();
    if (acceptScriptAssistCompletion() && currentElementID() != id0)
        return;
    // Runs while the caret still stands behind the last word; after the split it would be in the
    // new paragraph.
    autocorrectWordBeforeCaret();
    if (trimmed(contentText(*this)).isEmpty()) {
        if (m_delegate)
            m_delegate->screenplayTextViewRequestsElementPalette(*this);
        return;
    }
    // The caret has to be past the bracket before the split takes its position.
    moveCaretPastClosingParentheticalIfNeeded();
    splitCurrentElement(nextElementTypeAfterEnter(currentElementType()), QString());
}

// The tests run from special to general and the first that applies ends the key, so their order
// decides what Tab does. Only when none matches does the type move on in the cycle.
void ScreenplayTextView::insertTab()
{
    if (acceptScriptAssistCompletion())
        return;
    const ElementType type = currentElementType();
    const QString text = trimmed(contentText(*this));
    if (m_scriptAssistSettings.tabKeyTransitionsToCharacterExtension && type == ElementType::Character
        && !text.isEmpty() && !text.contains(u'(')) {
        // The extension belongs behind the name wherever the caret stood. A name that already has
        // an opening bracket skips this branch, so a second Tab does not add another.
        moveCaretToEndOfParagraph();
        insertText(u" ("_s);
        refreshScriptAssist();
        return;
    }
    if (shouldInsertSceneTimeSeparator(type, text, m_scriptAssistSettings.timeSeparator)) {
        moveCaretToEndOfParagraph();
        insertText(u' ' + m_scriptAssistSettings.timeSeparator + u' ');
        refreshScriptAssist();
        return;
    }
    if (shouldInsertParenthetical(type, text)) {
        moveCaretToEndOfParagraph();
        // Starting from the end of the paragraph leaves nothing to carry along, so the new element
        // holds just "()" with the caret between.
        splitCurrentElement(ElementType::Parenthetical, u"()"_s);
        return;
    }
    if (shouldReplaceWithParenthetical(type, text)) {
        setCurrentElementType(ElementType::Parenthetical);
        return;
    }
    if (shouldAdvanceToDialogue(type, text)) {
        // The empty text drops what the paragraph held, while its element id is kept.
        replaceCurrentParagraph(QString(), ElementType::Dialogue);
        return;
    }
    if (type == ElementType::Parenthetical) {
        moveCaretToEndOfParagraph();
        splitCurrentElement(ElementType::Dialogue, QString());
        return;
    }
    setCurrentElementType(tabCycleType(type, 1));
}

void ScreenplayTextView::insertBacktab()
{
    setCurrentElementType(tabCycleType(currentElementType(), -1));
}

// Inside a paragraph or with a selection this is a plain deletion. At the start of a paragraph it
// removes the separator and rebuilds the joined paragraph with the previous element's identity.
void ScreenplayTextView::deleteBackward()
{
    const ScreenplayTextRange selection = selectedRange();
    const QTextBlock block = document()->findBlock(int(selection.location));
    // The start of the document is no join, as no paragraph comes before it.
    const bool joins = selection.length == 0 && selection.location > 0 && block.position() == selection.location;
    if (!joins) {
        // A selection or the character before the caret, as any text edit deletes them.
        if (selection.length == 0 && selection.location == 0)
            return;
        // The gate needs the range that deletePreviousChar() is about to remove: the selection, or
        // the character before the caret.
        const ScreenplayTextRange removed =
            selection.length > 0 ? selection : ScreenplayTextRange{selection.location - 1, 1};
        if (!shouldChangeText(removed, 0))
            return;
        ScreenplayTextViewEdit edit(*this);
        QTextCursor cursor = textCursor();
        cursor.deletePreviousChar();
        // textCursor() hands out a copy, so the view's own caret moves only when the copy is set
        // back.
        setTextCursor(cursor);
        edit.finish();
        return;
    }

    // The caret stands at the start of a paragraph: it joins the paragraph before, whose element it
    // becomes (id, type and page break).
    const QTextBlock previous = block.previous();
    const std::optional<qint64> previousID = ScreenplayParagraph::elementId(previous);
    const std::optional<qint64> current = currentElementID();
    // The previous paragraph's id comes first, then the caret paragraph's. When neither has one,
    // the next id is used.
    const qint64 id = previousID ? *previousID : current ? *current : m_nextElementID;
    const QVariant typeValue = previous.blockFormat().property(ScreenplayParagraph::ElementTypeProperty);
    // A previous paragraph that carries no type name counts as action.
    const QString type =
        typeValue.typeId() == QMetaType::QString ? typeValue.toString() : elementTypeName(ElementType::Action);
    // Read before the deletion, while the previous paragraph still exists on its own.
    const bool pageBreak = ScreenplayParagraph::pageBreakBefore(previous);
    if (!shouldChangeText({selection.location - 1, 1}, 0))
        return;

    ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::typingFormats(id, type);
    ScreenplayParagraph::setPageBreakBefore(formats.block, pageBreak);
    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(selection.location));
    cursor.deletePreviousChar();
    // Sets the previous element's id, type and page break on the joined paragraph as a whole,
    // replacing whatever block format the join left.
    cursor.setBlockFormat(formats.block);
    cursor.setBlockCharFormat(formats.chars);
    const QTextBlock joined = cursor.block();
    cursor.setPosition(joined.position());
    cursor.setPosition(joined.position() + joined.length() - 1, QTextCursor::KeepAnchor);
    // Both halves get the previous element's character format; otherwise the text that moved up
    // would keep the look of its old type.
    cursor.setCharFormat(formats.chars);
    cursor.endEditBlock();
    // The caret stays at the seam: joining "CD" at 3 to "AB" at 0 gives "ABCD" with the caret at
    // 2.
    setSelectedRange({selection.location - 1, 0});
    edit.finish();
    afterEditRefresh();
}
