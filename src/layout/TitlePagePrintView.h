#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QRectF>
#include <QString>

class PdfGlyphTexts;
class QColor;
class QPainter;

// The printed title page, 612 x 792 points: the title-page image, then the six text fields at their
// fixed rectangles, from the view's own copy of the script model. Fields that are empty or still hold
// an earlier version's hint text, and an image that cannot be read, are left out without complaint.
class TitlePagePrintView {
public:
    explicit TitlePagePrintView(QuirewellDocumentModel model);

    const QuirewellDocumentModel& model() const { return m_model; }

    // Draws the part of the page inside `dirty`, in page coordinates (origin at the top-left corner);
    // `texts`, when given, is told the glyphs drawn.
    void draw(QPainter& painter, const QRectF& dirty, PdfGlyphTexts* texts = nullptr) const;

    // The rectangle of a text field on the page; empty for a key that is not one of the six.
    static QRectF fieldRect(const QString& key);
    // The colour a field's stored colour prints in: the default "#f1f1f1" (any case) and anything that
    // is not "#" and six hexadecimal digits print black.
    static QColor printColor(const QString& color);
    // How a field's stored alignment lines its text up; anything but "left", "right" and "justify" centres.
    static Qt::Alignment fieldAlignment(const TitlePageAlignWord& align);
    // An image of `imageSize` scaled to fit inside `box` and centred in it; the box itself for an image
    // without area.
    static QRectF imageAspectFitRect(const QSizeF& imageSize, const QRectF& box);

private:
    void drawImage(QPainter& painter) const;
    void drawField(QPainter& painter, const QString& key, PdfGlyphTexts* texts) const;

    QuirewellDocumentModel m_model;
};
