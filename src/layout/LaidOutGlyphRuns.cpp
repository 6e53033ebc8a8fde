/*
 * Copies the glyph runs of a laid-out text document into flat lists, so that they can be painted
 * later, whole or clipped, without the document. A block names its lines and a line names its runs
 * by a first index and an end index one past the last, and a run names its font by index; whatever
 * joins two lists has to shift these indexes. Runs are placed from their block's position, and
 * lines are measured from it in 1/64 point. Drawing searches the blocks by their bottoms, so
 * blocks must stay in order down the page. Raw fonts serve just the thread that took them, and
 * elsewhere each font is made again from its description.
 */
#include "layout/LaidOutGlyphRuns.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QLineF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The text engine's fixed-point value of a length: 1/64 point, rounded.
int fixed(double value)
{
    // Halves round away from zero, so 12.3 becomes 787 (from 787.2) and 0.01 becomes 1. Line tops,
    // heights and clip edges all pass through here and can then be compared as whole numbers.
    return int(std::lround(value * 64));
}

// Whether `found` is the face and size of `raw`. Two raw fonts of one face compare unequal when the text
// engine made them apart (a fallback font found afresh), so the face is told by its names, its size and
// its header table, which holds the font file's own checksum and dates.
bool sameFace(const QRawFont& found, const QRawFont& raw)
{
    if (found == raw)
        return true;
    // The table is compared last, so it is read only for fonts whose names, weight, slant and size
    // already agree.
    return found.isValid() && raw.isValid() && found.familyName() == raw.familyName()
        && found.styleName() == raw.styleName() && found.weight() == raw.weight() && found.style() == raw.style()
        && qFuzzyCompare(found.pixelSize(), raw.pixelSize()) && found.fontTable("head") == raw.fontTable("head");
}

// The description that finds `raw` again: its family, style, weight, slant and pixel size.
QFont describe(const QRawFont& raw, const QFont& like)
{
    // Starting from the format's font keeps the properties that are not overwritten below.
    QFont font(like);
    font.setFamilies({raw.familyName()});
    font.setStyleName(raw.styleName());
    font.setWeight(raw.weight() > 0 ? QFont::Weight(raw.weight()) : like.weight());
    font.setStyle(raw.style());
    // A font description takes whole pixels: a raw font of 12.5 is described as 13, and the second
    // comparison in fontFor() then finds another size and clears m_portable.
    font.setPixelSize(int(std::lround(raw.pixelSize())));
    return font;
}

} // namespace

// Blocks, lines and runs are appended in document order, so the lines of a block and the runs of a
// line lie next to each other and two indexes are enough to name them.
LaidOutGlyphRuns LaidOutGlyphRuns::fromDocument(const QTextDocument& document)
{
    LaidOutGlyphRuns runs;
    runs.m_thread = QThread::currentThreadId();
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        Block laid;
        laid.position = text->position();
        const QRectF box = layout->blockBoundingRect(block);
        // A block with a null box gets its own top as its bottom. The bottom of a null rectangle
        // would be 0, out of order among the others, and the binary search in drawRuns() needs
        // them ascending.
        laid.bottom = box.isNull() ? laid.position.y() : box.bottom();
        laid.firstLine = runs.m_lines.size();
        // The block's formats, read once: most blocks have one.
        struct Span {
            int from;
            int to;
            QTextCharFormat format;
            QBrush brush;
            QTextCharFormat::UnderlineStyle underline;
            QColor decorationColor;
            bool overline;
            bool strikeOut;
        };
        QList<Span> spans;
        const QString blockText = block.text();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragment positions count from the start of the document, line positions from the
            // start of the block: a fragment at 104 in a block at 100, 6 characters long, spans 4
            // to 10.
            const int from = fragment.position() - block.position();
            const QTextCharFormat format = fragment.charFormat();
            spans.append({from, from + fragment.length(), format, format.foreground(), format.underlineStyle(),
                          format.underlineColor(), format.fontOverline(), format.fontStrikeOut()});
        }
        // The advance of a decorated run's last glyph must be measured with the same metrics as
        // the layout used, or its underline would end beside the text's edge.
        const QRawFont::LayoutFlags advances = text->textOption().useDesignMetrics()
            ? QRawFont::LayoutFlags(QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics)
            : QRawFont::LayoutFlags(QRawFont::SeparateAdvances);
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            Line entry;
            entry.firstRun = runs.m_runs.size();
            entry.top = fixed(line.y());
            entry.height = fixed(line.ascent() + line.descent());
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            for (const Span& span : spans) {
                // The part of the format that falls on this line: characters 40 to 60 on a line of
                // 20 to 50 give 40 to 50. Asking for glyph runs one format at a time is what ties
                // each run to its brush and decorations.
                const int from = std::max(span.from, lineStart);
                const int to = std::min(span.to, lineEnd);
                if (from >= to)
                    continue;
                const QList<PdfGlyphTexts::FontGlyphText> beyondBmp =
                    PdfGlyphTexts::beyondBmp(QStringView(blockText).mid(from, to - from))
                    ? PdfGlyphTexts::ofLine(line, blockText, from, to)
                    : QList<PdfGlyphTexts::FontGlyphText>();
                for (const QGlyphRun& glyphRun : line.glyphRuns(from, to - from)) {
                    // The code below takes the first position and the last glyph, which an empty
                    // run does not have.
                    if (glyphRun.glyphIndexes().isEmpty())
                        continue;
                    Run run;
                    run.font = runs.fontFor(glyphRun.rawFont(), span.format);
                    run.brush = span.brush;
                    run.glyphs = glyphRun.glyphIndexes();
                    run.positions = glyphRun.positions();
                    // Positions are kept relative to the first glyph: x of 70 and 77 become an
                    // origin of 70 and positions 0 and 7. The origin is a copy, so subtracting it
                    // from the first position does not change it for the rest.
                    run.origin = run.positions.first();
                    for (QPointF& position : run.positions)
                        position -= run.origin;
                    run.underline = span.underline;
                    run.decorationColor = span.decorationColor;
                    run.overline = span.overline;
                    run.strikeOut = span.strikeOut;
                    if (!beyondBmp.isEmpty())
                        run.texts = PdfGlyphTexts::inFont(beyondBmp, glyphRun.rawFont());
                    if (run.underline != QTextCharFormat::NoUnderline || run.overline || run.strikeOut) {
                        // A run's decorations span its glyphs' advances, as the layout's do: the line's
                        // trailing spaces, which have no glyphs here, are left out.
                        const QList<QPointF> last =
                            glyphRun.rawFont().advancesForGlyphIndexes(QList<quint32>{run.glyphs.last()}, advances);
                        // The positions are already relative, so this is the distance from the
                        // run's start to the end of its last glyph: glyphs at 0, 7 and 14 with an
                        // advance of 7 give 21.
                        run.width = run.positions.last().x() + (last.isEmpty() ? 0 : last.first().x());
                    }
                    runs.m_runs.append(std::move(run));
                }
            }
            // A line without glyphs is kept too, with both indexes equal; its top and height still
            // count when lines are chosen for a clip.
            entry.endRun = runs.m_runs.size();
            runs.m_lines.append(entry);
        }
        laid.endLine = runs.m_lines.size();
        runs.m_blocks.append(laid);
    }
    return runs;
}

// Returns the index of the entry for `raw`, adding one if there is none. The raw font alone
// decides the match, so a later run in the same raw font shares the description made from the
// first run's format.
int LaidOutGlyphRuns::fontFor(const QRawFont& raw, const QTextCharFormat& format)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].taken == raw)
            return int(i);
    }
    const QFont formatFont = format.font();
    Font font{formatFont, raw};
    // The format's font is tried first. It can lead to another face than the one drawn, as when
    // the glyphs came from a fallback font; then a description is built from the raw font itself.
    // If that does not find the face either, the runs are marked as not portable, but the entry is
    // still added and its raw font serves the thread that took it.
    if (!sameFace(QRawFont::fromFont(font.description), raw)) {
        font.description = describe(raw, formatFont);
        if (!sameFace(QRawFont::fromFont(font.description), raw))
            m_portable = false;
    }
    m_fonts.append(font);
    return int(m_fonts.size() - 1);
}

void LaidOutGlyphRuns::releaseTakenFonts()
{
    // With no thread recorded, rawFont() takes the description in every thread and does not return
    // the emptied raw fonts.
    m_thread = nullptr;
    for (Font& font : m_fonts)
        font.taken = QRawFont();
}

// Adds the other's blocks after these without moving them, so both must use the same coordinates
// and the other's blocks must lie below for drawRuns() to find them.
void LaidOutGlyphRuns::append(const LaidOutGlyphRuns& other)
{
    if (!m_thread)
        m_thread = other.m_thread;
    m_portable = m_portable && other.m_portable;
    // Maps the other's font indexes to the ones here: if its font 0 is found here as entry 2, its
    // runs with font 0 get 2. Raw font and description must both match, since either may be the
    // one used for drawing.
    QList<int> fonts;
    fonts.reserve(other.m_fonts.size());
    for (const Font& font : other.m_fonts) {
        qsizetype found = 0;
        while (found < m_fonts.size()
               && !(m_fonts[found].taken == font.taken && m_fonts[found].description == font.description))
            ++found;
        if (found == m_fonts.size())
            m_fonts.append(font);
        fonts.append(int(found));
    }
    const qsizetype lines = m_lines.size();
    const qsizetype runs = m_runs.size();
    for (Block block : other.m_blocks) {
        block.firstLine += lines;
        block.endLine += lines;
        m_blocks.append(block);
    }
    for (Line line : other.m_lines) {
        line.firstRun += runs;
        line.endRun += runs;
        m_lines.append(line);
    }
    for (Run run : other.m_runs) {
        run.font = fonts[run.font];
        m_runs.append(std::move(run));
    }
}

// Writes everything as text, one entry for each block, line and run. Seventeen significant digits
// tell any two different doubles apart, so even the smallest shift of a position shows when two
// descriptions are compared.
QStringList LaidOutGlyphRuns::description() const
{
    QStringList text;
    const auto point = [](const QPointF& p) {
        return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
    };
    for (const Block& block : m_blocks) {
        text.append(QStringLiteral("block at %1, bottom %2").arg(point(block.position)).arg(block.bottom, 0, 'g', 17));
        for (qsizetype l = block.firstLine; l < block.endLine; ++l) {
            const Line& line = m_lines[l];
            text.append(QStringLiteral("  line top %1, height %2").arg(line.top).arg(line.height));
            for (qsizetype r = line.firstRun; r < line.endRun; ++r) {
                const Run& run = m_runs[r];
                QStringList glyphs;
                for (qsizetype g = 0; g < run.glyphs.size(); ++g)
                    glyphs.append(QStringLiteral("%1@%2").arg(run.glyphs[g]).arg(point(run.positions[g])));
                // A brush of "none" means that the run is drawn in the pen the painter brings.
                text.append(
                    QStringLiteral("    run at %1 in %2, brush %3, width %4, decorations %5 %6 %7 %8, texts %9: %10")
                        .arg(point(run.origin), m_fonts[run.font].description.toString(),
                             run.brush.style() == Qt::NoBrush ? QStringLiteral("none")
                                                              : run.brush.color().name(QColor::HexArgb))
                        .arg(run.width, 0, 'g', 17)
                        .arg(int(run.underline))
                        .arg(run.decorationColor.isValid() ? run.decorationColor.name(QColor::HexArgb)
                                                           : QStringLiteral("-"))
                        .arg(run.overline)
                        .arg(run.strikeOut)
                        .arg(run.texts.size())
                        .arg(glyphs.join(u' ')));
            }
        }
    }
    return text;
}

QRawFont LaidOutGlyphRuns::rawFont(int font) const
{
    // A raw font belongs to the thread that made it: others find theirs from the description.
    if (m_thread && QThread::currentThreadId() == m_thread)
        return m_fonts[font].taken;
    return QRawFont::fromFont(m_fonts[font].description);
}

bool LaidOutGlyphRuns::meets(const QRectF& clip) const
{
    // As draw() picks its blocks: none ends below the clip's top, or the first starts below its bottom.
    if (m_blocks.isEmpty())
        return false;
    // An invalid clip, which includes one without width or height, stands for no clipping. The
    // edges differ: with blocks from 100 to 400, a clip that starts at 400 misses them, while one
    // that ends at 100 meets them.
    return !clip.isValid() || (clip.top() < m_blocks.last().bottom && m_blocks.first().position.y() <= clip.bottom());
}

void LaidOutGlyphRuns::draw(QPainter& painter, const QRectF& clip, PdfGlyphTexts* texts) const
{
    // drawRuns() leaves the pen of the last run set, and the pen is the one painter setting
    // changed here, so it alone is put back.
    const QPen pen = painter.pen();
    drawRuns(painter, clip, pen, texts);
    painter.setPen(pen);
}

void LaidOutGlyphRuns::drawRuns(QPainter& painter, const QRectF& clip, const QPen& pen, PdfGlyphTexts* texts) const
{
    // The blocks and lines the layout draws: from the first block that ends below the clip's top to the
    // last that starts above its bottom, and in each, as the text engine chooses them, the lines from
    // the last one wholly above the clip to the last one that starts within it.
    qsizetype first = 0;
    if (clip.isValid()) {
        // Finds the first block whose bottom is strictly below the clip's top: with bottoms 20, 40
        // and 60 and a top of 40, the third block.
        first = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), clip.top(),
                                 [](double y, const Block& block) { return y < block.bottom; })
            - m_blocks.cbegin();
    }
    // Filled as runs need them, because outside the taking thread every rawFont() call makes a
    // font afresh; this way each is made at most once per drawing.
    QList<QRawFont> fonts(m_fonts.size());
    for (qsizetype b = first; b < m_blocks.size(); ++b) {
        const Block& block = m_blocks[b];
        if (clip.isValid() && block.position.y() > clip.bottom())
            break;
        if (block.firstLine == block.endLine)
            continue;
        qsizetype firstLine = block.firstLine;
        qsizetype endLine = block.endLine;
        if (clip.isValid()) {
            // The clip in the block's own coordinates: a clip at 110, 20 high, over a block at 100
            // runs from 640 to 1920.
            const int clipTop = fixed(clip.y() - block.position.y());
            const int clipEnd = clipTop + fixed(clip.height());
            for (qsizetype i = block.firstLine; i < block.endLine; ++i) {
                if (m_lines[i].top > clipEnd) {
                    endLine = i;
                    break;
                }
                if (m_lines[i].top + m_lines[i].height < clipTop)
                    firstLine = i;
            }
        }
        for (qsizetype i = firstLine; i < endLine; ++i) {
            const Line& line = m_lines[i];
            for (qsizetype r = line.firstRun; r < line.endRun; ++r) {
                const Run& run = m_runs[r];
                if (!fonts[run.font].isValid())
                    fonts[run.font] = rawFont(run.font);
                QGlyphRun glyphRun;
                glyphRun.setRawFont(fonts[run.font]);
                glyphRun.setGlyphIndexes(run.glyphs);
                glyphRun.setPositions(run.positions);
                // Each run in its own pen. The layout sets the painter's pen again after each run; here a
                // run in the pen of the one before keeps it, which draws the same for fewer state changes
                // of the paint engine (a PDF writer states each pen in the page's operators).
                const QPen runPen = run.brush.style() == Qt::NoBrush ? pen : QPen(run.brush, 0);
                if (painter.pen() != runPen)
                    painter.setPen(runPen);
                painter.drawGlyphRun(block.position + run.origin, glyphRun);
                if (texts)
                    texts->drew(fonts[run.font], run.glyphs, run.texts);
            }
            // Must follow the loop above, which has filled in the font of every run on this line.
            // It may change the painter's pen, which does no harm since the next run compares its
            // pen with the painter's current one.
            drawDecorations(painter, block.position, line, fonts, pen);
        }
    }
}

void LaidOutGlyphRuns::drawDecorations(QPainter& painter, const QPointF& origin, const Line& line,
                                       const QList<QRawFont>& fonts, const QPen& pen) const
{
    // After the line's text, as the text engine draws a line's decorations: its underlines, then its
    // strike-outs, then its overlines, each from the floor of its run's start to the floor of its end,
    // in the font's line thickness; touching underlines share the lowest position and thickest line.
    struct Decoration {
        QLineF line;
        QPen pen;
    };
    QList<Decoration> underlines, strikeOuts, overlines;
    for (qsizetype r = line.firstRun; r < line.endRun; ++r) {
        const Run& run = m_runs[r];
        if (run.underline == QTextCharFormat::NoUnderline && !run.strikeOut && !run.overline)
            continue;
        const QRawFont& font = fonts[run.font];
        const QPointF at = origin + run.origin;
        const QPen runPen = run.brush.style() == Qt::NoBrush ? pen : QPen(run.brush, 0);
        QPen decorationPen = runPen;
        decorationPen.setStyle(Qt::SolidLine);
        decorationPen.setWidthF(font.lineThickness());
        decorationPen.setCapStyle(Qt::FlatCap);
        // A run starting at 10.7 and 20.5 wide gives a line from 10 to 31. Since both ends are
        // floored, adjoining runs meet at the same whole number, and the grouping below relies on
        // that.
        const QLineF base(std::floor(at.x()), at.y(), std::floor(at.x() + run.width), at.y());
        if (run.underline != QTextCharFormat::NoUnderline) {
            const double offset = font.underlinePosition();
            // With an offset of 1.2 this gives 2.5; if the descent is 2.8, the limit lowers it to
            // 2.3, half a unit inside the descent. A font that puts its underline below its
            // descent is not limited.
            double adjusted = std::ceil(offset) + 0.5;
            if (offset <= font.descent())
                adjusted = std::min(adjusted, font.descent() - 0.5);
            QPen underlinePen = decorationPen;
            if (run.decorationColor.isValid())
                underlinePen.setColor(run.decorationColor);
            // The other underline styles have the same numbers as the pen styles they look like,
            // so the value converts directly; these two keep the solid line.
            if (run.underline != QTextCharFormat::WaveUnderline
                && run.underline != QTextCharFormat::SpellCheckUnderline)
                underlinePen.setStyle(Qt::PenStyle(run.underline));
            underlines.append({base.translated(0, adjusted), underlinePen});
        }
        // Setting a colour replaces the pen's brush, so strike-outs and overlines are drawn in one
        // plain colour even where the text has a gradient. The underline's pen was copied before
        // this and keeps the brush unless a decoration colour is set.
        decorationPen.setColor(runPen.color());
        if (run.decorationColor.isValid())
            decorationPen.setColor(run.decorationColor);
        // The y axis points down, so a negative shift goes up from the baseline: an ascent of 9
        // puts the strike-out 3 above it.
        if (run.strikeOut)
            strikeOuts.append({base.translated(0, -font.ascent() / 3), decorationPen});
        if (run.overline)
            overlines.append({base.translated(0, -font.ascent()), decorationPen});
    }
    if (underlines.isEmpty() && strikeOuts.isEmpty() && overlines.isEmpty())
        return;
    // Each pass takes one group of underlines that touch end to start. Two touching ones at y 2.5
    // and 3.5, with widths 1 and 2, are both drawn at 3.5 with width 2, so the underline has no
    // step where the font changes.
    for (qsizetype start = 0; start < underlines.size();) {
        qsizetype end = start + 1;
        double y = underlines[start].line.y1();
        double width = underlines[start].pen.widthF();
        while (end < underlines.size() && qFuzzyCompare(underlines[end - 1].line.x2(), underlines[end].line.x1())) {
            y = std::max(y, underlines[end].line.y1());
            width = std::max(width, underlines[end].pen.widthF());
            ++end;
        }
        for (qsizetype k = start; k < end; ++k) {
            underlines[k].line.setLine(underlines[k].line.x1(), y, underlines[k].line.x2(), y);
            underlines[k].pen.setWidthF(width);
        }
        start = end;
    }
    for (const QList<Decoration>* list : {&underlines, &strikeOuts, &overlines}) {
        for (const Decoration& decoration : *list) {
            painter.setPen(decoration.pen);
            painter.drawLine(decoration.line);
        }
    }
    painter.setPen(pen);
}
