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
#include <utility>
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

ScreenplayPrintView::ScreenplayPrintView(QList<ScreenplayElement> elements, Layout layout)
    : m_elements(std::move(elements))
{
    m_parts = partsFor(m_elements.size());
    m_firstPartEnd = m_elements.size() * 1 / m_parts;
    // Nearly every screenplay is laid out without text documents, paragraph after paragraph; where too
    // many paragraphs would need a document of their own, in documents instead.
    const qsizetype refused =
        std::count_if(m_elements.cbegin(), m_elements.cend(), [](const ScreenplayElement& element) {
            return !FixedPitchParagraphs::knowsCharacters(element.text());
        });
    m_fixedPitch = !m_elements.isEmpty() && refused <= mostRefusedParagraphs;
    m_pageByPage = m_fixedPitch && layout == Layout::WhenAsked;
    if (layout == Layout::Now)
        layOut();
}

void ScreenplayPrintView::layOut() const
{
    std::call_once(m_laidOut, [this] {
        m_started.store(true, std::memory_order_release);
        layOutNow();
        finish();
    });
}

void ScreenplayPrintView::layOutNow() const
{
    if (m_fixedPitch && layOutFixedPitch(m_parts)) {
        m_partCount = m_parts;
        return;
    }
    if (m_parts > 1) {
        layOutInParts(m_parts);
        m_partCount = m_parts;
        return;
    }
    std::call_once(m_firstPartLaidOut, [this] { layOutFirst(m_elements.size()); });
    m_pageCount = pagesToPrint(m_layoutManager->pagesFromLayout());
    m_runs.reserve(1);
    m_runs.push_back({LaidOutGlyphRuns::fromDocument(*m_text)});
}

void ScreenplayPrintView::publish(LaidOutGlyphRuns&& runs, bool endsPart, qsizetype laidElements, double bottom) const
{
    const bool portable = runs.portable();
    m_runs.push_back({std::move(runs), endsPart});
    const std::lock_guard lock(m_progressMutex);
    m_drawable.store(m_runs.size(), std::memory_order_release);
    m_laidElements = laidElements;
    m_laidBottom = bottom;
    m_laidPortable = m_laidPortable && portable;
    m_progressed.notify_all();
}

void ScreenplayPrintView::finish() const
{
    const std::lock_guard lock(m_progressMutex);
    m_drawable.store(m_runs.size(), std::memory_order_release);
    m_laidElements = m_elements.size();
    m_laidPortable =
        std::all_of(m_runs.cbegin(), m_runs.cend(), [](const Stretch& stretch) { return stretch.runs.portable(); });
    m_done = true;
    m_progressed.notify_all();
}

ScreenplayPrintView::PageState ScreenplayPrintView::waitForPage(int page) const
{
    std::unique_lock lock(m_progressMutex);
    // A page is whole once the text reaches a later one: the lines still to come fall below it.
    const auto whole = [&] { return ScreenplayLayoutManager::pagesFromBottom(m_laidBottom, pageStride) > page; };
    m_progressed.wait(lock, [&] { return m_done || !m_laidPortable || whole(); });
    if (!m_laidPortable)
        return PageState::ThisThread;
    return whole() || page <= m_pageCount ? PageState::LaidOut : PageState::Past;
}

int ScreenplayPrintView::pagesBefore(qsizetype element) const
{
    std::unique_lock lock(m_progressMutex);
    m_progressed.wait(lock, [&] { return m_done || m_laidElements > element; });
    return ScreenplayLayoutManager::pagesFromBottom(m_elementTops.at(element), pageStride);
}

std::optional<int> ScreenplayPrintView::pagesBeforeIfLaidOut(qsizetype element) const
{
    const std::lock_guard lock(m_progressMutex);
    if (!m_done && m_laidElements <= element)
        return std::nullopt;
    return ScreenplayLayoutManager::pagesFromBottom(m_elementTops.at(element), pageStride);
}

bool ScreenplayPrintView::layOutFixedPitch(int parts) const
{
    FixedPitchParagraphs paragraphs;
    const qsizetype count = m_elements.size();
    double y = 0;
    int stretches = 0;
    // Laid out in one go, the runs are kept by part. Page by page, each run of paragraphs that reaches a
    // new page is kept and told at once (at most one a paragraph, and one at each part's end).
    QList<LaidOutGlyphRuns> laid;
    laid.reserve(parts);
    if (m_pageByPage) {
        m_elementTops.resize(size_t(count));
        m_runs.reserve(size_t(count + parts) + 1);
    }
    int pages = 1;
    // The parts keep the element ranges a layout in parts gives them.
    for (int part = 0; part < parts; ++part) {
        LaidOutGlyphRuns runs;
        const qsizetype end = count * (part + 1) / parts;
        for (qsizetype i = count * part / parts; i < end;) {
            if (m_pageByPage)
                m_elementTops[size_t(i)] = y;
            if (paragraphs.layOut(m_elements[i], y, runs)) {
                ++i;
            } else if (++stretches <= mostRefusedStretches) {
                // The refused paragraphs up to the next one laid out here, in a document from where the one
                // before ends.
                qsizetype next = i + 1;
                while (next < end && !FixedPitchParagraphs::knowsCharacters(m_elements[next].text())) {
                    if (m_pageByPage)
                        m_elementTops[size_t(next)] = y;
                    ++next;
                }
                double bottom = y;
                runs.append(layOutPart(m_elements.sliced(i, next - i), y, bottom));
                y = bottom;
                i = next;
            } else if (!m_pageByPage) {
                return false;
            } else {
                // The pages laid out so far may be drawn already: the rest in one document from here.
                std::fill(m_elementTops.begin() + i, m_elementTops.end(), y);
                double bottom = y;
                runs.append(layOutPart(m_elements.sliced(i), y, bottom));
                publish(std::move(runs), true, count, bottom);
                m_pageCount = pagesToPrint(ScreenplayLayoutManager::pagesFromBottom(bottom, pageStride));
                return true;
            }
            if (m_pageByPage) {
                if (const int reached = ScreenplayLayoutManager::pagesFromBottom(y, pageStride); reached > pages) {
                    pages = reached;
                    publish(std::exchange(runs, LaidOutGlyphRuns()), false, i, y);
                }
            }
        }
        if (m_pageByPage)
            publish(std::move(runs), true, end, y);
        else
            laid.append(std::move(runs));
    }
    if (!m_pageByPage) {
        m_runs.reserve(size_t(laid.size()));
        for (LaidOutGlyphRuns& runs : laid)
            m_runs.push_back({std::move(runs)});
    }
    m_pageCount = pagesToPrint(ScreenplayLayoutManager::pagesFromBottom(y, pageStride));
    return true;
}

const ScreenplayLayoutManager& ScreenplayPrintView::layoutManager() const
{
    layOut();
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

void ScreenplayPrintView::layOutInParts(int parts) const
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
    m_runs.reserve(size_t(parts));
    for (Part& part : laid)
        m_runs.push_back({std::move(part.runs)});
}

bool ScreenplayPrintView::drawsFromAnyThread() const
{
    layOut();
    return std::all_of(m_runs.cbegin(), m_runs.cend(), [](const Stretch& stretch) { return stretch.runs.portable(); });
}

ScreenplayPrintView::~ScreenplayPrintView() = default;

QSizeF ScreenplayPrintView::size() const
{
    return QSizeF(pageWidth, pageCount() * pageStride - pageGap);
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
    // The runs laid out so far, those of a part as one set; those the clip does not meet draw nothing.
    const QPen pen = painter.pen();
    const size_t drawable = m_drawable.load(std::memory_order_acquire);
    for (size_t i = 0; i < drawable; ++i) {
        const Stretch& stretch = m_runs[i];
        if (stretch.runs.meets(clip))
            stretch.runs.drawRuns(painter, clip, pen, texts);
        if (stretch.endsPart)
            painter.setPen(pen);
    }
    painter.restore();
    painter.restore();
}
