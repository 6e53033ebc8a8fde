#include "layout/ScreenplayLayoutManager.h"

#include "layout/ScreenplayParagraph.h"
#include "layout/LayoutLogging.h"
#include "layout/UnbrokenRuns.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// More UTF-16 units than any line holds unless nearly all of them have no width.
constexpr int unbrokenRunLength = 256;
// The units of a long paragraph broken into lines in one turn of the event loop: a few milliseconds.
constexpr int sliceUnits = 1 << 14;

// Half the width of a band of the page to draw again, wider than any page.
constexpr double WideBand = 1e6;

bool fixedHeight(const QTextBlockFormat& format)
{
    return format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() > 0;
}

} // namespace

ScreenplayLayoutManager::ScreenplayLayoutManager(QTextDocument* document)
    : QAbstractTextDocumentLayout(document)
    , m_container(432)
{}

ScreenplayLayoutManager* ScreenplayLayoutManager::install(QTextDocument* document)
{
    auto* manager = new ScreenplayLayoutManager(document);
    manager->m_installing = true;
    document->setDocumentLayout(manager);
    manager->m_installing = false;
    return manager;
}

void ScreenplayLayoutManager::setPageFlowMode(ScreenplayPageFlowMode mode)
{
    if (mode == m_container.pageFlowMode())
        return;
    m_container.setPageFlowMode(mode);
    placeFrom(0);
}

void ScreenplayLayoutManager::setTop(double top)
{
    if (top == m_top)
        return;
    m_top = top;
    placeFrom(0);
}

void ScreenplayLayoutManager::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    if (!m_installing) {
        // The text's length after the edit, without the paragraph separator the document always ends with.
        const qint64 length = doc->characterCount() - 1;
        if (from < 0) {
            m_untouched.prefix = 0;
            m_untouched.suffix = 0;
        } else {
            m_untouched.prefix = std::min<qint64>(m_untouched.prefix, from);
            m_untouched.suffix =
                std::max<qint64>(0, std::min<qint64>(m_untouched.suffix, length - (qint64(from) + charsAdded)));
        }
        m_untouched.growth += qint64(charsAdded) - charsRemoved;
    }

    notePendingEdit(from, charsRemoved, charsAdded);
    const double descent = QFontMetricsF(doc->defaultFont()).descent();
    const bool sameFont = descent == m_descent;
    m_descent = descent;
    const int blockDelta = doc->blockCount() - int(m_blockBottoms.size());
    const QTextBlock first = doc->findBlock(std::max(from, 0));
    QTextBlock last = doc->findBlock(std::max(from, 0) + charsAdded);
    if (!last.isValid())
        last = doc->lastBlock();
    const int firstNumber = first.isValid() ? first.blockNumber() : 0;
    for (QTextBlock block = doc->findBlockByNumber(firstNumber); block.isValid(); block = block.next()) {
        breakLines(block);
        if (block == last)
            break;
    }
    // Text after the edit keeps its place unless the edit moved it; a change of the whole text (or of
    // the font) places everything again.
    const bool whole = from <= 0 && charsAdded >= doc->characterCount() - 1;
    if (whole || !sameFont)
        placeFrom(firstNumber);
    else
        placeFrom(firstNumber, last.blockNumber(), blockDelta);
    m_leftOpen.clear(); // the rest belonged to paragraphs the edit removed
}

void ScreenplayLayoutManager::breakLines(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    // A paragraph left between slices is still being laid out: start it afresh.
    const bool open = m_pending.removeIf([layout](const Pending& pending) { return pending.layout == layout; }) > 0;
    if (open || m_leftOpen.removeAll(layout) > 0)
        layout->setText(QString());

    const QTextBlockFormat format = block.blockFormat();
    QTextOption option(format.alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTextDirection(block.textDirection());
    layout->setTextOption(option);
    // The engine forgets a paragraph's shaped text after each drawing unless told to keep it, and a long
    // one would then be read through whole again for every paint; a paragraph left between slices
    // must keep it in any case.
    layout->setCacheEnabled(m_keepsShapedText || block.length() > progressiveLength);

    Pending pending;
    pending.layout = layout;
    pending.position = block.position();
    pending.length = block.length();
    if (block.length() > unbrokenRunLength)
        pending.runs = UnbrokenRuns(block.text(), unbrokenRunLength);
    layout->beginLayout();
    const bool progressive = m_progressive && block.length() > progressiveLength;
    if (continueLines(block, pending, progressive ? sliceUnits : std::numeric_limits<int>::max()))
        return;
    // The rest is taken to hold lines at the rate of the part broken so far.
    const qint64 done = std::max(pending.start, 1);
    const qint64 rest = std::max(block.length() - 1 - pending.start, 0);
    pending.estimatedLines = layout->lineCount() + int((rest * layout->lineCount() + done - 1) / done);
    m_pending.append(std::move(pending));
    schedulePending();
}

bool ScreenplayLayoutManager::continueLines(const QTextBlock& block, Pending& pending, int units)
{
    // The text engine fills a line word by word and, when the line's first word is wider than the
    // line, fills it again character by character; it learns that only by measuring the whole word, so
    // a paragraph of one unbroken word took time in the square of its length. A line that starts a run
    // longer than any line can hold is filled character by character from the start: the same lines.
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const double right = m_container.width() - format.rightMargin();
    const qint64 stop = qint64(pending.start) + units;
    for (int i = layout->lineCount(); pending.start < stop; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            layout->endLayout();
            if (pending.characterMode) {
                QTextOption option = layout->textOption();
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout->setTextOption(option);
            }
            return true;
        }
        if (!pending.runs.isEmpty() && pending.runs.longRunAt(pending.start) != pending.characterMode) {
            pending.characterMode = !pending.characterMode;
            QTextOption option = layout->textOption();
            option.setWrapMode(pending.characterMode ? QTextOption::WrapAnywhere
                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
        }
        const double x = format.leftMargin() + (i == 0 ? format.textIndent() : 0);
        line.setLineWidth(std::max(right - x, 1.0));
        line.setPosition(QPointF(x, 0));
        pending.start = line.textStart() + line.textLength();
    }
    return false;
}

void ScreenplayLayoutManager::setProgressive(bool progressive)
{
    m_progressive = progressive;
    if (!progressive)
        complete();
}

void ScreenplayLayoutManager::schedulePending()
{
    if (m_sliceScheduled || m_pending.isEmpty())
        return;
    m_sliceScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_sliceScheduled = false;
        breakPendingSlice();
        schedulePending();
    });
}

void ScreenplayLayoutManager::breakPendingSlice()
{
    if (m_pending.isEmpty())
        return;
    Pending& pending = m_pending.first();
    const QTextBlock block = document()->findBlock(pending.position);
    // Drops the slices of the paragraph and breaks the block found there again.
    const auto breakAgain = [this, &block](bool progressive) {
        m_pending.removeFirst();
        if (!block.isValid())
            return;
        const bool wasProgressive = std::exchange(m_progressive, m_progressive && progressive);
        breakLines(block);
        m_progressive = wasProgressive;
        placeFrom(block.blockNumber());
    };
    if (!block.isValid() || block.layout() != pending.layout || block.position() != pending.position) {
        qCWarning(lcLayout) << "lost a paragraph between slices of its line breaking; breaking it whole";
        breakAgain(true);
        return;
    }
    if (block.layout()->maximumWidth() <= 0) {
        // The engine dropped what it had (nothing here should make it): break the paragraph whole.
        qCWarning(lcLayout) << "a paragraph's layout was reset between slices; breaking it whole";
        breakAgain(false);
        return;
    }
    const int first = block.layout()->lineCount();
    if (continueLines(block, pending, sliceUnits)) {
        m_pending.removeFirst();
        placeFrom(block.blockNumber());
        return;
    }
    // The new lines take the places the estimate held for them; nothing after the paragraph moves.
    pending.nextLineTop = placeLines(block, first, block.layout()->lineCount(), pending.nextLineTop, pending.blockTop);
}

void ScreenplayLayoutManager::complete()
{
    int firstNumber = std::numeric_limits<int>::max();
    while (!m_pending.isEmpty()) {
        Pending pending = m_pending.takeFirst();
        const QTextBlock block = document()->findBlock(pending.position);
        if (!block.isValid() || block.layout() != pending.layout)
            continue;
        continueLines(block, pending, std::numeric_limits<int>::max());
        firstNumber = std::min(firstNumber, block.blockNumber());
    }
    if (firstNumber != std::numeric_limits<int>::max())
        placeFrom(firstNumber);
}

void ScreenplayLayoutManager::notePendingEdit(int from, int charsRemoved, int charsAdded)
{
    for (qsizetype i = 0; i < m_pending.size();) {
        Pending& pending = m_pending[i];
        // An edit inside the paragraph, or one that reaches its start (joining it to the one before),
        // changes its text: the document has dropped its lines, or the paragraph is gone.
        if (from < 0 || (from < pending.position + pending.length && from + charsRemoved >= pending.position)) {
            m_leftOpen.append(pending.layout);
            m_pending.removeAt(i);
            continue;
        }
        if (from < pending.position)
            pending.position += charsAdded - charsRemoved;
        ++i;
    }
}

ScreenplayLayoutManager::Pending* ScreenplayLayoutManager::pendingFor(const QTextBlock& block)
{
    if (m_pending.isEmpty())
        return nullptr;
    QTextLayout* layout = block.layout();
    for (Pending& pending : m_pending) {
        if (pending.layout == layout)
            return &pending;
    }
    return nullptr;
}

double ScreenplayLayoutManager::lineHeight(const QTextBlock& block, const QTextLine& line) const
{
    const QTextBlockFormat format = block.blockFormat();
    return fixedHeight(format) ? format.lineHeight() : line.height();
}

void ScreenplayLayoutManager::placeFrom(int blockNumber, int lastChanged, int blockDelta)
{
    QTextDocument* doc = document();
    // Without blocks coming or going the bottoms are placed over the old ones, each old one read just
    // before it is replaced, so that a keystroke copies no list of every block's bottom.
    const bool inPlace = blockDelta == 0 && m_blockBottoms.size() == doc->blockCount();
    const QList<double> before = inPlace ? QList<double>() : m_blockBottoms;
    m_blockBottoms.resize(doc->blockCount());
    blockNumber = std::clamp(blockNumber, 0, int(m_blockBottoms.size()));
    double y = blockNumber > 0 ? m_blockBottoms[blockNumber - 1] : m_top;
    double oldAbove = y; // in place: the old bottom of the block above the one being placed
    // What is drawn otherwise: from the first block placed to where the blocks after it start as they
    // started (or to the end, when every block after it moved or blocks went away at the end).
    const double changedTop = blockNumber > 0 ? y : -HUGE_VAL;
    double changedBottom = HUGE_VAL;
    for (QTextBlock block = doc->findBlockByNumber(blockNumber); block.isValid(); block = block.next()) {
        const int number = block.blockNumber();
        const int oldNumber = number - blockDelta;
        if (inPlace) {
            if (number > lastChanged && number >= 1 && oldAbove == y) {
                changedBottom = y;
                break; // this block and every one after it start where they started: their lines stay put
            }
            oldAbove = m_blockBottoms[number];
        } else if (number > lastChanged && oldNumber >= 1 && oldNumber < before.size() && before[oldNumber - 1] == y) {
            // This block and every one after it start where they started: their lines stay put.
            for (int k = number; k < m_blockBottoms.size(); ++k)
                m_blockBottoms[k] = before[k - blockDelta];
            changedBottom = y;
            break;
        }
        QTextLayout* layout = block.layout();
        if (layout->lineCount() == 0)
            breakLines(block);
        double blockTop = y;
        if (Pending* pending = pendingFor(block)) {
            y = placeLines(block, 0, layout->lineCount(), y, blockTop);
            pending->nextLineTop = y;
            pending->blockTop = blockTop;
            y = placeLines(block, layout->lineCount(), pending->estimatedLines, y, blockTop);
        } else {
            y = placeLines(block, 0, layout->lineCount(), y, blockTop);
        }
        layout->setPosition(QPointF(0, blockTop));
        m_blockBottoms[block.blockNumber()] = y;
    }
    Q_EMIT documentSizeChanged(documentSize());
    Q_EMIT pageCountChanged(pageCount());
    // The band is as wide as anything drawn beside the text (numbers and marks in the margins).
    if (std::isinf(changedTop) && std::isinf(changedBottom))
        Q_EMIT update();
    else
        Q_EMIT update(QRectF(QPointF(-WideBand, std::max(changedTop, -WideBand)),
                             QPointF(WideBand, std::min(changedBottom, WideBand))));
}

double ScreenplayLayoutManager::placeLines(const QTextBlock& block, int first, int end, double y, double& blockTop)
{
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const bool fixed = fixedHeight(format);
    const bool forced = ScreenplayParagraph::pageBreakBefore(format);
    const int laid = layout->lineCount();
    // Lines not broken yet stand in at the height of the last one that is.
    double height = laid == 0 ? 0 : (fixed ? format.lineHeight() : layout->lineAt(laid - 1).height());
    for (int i = first; i < end; ++i) {
        QTextLine line = i < laid ? layout->lineAt(i) : QTextLine();
        if (i < laid)
            height = fixed ? format.lineHeight() : line.height();
        const QRectF proposed(0, y, m_container.width(), height + (i == 0 ? format.topMargin() : 0));
        const QRectF fragment = m_container.lineFragmentRect(proposed, forced && i == 0);
        if (i == 0)
            blockTop = fragment.top();
        if (i < laid) {
            const double top = fragment.bottom() - height;
            // A fixed-height line keeps the font's descent below its baseline; its ascent may reach
            // above the line's top, as it does on paper.
            const double lineY = fixed ? top + height - m_descent - line.ascent() : top;
            line.setPosition(QPointF(line.position().x(), lineY - blockTop));
        }
        y = fragment.bottom();
    }
    return y;
}

double ScreenplayLayoutManager::textTop(const QTextBlock& block, const QTextLine& line) const
{
    const QTextBlockFormat format = block.blockFormat();
    const double top = block.layout()->position().y() + line.position().y();
    if (!fixedHeight(format))
        return top;
    return top + line.ascent() + m_descent - format.lineHeight();
}

double ScreenplayLayoutManager::usedHeight() const
{
    return m_blockBottoms.isEmpty() ? m_top : m_blockBottoms.last();
}

int ScreenplayLayoutManager::pagesFromBottom(double bottom, double stride)
{
    if (stride <= 0)
        return 1;
    return int(std::floor(std::max(bottom - 0.001, 0.0) / stride)) + 1;
}

int ScreenplayLayoutManager::pagesFromLayout() const
{
    return pagesFromBottom(usedHeight(), ScreenplayPageGeometry::stride(pageFlowMode()));
}

QRectF ScreenplayLayoutManager::lineRect(const QTextBlock& block, int lineNumber) const
{
    if (!block.isValid() || block.blockNumber() >= m_blockBottoms.size())
        return {};
    const QTextLayout* layout = block.layout();
    if (lineNumber < 0 || lineNumber >= layout->lineCount())
        return {};
    const QTextLine line = layout->lineAt(lineNumber);
    const QRectF natural = line.naturalTextRect();
    return QRectF(natural.left(), textTop(block, line), natural.width(), lineHeight(block, line));
}

int ScreenplayLayoutManager::firstBlockBelow(double y) const
{
    // The first block whose last line ends below y.
    auto it = std::upper_bound(m_blockBottoms.cbegin(), m_blockBottoms.cend(), y);
    return int(it - m_blockBottoms.cbegin());
}

void ScreenplayLayoutManager::draw(QPainter* painter, const PaintContext& context)
{
    QTextDocument* doc = document();
    const QRectF clip = context.clip;
    const int firstNumber = clip.isValid() ? firstBlockBelow(clip.top()) : 0;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = doc->findBlockByNumber(firstNumber); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (clip.isValid() && layout->position().y() > clip.bottom())
            break;
        if (context.selections.isEmpty() && context.cursorPosition < 0) {
            layout->draw(painter, QPointF(0, 0), {}, clip);
            continue;
        }
        QList<QTextLayout::FormatRange> selections;
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length();
        for (const Selection& selection : context.selections) {
            const int start = std::max(selection.cursor.selectionStart(), blockStart);
            const int end = std::min(selection.cursor.selectionEnd(), blockEnd);
            if (start < end)
                selections.append({start - blockStart, end - start, selection.format});
        }
        layout->draw(painter, QPointF(0, 0), selections, clip);
        if (context.cursorPosition >= blockStart && context.cursorPosition < blockEnd)
            layout->drawCursor(painter, QPointF(0, 0), context.cursorPosition - blockStart);
    }
    painter->restore();
}

int ScreenplayLayoutManager::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    QTextDocument* doc = document();
    if (m_blockBottoms.isEmpty())
        return -1;
    const int number = std::min(firstBlockBelow(point.y()), int(m_blockBottoms.size()) - 1);
    const QTextBlock block = doc->findBlockByNumber(number);
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || layout->lineCount() == 0)
        return -1;
    int lineNumber = 0;
    for (int i = 1; i < layout->lineCount(); ++i) {
        if (textTop(block, layout->lineAt(i)) <= point.y())
            lineNumber = i;
    }
    const QTextLine line = layout->lineAt(lineNumber);
    if (accuracy == Qt::ExactHit) {
        const QRectF box = lineRect(block, lineNumber);
        if (!box.contains(point))
            return -1;
    }
    return block.position() + line.xToCursor(point.x());
}

int ScreenplayLayoutManager::pageCount() const
{
    return pageFlowMode() == ScreenplayPageFlowMode::Speed ? 1 : pagesFromLayout();
}

QSizeF ScreenplayLayoutManager::documentSize() const
{
    return QSizeF(m_container.width(), usedHeight());
}

QRectF ScreenplayLayoutManager::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != document()->rootFrame())
        return {};
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF ScreenplayLayoutManager::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || block.blockNumber() >= m_blockBottoms.size())
        return {};
    const double top = block.layout()->position().y();
    return QRectF(0, top, m_container.width(), m_blockBottoms[block.blockNumber()] - top);
}
