#include "window/titlepage/InlineTitlePageField.h"

#include "editor/AutomaticQuoteSubstitution.h"
#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/TitlePagePrintView.h"
#include "platform/TextCase.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

InlineTitlePageField::InlineTitlePageField(std::shared_ptr<SpellChecker> checker, QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    // The page shows through; the document's undo history is the script's, not the field's.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setUndoRedoEnabled(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    QColor selection = palette.color(QPalette::Highlight);
    selection.setAlphaF(0.28f);
    palette.setColor(QPalette::Highlight, selection);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    setPalette(palette);
    m_spelling = new ContinuousSpellChecking(this, std::move(checker));
    new AutomaticQuoteSubstitution(this); // the field, its parent, owns it
    connect(this, &QTextEdit::textChanged, this, &InlineTitlePageField::textWasChanged);
}

QTextCharFormat InlineTitlePageField::textFormat(const NativeTitlePageStyle& style, double scale,
                                                 const QPalette& palette)
{
    QFont font = ScreenplayFormatting::font();
    font.setPixelSize(std::max(1, int(std::lround(12 * scale))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    QTextCharFormat format;
    format.setFont(font);
    // The stored colour is for print; on screen every field reads in the label colour.
    format.setForeground(palette.color(QPalette::Text));
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strike);
    return format;
}

void InlineTitlePageField::updateField(const QString& text, const QString& placeholder,
                                       const NativeTitlePageStyle& style, bool uppercase)
{
    m_updating = true;
    // The field holds the text as typed; capitals are the font's, so what the field reports back (and the
    // script stores) is never the capitals it shows.
    const bool replaced = toPlainText() != text;
    if (replaced) {
        const int location = textCursor().selectionStart();
        setPlainText(text);
        QTextCursor cursor(document());
        cursor.setPosition(std::min(location, int(text.size())));
        setTextCursor(cursor);
    }
    m_reported = toPlainText();
    const bool restyle = replaced || !(style == m_style) || uppercase != m_uppercase || !m_styled;
    m_style = style;
    m_uppercase = uppercase;
    const QString shownPlaceholder = uppercase ? TextCase::upper(placeholder) : placeholder;
    if (shownPlaceholder != m_placeholder) {
        m_placeholder = shownPlaceholder;
        viewport()->update();
    }
    if (restyle)
        applyStyle();
    m_updating = false;
}

void InlineTitlePageField::setScale(double scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    m_updating = true;
    applyStyle();
    m_updating = false;
}

void InlineTitlePageField::applyStyle()
{
    // A style always covers the whole field, and typing continues in it.
    QTextCharFormat format = textFormat(m_style, m_scale, palette());
    format.setFontCapitalization(m_uppercase ? QFont::AllUppercase : QFont::MixedCase);
    QTextBlockFormat block;
    block.setAlignment(TitlePagePrintView::fieldAlignment(m_style.align));
    block.setLineHeight(18 * m_scale, QTextBlockFormat::FixedHeight);
    QTextCursor whole(document());
    whole.select(QTextCursor::Document);
    whole.mergeBlockFormat(block);
    if (!document()->isEmpty())
        whole.setCharFormat(format);
    setCurrentCharFormat(format);
    QTextCursor cursor = textCursor();
    cursor.mergeBlockFormat(block);
    document()->setDefaultFont(format.font());
    m_styled = true;
    viewport()->update();
}

void InlineTitlePageField::textWasChanged()
{
    if (m_updating || m_spelling->highlighter().isApplying())
        return;
    const QString text = toPlainText();
    if (text == m_reported)
        return;
    m_reported = text;
    // The first change of a field that took no focus event (a programmatic edit) still makes it active.
    if (!hasFocus() && onFocus)
        onFocus();
    if (onChange)
        onChange(text);
}

void InlineTitlePageField::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    // A click into a field makes it the one the styling buttons act on, before anything is typed.
    if (onFocus)
        onFocus();
}

bool InlineTitlePageField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Undo || key == QKeySequence::Redo) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void InlineTitlePageField::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Undo) {
        if (onUndo)
            onUndo();
        return;
    }
    if (event == QKeySequence::Redo) {
        if (onRedo)
            onRedo();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void InlineTitlePageField::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!document()->isEmpty() || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    NativeTitlePageStyle plain = m_style;
    plain.underline = false;
    plain.strike = false;
    painter.setFont(textFormat(plain, m_scale, palette()).font());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextOption option(TitlePagePrintView::fieldAlignment(m_style.align));
    option.setWrapMode(QTextOption::WordWrap);
    painter.drawText(QRectF(viewport()->rect()), m_placeholder, option);
}

void InlineTitlePageField::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // The field's own undo is off; the menu's Undo and Redo would do nothing.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-undo" || action->objectName() == u"edit-redo")
            menu->removeAction(action);
    }
    m_spelling->addSuggestions(*menu, event->pos());
    menu->exec(event->globalPos());
}
