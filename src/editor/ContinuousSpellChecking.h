#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QPoint;
class QTextEdit;
class SpellCheckHighlighter;
class SpellChecker;

// Continuous spell checking for a text edit: misspelt words are underlined (SpellCheckHighlighter) and
// the context menu over one offers the checker's suggestions, "Add to Dictionary" and "Ignore".
// Choosing a suggestion replaces the word as typing would (one undoable edit of the text); learning and
// ignoring check every text edit that uses the same checker again. The view calls
// addSuggestions() from its own context-menu handler. An edit given no checker checks nothing.
class ContinuousSpellChecking : public QObject {
    Q_OBJECT

public:
    ContinuousSpellChecking(QTextEdit* edit, std::shared_ptr<SpellChecker> checker);
    ~ContinuousSpellChecking() override;

    SpellCheckHighlighter& highlighter() const { return *m_highlighter; }
    // How a chosen suggestion replaces the word (start and length in the document); by default the edit's
    // own cursor types it.
    void setReplacer(std::function<void(int start, int length, const QString& word)> replacer)
    {
        m_replacer = std::move(replacer);
    }

    // Puts the spelling entries at the top of `menu` when a flagged word lies under `viewportPosition`, or,
    // when the checker found no dictionary, a disabled entry saying spelling is off for want of one; true
    // when it did.
    bool addSuggestions(QMenu& menu, const QPoint& viewportPosition);

private:
    static void recheckAll(const SpellChecker* checker);

    QPointer<QTextEdit> m_edit;
    std::shared_ptr<SpellChecker> m_checker;
    SpellCheckHighlighter* m_highlighter = nullptr;
    std::function<void(int, int, const QString&)> m_replacer;
};
