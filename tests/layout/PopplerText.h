#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// What poppler's command-line tools read from a PDF file: the page count and size, and the positioned
// text lines of every page.
namespace PopplerText {

struct Line {
    QRectF box; // in points from the page's top-left corner
    QString text;
};

struct Page {
    QSizeF size;
    QList<Line> lines;
};

struct Info {
    int pages = 0;
    QString pageSize; // as pdfinfo writes it, "612 x 792 pts (letter)"
    QString title;    // the document's title, empty when it has none
};

// Empty (pages 0) when pdfinfo fails.
Info info(const QString& pdfPath);
// The text lines of every page in reading order; empty when pdftotext fails.
QList<Page> pages(const QString& pdfPath);
// Poppler's picture of every page at `dpi`, in grey, as the bytes of each page's image file; empty when
// pdftoppm fails.
QList<QByteArray> pageImages(const QString& pdfPath, int dpi);

} // namespace PopplerText
