/*
 * Edits widen one dirty range of document positions, and a zero-length timer then walks the blocks
 * in that range. Each block's own underlines are rebuilt from the checker's answers and the word
 * filter, while formats without the marker property stay. Changing the filter or the enabled state
 * marks the whole document dirty and goes through the same walk.
 */
#include "editor/SpellCheckHighlighter.h"

#include "textservices/SpellChecker.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace {

// A user property that tells this highlighter's formats from any other additional format.
constexpr int misspelledProperty = QTextFormat::UserProperty + 0x5350;

bool isOurs(const QTextLayout::FormatRange& range)
{
    return range.format.hasProperty(misspelledProperty);
}

} // namespace

SpellCheckHighlighter::SpellCheckHighlighter(QTextDocument* document, std::shared_ptr<SpellChecker> checker,
                                             QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_checker(std::move(checker))
{
    connect(document, &QTextDocument::contentsChange, this, &SpellCheckHighlighter::contentsChanged);
    rehighlight();
}

SpellCheckHighlighter::~SpellCheckHighlighter() = default;

QTextCharFormat SpellCheckHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(0xE0, 0x2B, 0x2B));
    // Without this mark the next check could not find the old underlines to remove, and they would
    // pile up.
    format.setProperty(misspelledProperty, true);
    return format;
}

void SpellCheckHighlighter::setWordFilter(std::function<bool(const QTextBlock&, int, int)> filter)
{
    m_filter = std::move(filter);
    rehighlight();
}

void SpellCheckHighlighter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rehighlight();
}

void SpellCheckHighlighter::contentsChanged(int position, int, int added)
{
    // Applying underlines makes the document report a change too; taking it as an edit would queue
    // another check of the same block.
    if (m_applying || !m_document)
        return;
    const int from = position;
    // A pure deletion adds nothing, so both ends meet at the position and the block there is still
    // checked.
    const int to = position + std::max(added, 0);
    // -1 means nothing is dirty. An edit at 40 adding 3 and then one at 10 adding 1 leave the
    // range 10 to 43.
    m_dirtyFrom = m_dirtyFrom < 0 ? from : std::min(m_dirtyFrom, from);
    m_dirtyTo = std::max(m_dirtyTo, to);
    schedule();
}

void SpellCheckHighlighter::schedule()
{
    if (!m_scheduled) {
        m_scheduled = true;
        // Edits made before the timer fires share one check, and passing this as context drops the
        // call if the highlighter is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            check(sliceMilliseconds);
        });
    }
}

void SpellCheckHighlighter::rehighlight()
{
    if (!m_document)
        return;
    m_dirtyFrom = 0;
    m_dirtyTo = m_document->characterCount();
    // A long text is checked over several turns of the event loop rather than in one stall.
    check(sliceMilliseconds);
}

void SpellCheckHighlighter::flush()
{
    // A negative budget finishes the range in one go; a timer still pending then finds nothing
    // dirty and returns.
    check(-1);
}

void SpellCheckHighlighter::check(int budgetMilliseconds)
{
    if (!m_document || m_dirtyFrom < 0)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = m_document->findBlock(m_dirtyFrom);
    // A range reaching past the text (a whole-document check) ends with the last paragraph.
    QTextBlock last = m_document->findBlock(std::max(m_dirtyFrom, m_dirtyTo));
    if (!last.isValid())
        last = m_document->lastBlock();
    // Cleared before the walk, so that whatever is marked dirty from here on forms a new range.
    m_dirtyFrom = m_dirtyTo = -1;
    while (block.isValid()) {
        checkBlock(block);
        if (block == last)
            break;
        block = block.next();
        // The clock is read only after a block is done, so each slice makes progress even when one
        // block outlasts the budget.
        if (budgetMilliseconds >= 0 && clock.elapsed() >= budgetMilliseconds && block.isValid()) {
            // The rest waits for the next turn; a change meanwhile widens what is left.
            m_dirtyFrom = m_dirtyFrom < 0 ? block.position() : std::min(m_dirtyFrom, block.position());
            m_dirtyTo = std::max(m_dirtyTo, last.position() + last.length());
            schedule();
            return;
        }
    }
}

void SpellCheckHighlighter::checkBlock(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    if (!layout)
        return;
    QList<QTextLayout::FormatRange> formats = layout->formats();
    const QList<QTextLayout::FormatRange> before = formats;
    // When checking is disabled this removal is the only change, which is how the underlines
    // disappear.
    formats.removeIf(isOurs);
    if (m_enabled) {
        const QString text = block.text();
        const QTextCharFormat underline = misspelledFormat();
        for (const MisspelledWord& word : m_checker->misspelledWords(text)) {
            if (m_filter && !m_filter(block, int(word.start), int(word.length)))
                continue;
            formats.append({int(word.start), int(word.length), underline});
        }
    }
    // Equal formats mean no new layout and no change report for a block whose result stayed the
    // same.
    if (formats == before)
        return;
    // The flag must be up across markContentsDirty, because the change report arrives during that
    // call.
    m_applying = true;
    layout->setFormats(formats);
    m_document->markContentsDirty(block.position(), block.length());
    m_applying = false;
}

// Read back from the layout rather than from a list kept here, so a block still waiting for its
// check shows its earlier result.
QList<std::pair<int, int>> SpellCheckHighlighter::flaggedWords(const QTextBlock& block) const
{
    QList<std::pair<int, int>> words;
    if (const QTextLayout* layout = block.layout()) {
        for (const QTextLayout::FormatRange& range : layout->formats()) {
            if (isOurs(range))
                words.append({range.start, range.length});
        }
    }
    return words;
}
