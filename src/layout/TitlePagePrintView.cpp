/*
 * Paints the title page from a model the view holds: white paper first, then the image, then the
 * text fields, so text lies over the picture. Each field has a fixed rectangle, looked up by the
 * same key that finds its text and style in the model. A field's text is laid out afresh at each
 * draw, and its glyphs are also reported when the caller passes a PdfGlyphTexts.
 */
#include "layout/TitlePagePrintView.h"

#include "layout/PdfGlyphTexts.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayTextBuilder.h"
#include "model/NativeTitlePage.h"
#include "layout/TitlePageImageData.h"
#include "platform/TextCase.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr double fieldLineHeight = 18;

struct Field {
    const char16_t* key;
    QRectF rect;
};

// In the order they are drawn.
const Field fields[] = {
    {u"title", QRectF(126, 197, 360, 62)},   {u"credit", QRectF(141, 270, 330, 40)},
    {u"authors", QRectF(111, 313, 390, 58)}, {u"source", QRectF(91, 403, 430, 126)},
    {u"contact", QRectF(54, 680, 260, 72)},  {u"draftDate", QRectF(358, 680, 200, 72)},
};

} // namespace

TitlePagePrintView::TitlePagePrintView(QuirewellDocumentModel model)
    : m_model(std::move(model))
{}

QRectF TitlePagePrintView::fieldRect(const QString& key)
{
    for (const Field& field : fields) {
        if (key == QStringView(field.key))
            return field.rect;
    }
    // An unknown key gets an empty rectangle, whose zero height leaves drawField() no room for a
    // line.
    return {};
}

QColor TitlePagePrintView::printColor(const QString& color)
{
    // This near-white would hardly show on the white paper, so it prints black.
    if (color.compare(u"#f1f1f1", Qt::CaseInsensitive) == 0)
        return Qt::black;
    // Anything but # and six hex digits, in either case, prints black, including short forms such
    // as #fff and colour names.
    if (color.size() != 7 || !color.startsWith(u'#'))
        return Qt::black;
    uint value = 0;
    for (QChar c : QStringView(color).mid(1)) {
        const int digit = QStringView(u"0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return Qt::black;
        value = value * 16 + uint(digit);
    }
    // For #ff8000 the value is 0xff8000, which splits into red 255, green 128 and blue 0.
    return QColor::fromRgbF(((value >> 16) & 0xff) / 255.0f, ((value >> 8) & 0xff) / 255.0f, (value & 0xff) / 255.0f);
}

QRectF TitlePagePrintView::imageAspectFitRect(const QSizeF& imageSize, const QRectF& box)
{
    // Written as a negated test so that a NaN size is caught along with zero and negative ones,
    // before the divisions below.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return box;
    // The smaller ratio keeps the whole picture inside the box: 400 x 200 in a 200 x 200 box
    // scales by 0.5 to 200 x 100, centred with 50 free above and below.
    const double scale = std::min(box.width() / imageSize.width(), box.height() / imageSize.height());
    const QSizeF size = imageSize * scale;
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void TitlePagePrintView::draw(QPainter& painter, const QRectF& dirty, PdfGlyphTexts* texts) const
{
    // Only this fill is limited to `dirty`; the image and the fields are drawn whole each time.
    painter.fillRect(dirty, Qt::white);
    drawImage(painter);
    for (const Field& field : fields)
        drawField(painter, QString::fromUtf16(field.key), texts);
}

void TitlePagePrintView::drawImage(QPainter& painter) const
{
    const JSONObject* titlePage = m_model.titlePage.as<JSONObject>();
    if (!titlePage || titlePage->isEmpty())
        return;
    const JSONValue dataURLValue = titlePage->value(QStringLiteral("imageDataUrl"));
    const QString* dataURL = dataURLValue.as<QString>();
    if (!dataURL)
        return;
    // The editor's decoder: the same strict reading, and the same limit on what a picture may take.
    const QImage image = TitlePageImageData::decode(*dataURL);
    if (image.isNull())
        return;
    const NativeTitlePageImageLayout frame = m_model.titlePageImageLayout();
    // The layout stores the frame's centre, while QRectF wants its top-left corner.
    const QRectF box(frame.x - frame.width / 2, frame.y - frame.height / 2, frame.width, frame.height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageAspectFitRect(image.size(), box), image, QRectF(image.rect()));
    painter.restore();
}

void TitlePagePrintView::drawField(QPainter& painter, const QString& key, PdfGlyphTexts* texts) const
{
    const QString stored = m_model.titlePageFields().value(key);
    const QString text = key == u"title" ? TextCase::upper(stored) : stored;
    if (text.isEmpty())
        return;
    // Placeholders are compared with the stored text, not the upper-cased title, and with line
    // breaks unified and outer spaces trimmed, so one stored with \r\n is still recognised and
    // left off the page.
    QString normalized = stored;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (NativeTitlePage::legacyPlaceholders().contains(normalized.trimmed()))
        return;

    const NativeTitlePageStyle style = m_model.titlePageStyle(key);
    QFont font = ScreenplayFormatting::font();
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strike);

    const QRectF rect = fieldRect(key);
    QTextLayout layout(ScreenplayTextBuilder::paragraphText(text), font);
    QTextOption option(TitlePagePrintView::fieldAlignment(style.align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    // Lines 18 points apart from the rectangle's top, the text on each line's bottom; only whole lines
    // that fit the rectangle are drawn.
    const double descent = QFontMetricsF(font).descent();
    layout.beginLayout();
    // The 62-point title rectangle takes three lines (54 points); a fourth would need 72, so the
    // text after the third is left out.
    for (int i = 0; (i + 1) * fieldLineHeight <= rect.height(); ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // A line's position is its top, so taking off its own ascent puts the baseline at a
        // multiple of 18 less the font's descent. Baselines stay 18 apart even where a line's
        // ascent differs.
        line.setPosition(QPointF(0, (i + 1) * fieldLineHeight - descent - line.ascent()));
    }
    layout.endLayout();

    painter.save();
    painter.setPen(printColor(style.color));
    layout.draw(&painter, rect.topLeft());
    painter.restore();
    if (!texts)
        return;
    // The glyphs as the layout draws them: line by line, each line's runs in the order they stand.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The test covers the field's whole text; when it fails, ofLine() is skipped and each run
        // is matched against an empty list.
        const QList<PdfGlyphTexts::FontGlyphText> beyondBmp = PdfGlyphTexts::beyondBmp(layout.text())
            ? PdfGlyphTexts::ofLine(line, layout.text(), line.textStart(), line.textStart() + line.textLength())
            : QList<PdfGlyphTexts::FontGlyphText>();
        for (const QGlyphRun& run : line.glyphRuns())
            texts->drew(run.rawFont(), run.glyphIndexes(), PdfGlyphTexts::inFont(beyondBmp, run.rawFont()));
    }
}

Qt::Alignment TitlePagePrintView::fieldAlignment(const TitlePageAlignWord& align)
{
    switch (align.value()) {
    case TitlePageAlign::Left:
        return Qt::AlignLeft;
    case TitlePageAlign::Right:
        return Qt::AlignRight;
    case TitlePageAlign::Justify:
        return Qt::AlignJustify;
    case TitlePageAlign::Center:
    case TitlePageAlign::Other:
        break;
    }
    // Center and Other both end here. The alignment is horizontal only, since drawField() sets
    // each line's height on the page itself.
    return Qt::AlignHCenter;
}
