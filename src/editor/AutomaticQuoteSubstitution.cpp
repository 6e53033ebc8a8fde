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
    edit->installEventFilter(this);
}

bool AutomaticQuoteSubstitution::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || watched != m_edit || event->type() != QEvent::KeyPress || m_edit->isReadOnly())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() != u"\"" && key->text() != u"'")
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QTextCursor cursor = m_edit->textCursor();
    // What the quote follows: the text before the selection it replaces, within its paragraph.
    const int start = cursor.selectionStart();
    const QTextBlock block = m_edit->document()->findBlock(start);
    const QString before = block.text().left(start - block.position());
    const QChar quote = QuoteSubstitution::substitute(key->text().front(), before);
    cursor.insertText(QString(quote));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    return true;
}
