#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class QTextBlock;
class QTextDocument;
class SpellChecker;

// Underlines the misspelt words of a text document as additional layout formats: the document's text,
// its formats, its undo history and its modified flag are never touched. Blocks are checked again one
// turn of the event loop after they change; a long stretch is checked a slice of time per turn, so
// that opening a long script never stalls typing. Other additional formats of a block are kept.
//
// Marking a block for new layout makes the document report a change of its contents; listeners that
// take the text after each change can ask isApplying() to skip those reports.
class SpellCheckHighlighter : public QObject {
    Q_OBJECT

public:
    SpellCheckHighlighter(QTextDocument* document, std::shared_ptr<SpellChecker> checker, QObject* parent = nullptr);
    ~SpellCheckHighlighter() override;

    // Whether a misspelt word starting at `position` of `block` (block-relative, `length` units) is
    // flagged; a view answers false where a word may stand as written (a character's name, say).
    void setWordFilter(std::function<bool(const QTextBlock& block, int position, int length)> filter);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isApplying() const { return m_applying; }
    SpellChecker& checker() const { return *m_checker; }

    // Checks the whole document again: its first slice now, the rest on later turns.
    void rehighlight();
    // Checks the blocks changed since the last check now, instead of at the next turn of the event loop.
    void flush();

    // Checks one block again now (its words' filter answers may have changed).
    void recheck(const QTextBlock& block) { checkBlock(block); }

    // The flagged words of one block, as (position, length) in the block.
    QList<std::pair<int, int>> flaggedWords(const QTextBlock& block) const;

    // The format of the underline; its property marks formats as this highlighter's.
    static QTextCharFormat misspelledFormat();

private:
    void contentsChanged(int position, int removed, int added);
    void checkBlock(const QTextBlock& block);
    void schedule();
    // Checks the dirty blocks, for at most a budget (none when negative).
    void check(int budgetMilliseconds);

    static constexpr int sliceMilliseconds = 8;

    QPointer<QTextDocument> m_document;
    std::shared_ptr<SpellChecker> m_checker;
    std::function<bool(const QTextBlock&, int, int)> m_filter;
    bool m_enabled = true;
    bool m_applying = false;
    bool m_scheduled = false;
    int m_dirtyFrom = -1;
    int m_dirtyTo = -1;
};
