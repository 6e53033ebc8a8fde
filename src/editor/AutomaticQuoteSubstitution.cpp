/*
 * Watches a text edit's key presses and inserts a substituted quote where a straight one was
 * typed. The event filter picks out plain quote keys, and `substituted` chooses the character from
 * the text before the caret. Other events pass through untouched.
 */
#include "editor/AutomaticQuoteSubstitution.h"

#include "textservices/QuoteSubstitution.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

AutomaticQuoteSubstitution::AutomaticQuoteSubstitution(QTextEdit* edit)
    : QObject(edit)
    , m_edit(edit)
{
    // The edit is also this object's parent, so the filter goes away with it.
    edit->installEventFilter(this);
}

bool AutomaticQuoteSubstitution::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || watched != m_edit || event->type() != QEvent::KeyPress || m_edit->isReadOnly())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() != u"\"" && key->text() != u"'")
        return false;
    // Shift is not listed, because many keyboard layouts need it to type a quote.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QTextCursor cursor = m_edit->textCursor();
    // The replacement is worked out before the insertion removes the selection.
    cursor.insertText(substituted(*m_edit, key->text()));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    // Stops the edit from inserting the typed quote as well.
    return true;
}

QString AutomaticQuoteSubstitution::substituted(const QTextEdit& edit, const QString& typed)
{
    if (typed != u"\"" && typed != u"'")
        return typed;
    // What the quote follows: the text before the selection it replaces, within its paragraph.
    const int start = edit.textCursor().selectionStart();
    const QTextBlock block = edit.document()->findBlock(start);
    // Document positions become paragraph ones: a block at 100 and a selection at 104 give its
    // first four characters.
    const QString before = block.text().left(start - block.position());
    return QString(QuoteSubstitution::substitute(typed.front(), before));
}
