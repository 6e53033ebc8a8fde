// Copy, cut and paste that keep elements: a copy across elements is marked as such, and pasted screenplay
// text comes back as whole typed paragraphs.
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayClipboard.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewEdit.h"
#include "layout/ScreenplayParagraph.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// The plain text of a selection that spans two or more elements, or none.
std::optional<QString> textAcrossElements(const ScreenplayTextView& view)
{
    const ScreenplayTextRange selection = view.selectedRange();
    if (selection.length == 0)
        return std::nullopt;
    const auto start = view.selectionPoint(selection.location);
    const auto end = view.selectionPoint(selection.end());
    if (!start || !end || start->elementID == end->elementID)
        return std::nullopt;
    return NativeScreenplayBehavior::textForSelection(view.documentElements(), *start, *end);
}

// The text a clipboard or a drop holds: its plain text, else the text of its HTML (a page or a word
// processor may offer nothing else), else none.
std::optional<QString> textOf(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    if (data->hasText())
        return data->text();
    if (data->hasHtml())
        return QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    return std::nullopt;
}

// A shared script takes no paste longer than its limit; the refusal is told, the text left alone.
bool refusedByLimit(const ScreenplayTextView& view, const QString& text)
{
    const std::optional<qsizetype> limit = view.sharedPasteLimit();
    if (!limit || text.size() <= *limit)
        return false;
    if (view.onPasteRefused())
        view.onPasteRefused()();
    return true;
}

} // namespace

void ScreenplayTextView::copy()
{
    if (const std::optional<QString> text = textAcrossElements(*this)) {
        auto* data = new QMimeData;
        data->setText(*text);
        data->setData(QString::fromLatin1(ScreenplayClipboard::pasteboardType), text->toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    QTextEdit::copy();
}

void ScreenplayTextView::cut()
{
    if (!isEditable() || !textCursor().hasSelection())
        return;
    if (textAcrossElements(*this)) {
        copy();
        // The deletion is typed, so that it passes the change gate like a key.
        insertText(QString(), selectedRange());
        return;
    }
    if (!shouldChangeText(selectedRange(), 0))
        return;
    ScreenplayTextViewEdit edit(*this);
    QTextEdit::cut();
    edit.finish();
}

void ScreenplayTextView::paste()
{
    const std::optional<QString> text = textOf(QGuiApplication::clipboard()->mimeData());
    if (!text) {
        QTextEdit::paste();
        return;
    }
    if (!isEditable() || refusedByLimit(*this, *text))
        return;
    insertPastedText(*text);
}

bool ScreenplayTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return textOf(source).has_value();
}

void ScreenplayTextView::insertFromMimeData(const QMimeData* source)
{
    // Drops and the selection clipboard: the shared limit holds, and the text is typed (each line after
    // the first becomes an element of the caret's type).
    const std::optional<QString> text = textOf(source);
    if (!text || !isEditable() || refusedByLimit(*this, *text))
        return;
    insertText(*text);
}

void ScreenplayTextView::insertPastedText(const QString& text)
{
    // Lines with a blank line between them are screenplay text, whether the copy was the editor's own
    // (marked), replaces a whole paragraph or lands at a caret: typed, every blank line would become an
    // empty element and every line an element of the caret's type.
    const ScreenplayTextRange selection = selectedRange();
    const QList<ScreenplayElement> elements = ScreenplayClipboard::pastedElements(text, m_nextElementID);
    if (!elements.isEmpty()) {
        insertScreenplayElements(elements);
        return;
    }
    const QString plain = ScreenplayClipboard::withLineFeeds(text);
    if (!plain.isEmpty())
        insertText(plain, selection);
}

void ScreenplayTextView::insertScreenplayElements(const QList<ScreenplayElement>& elements)
{
    if (elements.isEmpty())
        return;
    const ScreenplayElement& last = elements.last();
    const bool firstBreaksPage = elements.first().pageBreakBefore().value_or(false);
    const ScreenplayTextRange selection = selectedRange();
    const ScreenplayTextRange content = currentParagraphContentRange();
    const QTextBlock caretBlock = document()->findBlock(int(content.location));

    // Inside the caret paragraph the block goes in as whole paragraphs: the paragraph is split before
    // it when text stands before the selection and after it when text stands after. An empty paragraph
    // is replaced whole; a selection across paragraphs is replaced as it is.
    ScreenplayTextRange target = selection;
    bool leadingJoin = false;
    bool trailingJoin = false;
    if (selection.location >= content.location && selection.end() <= content.end()) {
        if (NativeScreenplayBehavior::trimmed(caretBlock.text()).isEmpty()) {
            target = content;
        } else {
            leadingJoin = content.location < selection.location;
            trailingJoin = selection.end() < content.end();
        }
    }
    qsizetype length = (leadingJoin ? 1 : 0) + (trailingJoin ? 1 : 0) + elements.size() - 1;
    for (const ScreenplayElement& element : elements)
        length += element.text().size();
    if (!shouldChangeText(target, length))
        return;

    // The rest of the caret paragraph stays its element's; a forced break stays before the element's start.
    QTextBlockFormat restFormat = caretBlock.blockFormat();
    ScreenplayParagraph::setPageBreakBefore(restFormat, false);
    const QTextCharFormat restChars = caretBlock.charFormat();

    ScreenplayTextViewEdit edit(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(target.location));
    cursor.setPosition(int(std::min(target.end(), textLength())), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::elementFormats(elements[i]);
        if (i > 0 || leadingJoin) {
            cursor.insertBlock(formats.block, formats.chars);
        } else if (cursor.atBlockStart()) {
            cursor.setBlockFormat(formats.block);
            cursor.setBlockCharFormat(formats.chars);
        }
        cursor.insertText(ScreenplayEditorText::paragraphText(elements[i].text()), formats.chars);
    }
    if (trailingJoin)
        cursor.insertBlock(restFormat, restChars);
    cursor.endEditBlock();

    m_nextElementID = std::max(m_nextElementID, last.id() + 1);
    // The caret ends the last pasted element's text, and typing goes on in its type.
    setSelectedRange({target.location + length - (trailingJoin ? 1 : 0), 0});
    edit.finish();
    afterEditRefresh();
    if (firstBreaksPage)
        viewport()->update();
}
