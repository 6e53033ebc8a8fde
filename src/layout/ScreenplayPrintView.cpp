#include "layout/ScreenplayPrintView.h"

#include "layout/FixedPitchParagraphs.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPageFlowMode.h"
#include "layout/ScreenplayTextBuilder.h"

#include <QPageLayout>
#include <QPainter>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <QTextDocument>

#include <algorithm>
#include <vector>

using namespace ScreenplayPageGeometry;

namespace {

// The glyph runs of `elements` laid out in a document of their own from `top` on, in this thread.
LaidOutGlyphRuns layOutPart(const QList<ScreenplayElement>& elements, double top, double& bottom)
{
    QTextDocument text;
    text.setUndoRedoEnabled(false);
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(&text);
    layout->setKeepsShapedText(true);
    layout->setTop(top);
    ScreenplayTextBuilder::fill(text, elements, true);
    bottom = layout->usedHeight();
    return LaidOutGlyphRuns::fromDocument(text);
}

// How many parts a script of `elements` elements is laid out in.
int partsFor(qsizetype elements)
{
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    const qsizetype parts = elements / ScreenplayPrintView::elementsPerPart;
    return int(std::clamp<qsizetype>(parts, 1, std::min(threads, ScreenplayPrintView::mostParts)));
}

// The most paragraphs of a script that may need a text document of their own, in this thread, for its
// paragraphs to be laid out without one: beyond it the parts' documents on pool threads are sooner.
constexpr qsizetype mostRefusedParagraphs = ScreenplayPrintView::elementsPerPart / 2;
// The most documents of refused paragraphs made before the script is laid out in documents after all: a
// face that cannot be measured, or a script of words wider than their lines, refuses paragraphs one by one.
constexpr int mostRefusedStretches = 64;

} // namespace

ScreenplayPrintView::ScreenplayPrintView(QList<ScreenplayElement> elements)
    : m_elements(std::move(elements))
{
    const int parts = partsFor(m_elements.size());
    m_firstPartEnd = m_elements.size() * 1 / parts;
    if (layOutFixedPitch(parts))
        return;
    if (parts > 1) {
        layOutInParts(parts);
        return;
    }
    std::call_once(m_firstPartLaidOut, [this] { layOutFirst(m_elements.size()); });
    m_pageCount = pagesToPrint(m_layoutManager->pagesFromLayout());
    m_runs = {LaidOutGlyphRuns::fromDocument(*m_text)};
}

bool ScreenplayPrintView::layOutFixedPitch(int parts)
{
    if (m_elements.isEmpty())
        return false;
    const qsizetype refused =
        std::count_if(m_elements.cbegin(), m_elements.cend(), [](const ScreenplayElement& element) {
            return !FixedPitchParagraphs::knowsCharacters(element.text());
        });
    if (refused > mostRefusedParagraphs)
        return false;
    FixedPitchParagraphs paragraphs;
    const qsizetype count = m_elements.size();
    double y = 0;
    int stretches = 0;
    QList<LaidOutGlyphRuns> laid;
    laid.reserve(parts);
    // The parts keep the element ranges a layout in parts gives them.
    for (int part = 0; part < parts; ++part) {
        LaidOutGlyphRuns runs;
        const qsizetype end = count * (part + 1) / parts;
        for (qsizetype i = count * part / parts; i < end;) {
            if (paragraphs.layOut(m_elements[i], y, runs)) {
                ++i;
                continue;
            }
            // The refused paragraphs up to the next one laid out here, in a document from where the one
            // before ends.
            if (++stretches > mostRefusedStretches)
                return false;
            qsizetype next = i + 1;
            while (next < end && !FixedPitchParagraphs::knowsCharacters(m_elements[next].text()))
                ++next;
            double bottom = y;
            runs.append(layOutPart(m_elements.sliced(i, next - i), y, bottom));
            y = bottom;
            i = next;
        }
        laid.append(std::move(runs));
    }
    m_runs = std::move(laid);
    m_pageCount = pagesToPrint(ScreenplayLayoutManager::pagesFromBottom(y, pageStride));
    return true;
}

const ScreenplayLayoutManager& ScreenplayPrintView::layoutManager() const
{
    std::call_once(m_firstPartLaidOut, [this] { layOutFirst(m_firstPartEnd); });
    return *m_layoutManager;
}

int ScreenplayPrintView::pagesToPrint(int laidOut)
{
    // The pages end where the text ends. The estimate moves every element that does not fit whole to the
    // next page, while the layout fills each page line by line, so wherever a page ends inside dialogue
    // the estimate runs ahead; its surplus pages would print and export blank.
    return std::max(laidOut, 1);
}

void ScreenplayPrintView::layOutFirst(qsizetype end) const
{
    m_text = std::make_unique<QTextDocument>();
    m_text->setUndoRedoEnabled(false);
    m_layoutManager = ScreenplayLayoutManager::install(m_text.get());
    m_layoutManager->setKeepsShapedText(true);
    if (end == m_elements.size())
        ScreenplayTextBuilder::fill(*m_text, m_elements, true);
    else
        ScreenplayTextBuilder::fill(*m_text, m_elements.first(end), true);
}

void ScreenplayPrintView::layOutInParts(int parts)
{
    // The screenplay font, registered and made on its first use: made here, before the parts' threads
    // read it.
    ScreenplayFormatting::font();

    struct Part {
        QList<ScreenplayElement> elements;
        double bottom = 0; // of its last line, once placed
        QSemaphore placed;
        QSemaphore done;
        LaidOutGlyphRuns runs;
        bool portable = true;
        std::unique_ptr<QRunnable> task;
    };
    std::vector<Part> laid(parts);
    const qsizetype count = m_elements.size();
    const auto start = [&](int i) { return count * i / parts; };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 1; i < parts; ++i) {
        Part& part = laid[i];
        Part& before = laid[i - 1];
        part.elements = m_elements.sliced(start(i), start(i + 1) - start(i));
        part.task.reset(QRunnable::create([&part, &before] {
            // The part's own document, made, laid out and gone in this thread; its lines are broken
            // while the parts before are, and placed once the one before is.
            {
                QTextDocument text;
                text.setUndoRedoEnabled(false);
                ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(&text);
                layout->setKeepsShapedText(true);
                ScreenplayTextBuilder::fill(text, part.elements, true);
                before.placed.acquire();
                layout->setTop(before.bottom);
                part.bottom = layout->usedHeight();
                part.placed.release();
                // The fonts the runs were shaped in belong to this thread: let go of them here. Runs
                // that need them are of no use to another thread.
                part.runs = LaidOutGlyphRuns::fromDocument(text);
                part.portable = part.runs.portable();
                if (part.portable)
                    part.runs.releaseTakenFonts();
                else
                    part.runs = LaidOutGlyphRuns();
            }
            part.done.release();
        }));
        part.task->setAutoDelete(false);
        pool->start(part.task.get());
    }
    // The first part here, kept with its document; a part no pool thread has started by the time it is
    // wanted is laid out here too, so that a busy pool never holds the layout up.
    std::call_once(m_firstPartLaidOut, [this, &start] { layOutFirst(start(1)); });
    laid[0].bottom = m_layoutManager->usedHeight();
    laid[0].placed.release();
    laid[0].runs = LaidOutGlyphRuns::fromDocument(*m_text);
    for (int i = 1; i < parts; ++i) {
        Part& part = laid[i];
        if (pool->tryTake(part.task.get()))
            part.task->run();
        part.done.acquire();
        // A part with text in a face that only the thread that laid it out finds (a fallback the system
        // picked) is laid out again here, to be drawn in this thread; its lines fall as they did.
        if (!part.portable)
            part.runs = layOutPart(part.elements, laid[i - 1].bottom, part.bottom);
    }
    m_pageCount = pagesToPrint(ScreenplayLayoutManager::pagesFromBottom(laid.back().bottom, pageStride));
    m_runs.reserve(parts);
    for (Part& part : laid)
        m_runs.append(std::move(part.runs));
}

bool ScreenplayPrintView::drawsFromAnyThread() const
{
    return std::all_of(m_runs.cbegin(), m_runs.cend(), [](const LaidOutGlyphRuns& runs) { return runs.portable(); });
}

ScreenplayPrintView::~ScreenplayPrintView() = default;

QSizeF ScreenplayPrintView::size() const
{
    return QSizeF(pageWidth, m_pageCount * pageStride - pageGap);
}

QRectF ScreenplayPrintView::rectForPage(int page)
{
    return QRectF(0, std::max(page - 1, 0) * pageStride, pageWidth, pageHeight);
}

QPageLayout ScreenplayPrintView::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void ScreenplayPrintView::draw(QPainter& painter, const QRectF& dirty, PdfGlyphTexts* texts) const
{
    painter.fillRect(dirty, Qt::white);
    // The lines as the layout draws them, in black where their format gives no colour. The painter's
    // states nest as in the layout's own drawing, so that a PDF page's operators stay the same.
    painter.save();
    painter.translate(textLeft, textTop);
    painter.save();
    painter.setPen(QColor(Qt::black));
    const QRectF clip = dirty.translated(-textLeft, -textTop);
    for (const LaidOutGlyphRuns& runs : m_runs)
        runs.draw(painter, clip, texts);
    painter.restore();
    painter.restore();
}
