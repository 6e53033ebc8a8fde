/*
 * Adds spelling entries to a context menu and keeps every edit that shares a checker in step. Each
 * live object is in one common list, which recheckAll() walks after a word is learned or ignored.
 * addSuggestions() finds the flagged word under the pointer and gives the menu actions that
 * remember its position and text, since they run later, when the document may be different.
 */
#include "editor/ContinuousSpellChecking.h"

#include "editor/SpellCheckHighlighter.h"
#include "textservices/SpellChecker.h"

#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Pointers to the live objects, not owned here: the constructor appends and the destructor
// removes. As a function-local static the list is built at first use.
QList<ContinuousSpellChecking*>& liveCheckers()
{
    static QList<ContinuousSpellChecking*> list;
    return list;
}

constexpr int maximumSuggestions = 8;

} // namespace

ContinuousSpellChecking::ContinuousSpellChecking(QTextEdit* edit, std::shared_ptr<SpellChecker> checker)
    : QObject(edit)
    , m_edit(edit)
    // Without a checker, one with no dictionary: nothing is flagged, and the menu offers nothing.
    , m_checker(checker ? std::move(checker) : std::make_shared<SpellChecker>())
{
    m_highlighter = new SpellCheckHighlighter(edit->document(), m_checker, this);
    liveCheckers().append(this);
}

ContinuousSpellChecking::~ContinuousSpellChecking()
{
    // Without this, recheckAll() would later reach through a dangling pointer.
    liveCheckers().removeOne(this);
}

void ContinuousSpellChecking::recheckAll(const SpellChecker* checker)
{
    for (ContinuousSpellChecking* each : liveCheckers()) {
        // Checkers are compared by address, so two edits are rechecked together only when they
        // share the very same object.
        if (each->m_checker.get() == checker)
            each->m_highlighter->rehighlight();
    }
}

bool ContinuousSpellChecking::addSuggestions(QMenu& menu, const QPoint& viewportPosition)
{
    // m_edit is a QPointer and reads null once the edit is destroyed.
    if (!m_edit || !m_highlighter->isEnabled())
        return false;
    if (m_checker->lacksDictionary()) {
        // Where the suggestions would be: the writer who misses the underlines looks here.
        QAction* first = menu.actions().value(0);
        auto* off = new QAction(tr("Spelling Is Off: No Dictionary Installed"), &menu);
        off->setEnabled(false);
        // With an empty menu `first` is null, and insertAction() then appends.
        menu.insertAction(first, off);
        if (first)
            menu.insertSeparator(first);
        return true;
    }
    // This comes before flaggedWords() is read, so that the lookup does not work from pending
    // results.
    m_highlighter->flush();
    const QTextCursor at = m_edit->cursorForPosition(viewportPosition);
    const QTextBlock block = at.block();
    const int inBlock = at.position() - block.position();
    for (const auto& [start, length] : m_highlighter->flaggedWords(block)) {
        // Both ends count as inside: a word at 4 with length 3 is hit from position 4 to 7, so a
        // click just behind its last letter still finds it.
        if (inBlock < start || inBlock > start + length)
            continue;
        const int wordStart = block.position() + start;
        const QString word = block.text().mid(start, length);
        QAction* first = menu.actions().value(0);
        QList<QAction*> entries;
        const QStringList suggestions = m_checker->suggestions(word).mid(0, maximumSuggestions);
        for (const QString& suggestion : suggestions) {
            auto* action = new QAction(suggestion, &menu);
            // The lambda holds plain positions and the word, not a cursor. `this` as context ends
            // the connection with this object.
            connect(action, &QAction::triggered, this, [this, wordStart, length, word, suggestion] {
                if (!m_edit)
                    return;
                QTextCursor cursor(m_edit->document());
                cursor.setPosition(wordStart);
                cursor.setPosition(wordStart + length, QTextCursor::KeepAnchor);
                // The word may have changed while the menu was open.
                if (cursor.selectedText() != word)
                    return;
                if (m_replacer) {
                    m_replacer(wordStart, length, suggestion);
                    return;
                }
                // The word becomes the edit's selection first, so that insertText() replaces it
                // instead of adding to it.
                m_edit->setTextCursor(cursor);
                m_edit->textCursor().insertText(suggestion);
            });
            entries.append(action);
        }
        if (suggestions.isEmpty()) {
            auto* none = new QAction(tr("No Guesses Found"), &menu);
            none->setEnabled(false);
            entries.append(none);
        }
        auto* separator = new QAction(&menu);
        separator->setSeparator(true);
        entries.append(separator);
        auto* ignore = new QAction(tr("Ignore"), &menu);
        connect(ignore, &QAction::triggered, this, [this, word] {
            m_checker->ignore(word);
            recheckAll(m_checker.get());
        });
        auto* learn = new QAction(tr("Add to Dictionary"), &menu);
        connect(learn, &QAction::triggered, this, [this, word] {
            m_checker->learn(word);
            recheckAll(m_checker.get());
        });
        entries.append(ignore);
        entries.append(learn);
        // The closing separator is added only when older entries follow it.
        if (first) {
            auto* after = new QAction(&menu);
            after->setSeparator(true);
            entries.append(after);
        }
        menu.insertActions(first, entries);
        return true;
    }
    return false;
}
