// Glyphs of characters beyond the Basic Multilingual Plane get their text into the PDF writer's text maps,
// and only where the file holds the very glyphs that were drawn.
#include "PopplerText.h"

#include "layout/PdfGlyphTexts.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text a reader gets from the first page of the PDF.
QString readBack(const QByteArray& pdf)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"page.pdf"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    const QList<PopplerText::Page> pages = PopplerText::pages(file.fileName());
    QStringList lines;
    for (const PopplerText::Line& line : pages.value(0).lines)
        lines.append(line.text);
    return lines.join(u'\n');
}

// A PDF of one line of text, laid out and drawn glyph run by glyph run, as the print views draw; the runs
// and their texts go to `texts`.
QByteArray drawn(const QString& text, PdfGlyphTexts& texts)
{
    QTextLayout layout(text, QFont(u"Courier Prime"_s, 12));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(400);
    layout.endLayout();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setResolution(72);
        QPainter painter(&writer);
        const auto beyondBmp = PdfGlyphTexts::ofLine(line, text, 0, int(text.size()));
        for (const QGlyphRun& run : line.glyphRuns()) {
            painter.drawGlyphRun(QPointF(72, 72), run);
            texts.drew(run.rawFont(), run.glyphIndexes(), PdfGlyphTexts::inFont(beyondBmp, run.rawFont()));
        }
    }
    return data;
}

TEST(PdfGlyphTexts, GlyphsBeyondTheBmpReadAsTheirText)
{
    const QString line = u"Owl 🦉 and moon 🌙, owl 🦉."_s;
    PdfGlyphTexts texts;

    const QByteArray pdf = drawn(line, texts);

    ASSERT_TRUE(texts.hasTexts());
    EXPECT_FALSE(readBack(pdf).contains(u"🦉"_s)) << "the writer's own maps leave the emoji out";
    EXPECT_EQ(readBack(texts.addedTo(pdf)).toStdString(), line.toStdString());
}

// A face whose glyph count in the file is not the count drawn (a glyph drawn that the drawing did not
// tell, say) might number its glyphs otherwise: its map is left as the writer made it.
TEST(PdfGlyphTexts, AFaceThatHoldsOtherGlyphsKeepsItsMap)
{
    PdfGlyphTexts texts;
    const QByteArray pdf = drawn(u"Owl 🦉."_s, texts);
    const QRawFont symbols = QRawFont::fromFont(QFont(u"Symbola"_s, 12));
    ASSERT_TRUE(symbols.isValid());
    texts.drew(symbols, symbols.glyphIndexesForString(u"🌙"_s), {});

    EXPECT_EQ(texts.addedTo(pdf), pdf);
}

TEST(PdfGlyphTexts, TextWithinTheBmpNeedsNothing)
{
    PdfGlyphTexts texts;

    const QByteArray pdf = drawn(u"Zoë → café ✓"_s, texts);

    EXPECT_FALSE(texts.hasTexts());
    EXPECT_EQ(texts.addedTo(pdf), pdf);
    EXPECT_EQ(readBack(pdf).toStdString(), "Zoë → café ✓");
}

TEST(PdfGlyphTexts, CharactersBeyondTheBmp)
{
    EXPECT_TRUE(PdfGlyphTexts::beyondBmp(u"a 🙂"_s));
    EXPECT_TRUE(PdfGlyphTexts::beyondBmp(u"𓀀"_s));
    EXPECT_FALSE(PdfGlyphTexts::beyondBmp(u"שלום → ✓"_s));
    EXPECT_FALSE(PdfGlyphTexts::beyondBmp(QString()));
}

} // namespace
