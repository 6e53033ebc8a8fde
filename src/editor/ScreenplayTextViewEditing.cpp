// Keyboard editing: the change gate every edit passes, the two paragraph primitives (split off a new
// element, retype the caret paragraph) and the typed-text pipeline.
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewEdit.h"
#include "layout/ScreenplayParagraph.h"
#include "layout/scriptassist/ScriptAssistEngine.h"
#include "platform/TextCase.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Line breaks that start a new paragraph when typed or pasted, as line feeds.
QString withLineFeeds(QString text)
{
    // The pair has to shrink to one line feed before the loop runs. Otherwise "a\r\nb" would
    // become "a\n\nb" and gain an empty paragraph. A line separator is not touched here, so it
    // stays a break inside the element.
    text.replace(u"\r\n"_s, u"\n"_s);
    for (QChar& c : text) {
        if (c == u'\r' || c == QChar::ParagraphSeparator)
            c = u'\n';
    }
    return text;
}

// Formats both the text and the block's own character format, because an empty paragraph has no
// text to carry one. block.length() counts the paragraph separator, hence the -1: a block at 10
// holding "INT." has length 5 and is selected from 10 to 14. The cursor is left holding that
// selection, so callers pass one they don't need afterwards.
void setParagraphCharFormat(QTextCursor& cursor, const QTextBlock& block, const QTextCharFormat& format)
{
    cursor.setPosition(block.position());
    cursor.setBlockCharFormat(format);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

} // namespace

// Has to be asked before the document is touched. A true answer has already told the delegate and,
// except for undo and redo, recorded the pending note ranges, so the caller must then make exactly
// the change it announced. After false nothing may be changed.
bool ScreenplayTextView::shouldChangeText(ScreenplayTextRange range, qsizetype replacementLength, bool undoOrRedo)
{
    const qsizetype length = textLength();
    const qsizetype result = length - range.length + replacementLength;
    // Only a net loss of text counts as backwards: with 100 characters, replacing 5 by 1 gives 96
    // and is refused in forward-only mode, while replacing 5 by 5 passes. Undo and redo count as
    // backwards whatever their lengths.
    const bool backwards = undoOrRedo || std::max<qsizetype>(0, result) < length;
    if (m_forwardOnlyActive && backwards) {
        QApplication::beep();
        return false;
    }
    if (isReadOnly())
        return false;
    // The delegate hears this while the document still holds the old text.
    if (m_delegate)
        m_delegate->screenplayTextViewWillChangeText(*this);
    if (!undoOrRedo)
        m_scriptNoteLayer->recordPendingRanges(range.location, range.length, replacementLength);
    return true;
}

// Reached through ScreenplayTextViewEdit::finish(), which lowers the edit depth first so that the
// delegate takes the text in. The selection is reported after the text, when its positions refer
// to text the delegate has been told about.
void ScreenplayTextView::didChangeText()
{
    if (m_delegate)
        m_delegate->screenplayTextViewDidChangeText(*this);
    notifySelectionIfMoved();
}

// Follows edit.finish() in the edits that create, retype or join elements, so the delegate has
// heard about the new text before it hears that the elements changed.
void ScreenplayTextView::afterEditRefresh()
{
    describeCaretElement();
    if (m_delegate)
        m_delegate->screenplayTextViewDidChangeElements(*this);
}

void ScreenplayTextView::moveCaretToEndOfParagraph()
{
    setSelectedRange({currentParagraphContentRange().end(), 0});
}

// Ends the caret's element at the selection and starts one of targetType behind it, with
// initialText ahead of whatever followed the selection. Callers that want an empty new element
// move the caret to the end of the paragraph first.
void ScreenplayTextView::splitCurrentElement(ElementType targetType, const QString& initialText)
{
    const ScreenplayTextRange selection = selectedRange();
    // The extra 1 is the separator of the new paragraph.
    if (!shouldChangeText(selection, 1 + initialText.size()))
        return;
    // The id is drawn only after the gate has agreed, so a refused split uses up none.
    const ScreenplayEditorText::ParagraphFormats formats =
        ScreenplayEditorText::typingFormats(drawElementID(), targetType);

    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    // One edit block makes the removal, the new paragraph and its formatting a single undo step.
    cursor.beginEditBlock();
    cursor.setPosition(int(selection.location));
    cursor.setPosition(int(selection.end()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The new paragraph takes the rest of the old one; the text before the selection keeps its element.
    cursor.insertBlock(formats.block, formats.chars);
    cursor.insertText(initialText, formats.chars);
    QTextCursor paragraph(document());
    // The text carried over from the old paragraph still has its old character format, so the
    // whole new paragraph is formatted again.
    setParagraphCharFormat(paragraph, cursor.block(), formats.chars);
    cursor.endEditBlock();

    const bool betweenBrackets = targetType == ElementType::Parenthetical && initialText == u"()";
    // With the selection at 40 the new paragraph starts at 41; for "()" the caret goes to 42,
    // between the brackets, otherwise behind initialText. It is set before finish(), which reports
    // the selection.
    setSelectedRange({selection.location + (betweenBrackets ? 2 : 1 + initialText.size()), 0});
    edit.finish();
    afterEditRefresh();
}

// Replaces the text and type of the caret's paragraph but keeps its element id, so it remains the
// same element. Only a paragraph without an id draws a new one.
void ScreenplayTextView::replaceCurrentParagraph(const QString& text, ElementType type)
{
    const ScreenplayTextRange content = currentParagraphContentRange();
    if (!shouldChangeText(content, text.size()))
        return;
    const std::optional<qint64> current = currentElementID();
    const qint64 id = current ? *current : drawElementID();
    ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::typingFormats(id, type);

    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(content.location));
    cursor.setPosition(int(content.end()), QTextCursor::KeepAnchor);
    // A forced page break belongs to the element and stays with it.
    ScreenplayParagraph::setPageBreakBefore(formats.block, ScreenplayParagraph::pageBreakBefore(cursor.block()));
    cursor.insertText(ScreenplayEditorText::paragraphText(text), formats.chars);
    // setBlockFormat() replaces the whole block format instead of merging into it, which is why
    // the page break had to be copied into formats.block beforehand.
    cursor.setBlockFormat(formats.block);
    // Needed when text is empty: the paragraph then has no characters, and this format is what the
    // next typed ones start from.
    cursor.setBlockCharFormat(formats.chars);
    cursor.endEditBlock();

    setSelectedRange({content.location + text.size(), 0});
    edit.finish();
    afterEditRefresh();
}

// Normalizes the typed text, lets a correction widen the replaced range, then inserts everything
// as one edit. Each step changes text, so lengths and caret positions must be taken from the final
// value and not from typed.
void ScreenplayTextView::insertText(const QString& typed, std::optional<ScreenplayTextRange> replacementRange,
                                    bool shiftHeld)
{
    const QString typeName = currentElementTypeName();
    const ElementType type = elementTypeFromName(typeName);
    const std::optional<qint64> id = currentElementID();
    ScreenplayTextRange range = replacementRange.value_or(selectedRange());

    const ScreenplayTextRange content = currentParagraphContentRange();
    // The prefix is the part of the caret's paragraph before the insertion point: with content
    // from 20 to 30 and a range at 25 it is the first 5 characters. A range that starts at or
    // before the paragraph's start leaves it empty.
    const qsizetype prefixEnd = std::min(range.location, content.end());
    QString prefix;
    if (prefixEnd - content.location >= 1) {
        const QTextBlock block = document()->findBlock(int(content.location));
        prefix = ScreenplayEditorText::elementText(QStringView(block.text()).first(prefixEnd - content.location));
    }

    QString text = withLineFeeds(typed);
    text.replace(QChar(0x2026), u"..."_s);
    if (NativeScreenplayBehavior::isUpperCaseType(type))
        text = TextCase::upper(text);
    text = NativeScreenplayBehavior::normalizeSentenceTypedText(type, text, prefix, shiftHeld);
    // The finished word and the character that finished it go in as one insertion.
    if (const auto correction = autocorrection(type, range, text)) {
        // Text and range must change together, since the gate, the replacement and the caret all
        // use both. A correction of {10, 3} to "the" with a typed space puts "the " over 10 to 13
        // and the caret at 14.
        text = correction->second + text;
        range = correction->first;
    }

    // Omitted text goes on struck through; an element without an id takes the next one, not yet drawn.
    const bool omitted = textCursor().charFormat().fontStrikeOut();
    const QTextCharFormat chars = ScreenplayEditorText::charFormat(type, omitted);
    const qint64 paragraphID = id.value_or(m_nextElementID);

    // This branch leaves before the gate because insertMultilineText() asks it itself; asking
    // twice would announce one change two times.
    if (text.contains(u'\n')) {
        insertMultilineText(text, range, paragraphID, typeName);
        return;
    }
    if (!shouldChangeText(range, text.size()))
        return;
    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(range.location));
    // QTextCursor refuses a position beyond the document and stays where it was, so the end is
    // limited to the text.
    cursor.setPosition(int(std::min(range.end(), textLength())), QTextCursor::KeepAnchor);
    if (!id) {
        QTextBlockFormat identity;
        ScreenplayParagraph::setElementId(identity, paragraphID);
        ScreenplayParagraph::setElementType(identity, typeName);
        // Merging sets the identity and leaves the paragraph's other block properties alone.
        cursor.mergeBlockFormat(identity);
    }
    cursor.insertText(ScreenplayEditorText::paragraphText(text), chars);
    cursor.endEditBlock();
    setSelectedRange({range.location + text.size(), 0});
    edit.finish();

    // A known transition typed at the end of an action becomes that transition, with a scene heading
    // to follow.
    if ((type == ElementType::Action || type == ElementType::General) && currentElementID() == id) {
        // Paragraph and selection are read again because the insertion has moved both. Text typed
        // in the middle of a paragraph never triggers the conversion.
        const ScreenplayTextRange now = currentParagraphContentRange();
        const ScreenplayTextRange selection = selectedRange();
        if (selection.length == 0 && selection.location == now.end()) {
            const QString paragraph = document()->findBlock(int(now.location)).text();
            if (const std::optional<QString> transition =
                    ScriptAssistEngine::canonicalTransition(paragraph, m_scriptAssistSettings)) {
                replaceCurrentParagraph(*transition, ElementType::Transition);
                moveCaretToEndOfParagraph();
                splitCurrentElement(ElementType::Scene, QString());
            }
        }
    }
}

// Line feeds become paragraph separators one for one, so text.size() serves both the gate and the
// caret. Inserting "A\nB" at 2 in "xyz" leaves "xyA" and "Bz" with the caret at 5, before the z.
void ScreenplayTextView::insertMultilineText(const QString& text, ScreenplayTextRange range, qint64 firstID,
                                             const QString& typeName)
{
    if (!shouldChangeText(range, text.size()))
        return;
    const QStringList lines = text.split(u'\n');
    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(std::min(range.end(), textLength())), QTextCursor::KeepAnchor);
    const ScreenplayEditorText::ParagraphFormats first = ScreenplayEditorText::typingFormats(firstID, typeName);
    if (!ScreenplayParagraph::elementId(cursor.block())) {
        QTextBlockFormat identity;
        ScreenplayParagraph::setElementId(identity, firstID);
        ScreenplayParagraph::setElementType(identity, typeName);
        cursor.mergeBlockFormat(identity);
    }
    cursor.insertText(ScreenplayEditorText::paragraphText(lines.first()), first.chars);
    // Every further line is an element of the caret's type with an id of its own; what followed the
    // insertion point goes along into the last one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const ScreenplayEditorText::ParagraphFormats formats =
            ScreenplayEditorText::typingFormats(drawElementID(), typeName);
        cursor.insertBlock(formats.block, formats.chars);
        cursor.insertText(ScreenplayEditorText::paragraphText(lines[i]), formats.chars);
        // A cursor of its own, since the main one must stay behind the inserted line for the next
        // insertBlock(). The text after the insertion point moves on with each new paragraph and
        // is reformatted each time.
        QTextCursor paragraph(document());
        setParagraphCharFormat(paragraph, cursor.block(), formats.chars);
    }
    cursor.endEditBlock();
    setSelectedRange({range.location + text.size(), 0});
    edit.finish();
}
