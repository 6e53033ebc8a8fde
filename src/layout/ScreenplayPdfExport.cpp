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

// Pages [first, end) of the view as a PDF of their own; nothing when they could not be drawn. The glyphs
// drawn are `followed` only where some have no text in the writer's maps (hasTextBeyondBmp).
std::optional<QByteArray> pagesPdf(const ScreenplayDocumentPrintView& view, int first, int end, bool followed)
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
        rendered = view.render(writer, first, end, followed ? &texts : nullptr);
    }
    if (!rendered || data.isEmpty())
        return std::nullopt;
    return texts.addedTo(data);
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

} // namespace

namespace ScreenplayPdfExport {

std::expected<QByteArray, ScreenplayExportError> pdfData(const ScreenplayDocumentPrintView& view)
{
    const int parts = partCount(view);
    const bool followed = hasTextBeyondBmp(view.titlePageView().model());
    auto data = parts > 1 ? pdfInParts(view, parts, followed) : std::nullopt;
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
    return write(ScreenplayDocumentPrintView(model), path);
}

} // namespace ScreenplayPdfExport
