#include "layout/ScreenplayPdfExport.h"

#include "platform/FileReplacement.h"

#include "layout/LayoutLogging.h"
#include "layout/PdfGlyphTexts.h"
#include "layout/PdfPartsJoin.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/TitlePagePrintView.h"
#include "model/QuirewellDocumentModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

QString ScreenplayExportError::message() const
{
    const QString name = QFileInfo(path).fileName();
    // The disk's refusal is said in the writer's terms; the system's own text adds nothing to it.
    if (kind == Kind::Write && refusal != DiskRefusal::Other)
        return FileWriteFailure::message(refusal, name);
    const QString text = kind == Kind::Render
        ? QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be made.").arg(name)
        : QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be saved.").arg(name);
    return reason.isEmpty() ? text : text + u' ' + reason;
}

namespace {

// A script is written in parts of at least this many pages, each by its own PDF writer in its own thread.
// Each part carries its own subset of the font (some 12 KB a face), so parts are long; a long script takes
// up to ten, which shortens its export more than their fonts lengthen the file (some 6 % at 500 pages).
constexpr int pagesPerPart = 24;
constexpr int mostParts = 10;
// Written while laid out, the parts are counted before the pages are: some 20 pages of elements each.
constexpr qsizetype elementsPerPart = 512;

// Whether the script holds a character beyond the Basic Multilingual Plane, whose glyph the PDF writer
// leaves without text.
bool hasTextBeyondBmp(const QuirewellDocumentModel& model)
{
    const QMap<QString, QString> fields = model.titlePageFields();
    return std::any_of(model.elements.cbegin(), model.elements.cend(),
                       [](const ScreenplayElement& element) { return PdfGlyphTexts::beyondBmp(element.text()); })
        || std::any_of(fields.cbegin(), fields.cend(),
                       [](const QString& field) { return PdfGlyphTexts::beyondBmp(field); });
}

// The pages `next` gives (ScreenplayDocumentPrintView::render) as a PDF of their own; nothing when they
// could not be drawn. The glyphs drawn are `followed` only where some have no text in the writer's maps
// (hasTextBeyondBmp).
std::optional<QByteArray> pagesPdf(const ScreenplayDocumentPrintView& view, const std::function<int()>& next,
                                   bool followed)
{
    PdfGlyphTexts texts;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    bool rendered = false;
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(ScreenplayPrintView::pageLayout());
        // Pages are drawn in points and scaled to the device; 16 device units to the point keep the
        // layout's positions in the file to a small fraction of a point.
        writer.setResolution(72 * 16);
        writer.setCreator(QCoreApplication::applicationName());
        // The document's title, as a reader's window and list show it; the first part's stands for all.
        writer.setTitle(view.titlePageView().model().meta.title);
        rendered = view.render(writer, next, followed ? &texts : nullptr);
    }
    if (!rendered || data.isEmpty())
        return std::nullopt;
    return texts.addedTo(data);
}

// Pages [first, end) of the view as a PDF of their own.
std::optional<QByteArray> pagesPdf(const ScreenplayDocumentPrintView& view, int first, int end, bool followed)
{
    int page = first;
    return pagesPdf(
        view, [&] { return page < end ? page++ : -1; }, followed);
}

int partCount(const ScreenplayDocumentPrintView& view)
{
    if (!view.drawsFromAnyThread())
        return 1;
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    return std::clamp(view.pageCount() / pagesPerPart, 1, std::min(threads, mostParts));
}

// The view's pages in `parts` parts written at once: pool threads write all but the last, which the
// calling thread writes before it joins the parts in order as they are done. A part no pool thread has
// started by the time it is wanted is written by the calling thread, so the export never waits on a busy
// pool. The parts are of one length: the pool's threads write no faster than the calling thread (they
// share the machine with it), so a shorter last part only leaves the calling thread waiting for them.
std::optional<QByteArray> pdfInParts(const ScreenplayDocumentPrintView& view, int parts, bool followed)
{
    const int pages = view.pageCount();
    struct Part {
        int first = 0;
        int end = 0;
        std::optional<QByteArray> pdf;
        PdfPartsJoin::Part read;
        QSemaphore done;
        std::unique_ptr<QRunnable> task;
    };
    std::vector<Part> written(parts);
    const auto start = [&](int i) { return pages * i / parts; };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < parts; ++i) {
        Part& part = written[i];
        part.first = start(i);
        part.end = start(i + 1);
        part.task.reset(QRunnable::create([&view, &part, followed] {
            part.pdf = pagesPdf(view, part.first, part.end, followed);
            if (part.pdf)
                part.read = PdfPartsJoin::read(*part.pdf);
            part.done.release();
        }));
        part.task->setAutoDelete(false);
        if (i + 1 < parts)
            pool->start(part.task.get());
    }
    written.back().task->run();
    PdfPartsJoin joined(parts);
    bool ok = true;
    for (int i = 0; i < parts; ++i) {
        Part& part = written[i];
        if (i + 1 < parts && pool->tryTake(part.task.get()))
            part.task->run();
        part.done.acquire();
        ok = ok && joined.add(part.read);
    }
    return ok ? joined.written() : std::nullopt;
}

// Where a script laid out page by page is cut into parts, by element: the first element of each part
// after the first. The pool's threads write all parts but the last, each from when the layout reaches
// its first element, and the calling thread writes the last once it has laid the script out; so the
// parts are longer the sooner they start, for all to end at once. Laying a page out takes about an
// eighth of what writing it takes, but the pool's parts, written beside the layout, go slower than the
// calling thread's after it, so the layout is counted as a sixteenth: at 480 pages on three busy cores
// the parts then ended 7-50 ms apart (22-47 ms with an eighth, the calling thread's part, which the
// export waits on last, once first by 45 ms).
std::vector<qsizetype> partStarts(qsizetype elements, int parts)
{
    constexpr double layoutShare = 0.0625;
    // In shares of the whole writing: part i starts at layoutShare x_i, where x_i is its first element's
    // share of the script, and ends at t; the last starts at layoutShare. Then x_1 = t and
    // x_(i+1) = x_i (1 - layoutShare) + t, and the last part takes 1 - x_(parts-1) = t - layoutShare.
    const double kept = 1 - layoutShare;
    const double t = (1 + layoutShare) / (1 + (1 - std::pow(kept, parts - 1)) / layoutShare);
    std::vector<qsizetype> starts;
    double share = 0;
    for (int i = 1; i < parts; ++i) {
        share = share * kept + t;
        starts.push_back(std::clamp(qsizetype(std::llround(share * double(elements))), qsizetype(1), elements - 1));
    }
    return starts;
}

// The view's pages written while its script is laid out in this thread, page by page: pool threads write
// their parts' pages as the layout gets to them, and the calling thread the last part after the layout,
// then joins the parts in order. A part no pool thread has started by the time it is wanted is written by
// the calling thread. Nothing, with nothing laid out, for a script of one part: a pool thread would write
// it no sooner than this thread after the layout, having first to find the fonts for itself. Nothing
// also when the parts could not be written so, or some lines draw in this thread only. The caller then
// writes the laid-out view as any other.
std::optional<QByteArray> pdfWhileLaidOut(const ScreenplayDocumentPrintView& view, bool followed)
{
    const ScreenplayPrintView& script = view.screenplayView();
    const qsizetype elements = script.elements().size();
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    const int parts = int(std::clamp<qsizetype>(elements / elementsPerPart, 1, std::min(threads, mostParts)));
    if (parts == 1)
        return std::nullopt;
    const std::vector<qsizetype> starts = partStarts(elements, parts);
    struct Part {
        std::optional<QByteArray> pdf;
        PdfPartsJoin::Part read;
        QSemaphore done;
        std::unique_ptr<QRunnable> task;
    };
    std::vector<Part> written(parts);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < parts; ++i) {
        Part& part = written[i];
        part.task.reset(QRunnable::create([&script, &view, &part, &starts, i, parts, followed] {
            // The part's pages: from the page the layout stood on at its first element (the title page for
            // the first part) to the one before where the next part starts, each once it is laid out.
            int page = i == 0 ? 0 : script.pagesBefore(starts[size_t(i - 1)]);
            bool whole = true;
            const auto next = [&]() -> int {
                if (page > 0) {
                    const ScreenplayPrintView::PageState state = script.waitForPage(page);
                    whole = state != ScreenplayPrintView::PageState::ThisThread;
                    if (state != ScreenplayPrintView::PageState::LaidOut)
                        return -1;
                }
                // Until the layout has passed the next part's first element, the page the layout stands
                // on, and so every page laid out whole, is before the next part's first.
                if (i + 1 < parts) {
                    if (const auto end = script.pagesBeforeIfLaidOut(starts[size_t(i)]); end && page >= *end)
                        return -1;
                }
                return page++;
            };
            part.pdf = pagesPdf(view, next, followed);
            if (!whole)
                part.pdf.reset();
            if (part.pdf)
                part.read = PdfPartsJoin::read(*part.pdf);
            part.done.release();
        }));
        part.task->setAutoDelete(false);
        if (i + 1 < parts)
            pool->start(part.task.get());
    }
    script.layOut();
    written.back().task->run();
    PdfPartsJoin joined(parts);
    bool ok = true;
    for (Part& part : written) {
        if (pool->tryTake(part.task.get()))
            part.task->run();
        part.done.acquire();
        ok = ok && part.pdf && joined.add(part.read);
    }
    if (!ok || !script.drawsFromAnyThread())
        return std::nullopt;
    return joined.written();
}

} // namespace

namespace ScreenplayPdfExport {

std::expected<QByteArray, ScreenplayExportError> pdfData(const ScreenplayDocumentPrintView& view)
{
    const bool followed = hasTextBeyondBmp(view.titlePageView().model());
    std::optional<QByteArray> data;
    // A view not laid out yet is laid out here while its first pages are written.
    if (!view.screenplayView().layOutStarted() && view.screenplayView().laysOutPageByPage())
        data = pdfWhileLaidOut(view, followed);
    const int parts = data ? 1 : partCount(view);
    if (!data && parts > 1)
        data = pdfInParts(view, parts, followed);
    // A script written in parts that could not be joined is written by one writer.
    if (!data)
        data = pagesPdf(view, 0, view.pageCount(), followed);
    if (!data)
        return std::unexpected(ScreenplayExportError{ScreenplayExportError::Kind::Render, {}, {}});
    return *data;
}

std::expected<void, ScreenplayExportError> write(const ScreenplayDocumentPrintView& view, const QString& path)
{
    auto data = pdfData(view);
    if (!data) {
        ScreenplayExportError error = data.error();
        error.path = path;
        return std::unexpected(error);
    }
    if (auto replaced = replaceFileWhole(path, *data); !replaced) {
        qCWarning(lcLayout) << "PDF export to" << path << "failed:" << replaced.error().reason;
        return std::unexpected(ScreenplayExportError{ScreenplayExportError::Kind::Write, path, replaced.error().reason,
                                                     replaced.error().refusal});
    }
    return {};
}

std::expected<void, ScreenplayExportError> write(const QuirewellDocumentModel& model, const QString& path)
{
    return write(ScreenplayDocumentPrintView(model, ScreenplayPrintView::Layout::WhenAsked), path);
}

} // namespace ScreenplayPdfExport
