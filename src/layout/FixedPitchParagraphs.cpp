#include "layout/FixedPitchParagraphs.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayTextBuilder.h"
#include "model/ScreenplayElement.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The typographic punctuation laid out here beside Latin-1, in the order of their table slots.
constexpr char16_t punctuation[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026};

// A length in the text engine's fixed point, 1/64 point, as the engine converts it: truncated.
int toFixed(double value)
{
    return int(value * 64.0);
}

// The characters of every slot, in slot order.
QString tableCharacters(bool withLatin1)
{
    QString text;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        text.append(QChar(c));
    if (!withLatin1)
        return text;
    for (char16_t c = 0xA1; c <= 0xFF; ++c) {
        if (c != 0xAD)
            text.append(QChar(c));
    }
    for (char16_t c : punctuation)
        text.append(QChar(c));
    return text;
}

} // namespace

struct FixedPitchParagraphs::Face {
    QTextCharFormat format;
    QRawFont raw;
    int advance = 0;
    int ascent = 0;
    int descent = 0;
    int minimumRightBearing = 0;                  // never positive, as the engine keeps it
    double designAdvance = 0;                     // of every glyph, as a run's decorations measure it
    std::array<quint32, characterCount> glyphs{}; // 0: not drawn in this face
    std::array<int, characterCount> rightBearings{};
    // What every run in the face shares: its brush and decorations, and the places of its glyphs by
    // their count (one advance apart), shared by the runs of that many glyphs.
    QBrush brush;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    QColor decorationColor;
    bool overline = false;
    bool strikeOut = false;
    std::vector<QList<QPointF>> positions;

    const QList<QPointF>& positionsOf(int count)
    {
        if (positions.size() <= size_t(count))
            positions.resize(size_t(count) + 1);
        QList<QPointF>& places = positions[size_t(count)];
        if (places.isEmpty()) {
            places.reserve(count);
            // As the engine gives them: the advances before each glyph, from the first glyph's place.
            for (int k = 0; k < count; ++k)
                places.append(QPointF((k * advance) / 64.0, 0));
        }
        return places;
    }
};

FixedPitchParagraphs::FixedPitchParagraphs()
    : m_descent(QFontMetricsF(ScreenplayFormatting::font()).descent())
{}

FixedPitchParagraphs::~FixedPitchParagraphs() = default;

int FixedPitchParagraphs::slot(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c;
    if (c >= 0xA1 && c <= 0xFF)
        return c == 0xAD ? -1 : c;
    const auto* found = std::find(std::begin(punctuation), std::end(punctuation), c);
    return found == std::end(punctuation) ? -1 : int(0x100 + (found - std::begin(punctuation)));
}

bool FixedPitchParagraphs::knowsCharacters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return slot(c.unicode()) >= 0; });
}

std::unique_ptr<FixedPitchParagraphs::Face> FixedPitchParagraphs::measure(const QTextCharFormat& format) const
{
    auto face = std::make_unique<Face>();
    face->format = format;
    face->brush = format.foreground();
    face->underline = format.underlineStyle();
    face->decorationColor = format.underlineColor();
    face->overline = format.fontOverline();
    face->strikeOut = format.fontStrikeOut();
    const QFont font = format.font();
    // The face's characters laid out by the engine as a paragraph's are: one run of one glyph each, one
    // advance apart. First ASCII, which the face must hold; then with it the rest of the set that the face
    // holds, or ASCII alone if those do not lay out so.
    QString characters = tableCharacters(false);
    for (int pass = 0; pass < 2; ++pass) {
        QTextLayout layout(characters, font);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
        const QList<quint32> glyphs = runs.size() == 1 ? runs.first().glyphIndexes() : QList<quint32>();
        const QList<QPointF> positions = runs.size() == 1 ? runs.first().positions() : QList<QPointF>();
        const double step = positions.size() > 1 ? positions[1].x() - positions[0].x() : 0;
        bool even = glyphs.size() == characters.size() && step > 0 && step * 64 == std::floor(step * 64)
            && std::find(glyphs.cbegin(), glyphs.cend(), 0u) == glyphs.cend();
        for (qsizetype i = 0; even && i < positions.size(); ++i)
            even = positions[i].y() == positions[0].y() && positions[i].x() - positions[0].x() == step * double(i);
        if (!even) {
            if (pass == 0)
                return nullptr;
            break; // the face keeps the ASCII measured in the first pass
        }
        const QRawFont raw = runs.first().rawFont();
        // Tables that substitute or move glyphs would make a glyph depend on its neighbours.
        for (const char* table : {"GSUB", "GPOS", "kern", "morx", "kerx"}) {
            if (!raw.fontTable(table).isEmpty())
                return nullptr;
        }
        face->raw = raw;
        face->advance = int(std::lround(step * 64));
        face->ascent = int(std::lround(line.ascent() * 64));
        face->descent = int(std::lround(line.descent() * 64));
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(
            QList<quint32>{glyphs.first()}, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
        face->designAdvance = advances.isEmpty() ? 0 : advances.first().x();
        const QFontMetricsF metrics(font);
        face->minimumRightBearing = std::min(toFixed(metrics.minRightBearing()), 0);
        for (qsizetype i = 0; i < characters.size(); ++i) {
            const int at = slot(characters[i].unicode());
            face->glyphs[size_t(at)] = glyphs[i];
            face->rightBearings[size_t(at)] = std::min(toFixed(metrics.rightBearing(characters[i])), 0);
        }
        // The rest of the set, as far as the face holds it.
        const QString rest = tableCharacters(true).mid(characters.size());
        for (QChar c : rest) {
            if (raw.supportsCharacter(c))
                characters.append(c);
        }
    }
    return face;
}

FixedPitchParagraphs::Face* FixedPitchParagraphs::face(ElementType type, bool omitted)
{
    const size_t index = size_t(type) * 2 + (omitted ? 1 : 0);
    if (!m_measured[index]) {
        m_measured[index] = true;
        m_faces[index] = measure(ScreenplayFormatting::textFormat(type, omitted, true));
    }
    return m_faces[index].get();
}

FixedPitchParagraphs::Geometry FixedPitchParagraphs::geometryOf(const QTextBlockFormat& format)
{
    Geometry geometry;
    geometry.leftMargin = format.leftMargin();
    geometry.textIndent = format.textIndent();
    geometry.rightMargin = format.rightMargin();
    geometry.topMargin = format.topMargin();
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() > 0)
        geometry.lineHeight = format.lineHeight();
    geometry.alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    return geometry;
}

bool FixedPitchParagraphs::breakLines(QStringView text, const Face& face, const Geometry& format, QList<Line>& lines)
{
    const int n = int(text.size());
    const double right = m_container.width() - format.rightMargin;
    const auto geometry = [&](int number, Line& line) {
        const double x = format.leftMargin + (number == 0 ? format.textIndent : 0);
        line.x = toFixed(x);
        line.width = toFixed(std::max(right - x, 1.0));
    };
    if (n == 0) {
        Line line;
        geometry(0, line);
        lines.append(line);
        return true;
    }
    // Where the engine's rules allow a line to start.
    std::vector<char>& opportunity = m_opportunities;
    opportunity.assign(size_t(n) + 1, 0);
    // The finder's attributes in a buffer of this object's, which it asks for per unit of the text.
    m_breakData.resize(std::max(m_breakData.size(), size_t(n + 1) * 4));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text, m_breakData.data(), qsizetype(m_breakData.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < n; at = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            opportunity[size_t(at)] = 1;
    }
    const int advance = face.advance;
    const auto bearing = [&](int at) { return face.rightBearings[size_t(slot(text[at].unicode()))]; };
    // The engine's line filling, in its order: a run of spaces waits to be added with the word after it;
    // a word is added when the line holds it with those spaces (and, when close to full, its last glyph's
    // overhang), else the line ends before the spaces, which it keeps as trailing spaces.
    constexpr int notMeasured = 1;
    for (int start = 0; start < n;) {
        Line line;
        geometry(int(lines.size()), line);
        line.start = start;
        int length = 0;
        int width = 0;
        int spaces = 0;
        int spaceWidth = 0;
        int word = 0;
        int wordWidth = 0;
        int rightBearing = notMeasured;
        bool afterSpace = true;
        bool full = false;
        const auto overhang = [&] { return rightBearing == notMeasured ? 0 : -rightBearing; };
        int at = start;
        while (at < n) {
            rightBearing = notMeasured;
            if (text[at] == u' ') {
                afterSpace = true;
                while (at < n && text[at] == u' ') {
                    ++spaces;
                    spaceWidth += advance;
                    ++at;
                }
                if (spaceWidth > line.width)
                    return false; // the engine cuts such spaces to the line's width
                continue;
            }
            afterSpace = false;
            const int before = at - 1;
            do {
                ++word;
                wordWidth += advance;
                ++at;
            } while (at < n && text[at] != u' ' && !opportunity[size_t(at)]);
            if (width + wordWidth + spaceWidth - face.minimumRightBearing > line.width)
                rightBearing = bearing(at - 1);
            if (length > 0 && width + wordWidth + spaceWidth + overhang() > line.width) {
                if (before >= 0)
                    rightBearing = bearing(before);
                full = true;
                break;
            }
            length += word + spaces;
            width += wordWidth + spaceWidth;
            word = wordWidth = spaces = spaceWidth = 0;
        }
        if (!full && !(length > 0 && width + spaceWidth + overhang() > line.width)) {
            length += spaces;
            width += spaceWidth;
            spaces = spaceWidth = 0;
        }
        if (rightBearing == notMeasured && !afterSpace)
            rightBearing = bearing(at - 1);
        // The engine aligns a line by its advance, and fits it with the overhang of its last glyph.
        line.textAdvance = width;
        width += overhang();
        // A word wider than its line: the engine breaks it anywhere, which is not followed here.
        if (length == 0 || width > line.width)
            return false;
        line.length = length;
        line.trailing = spaces;
        lines.append(line);
        start += length + spaces;
    }
    return true;
}

bool FixedPitchParagraphs::layOut(const ScreenplayElement& element, double& y, LaidOutGlyphRuns& runs)
{
    const QString& text = element.text();
    if (!knowsCharacters(text))
        return false;
    const bool omitted = element.omitted() == true;
    Face* drawn = face(element.type(), omitted);
    if (!drawn)
        return false;
    for (QChar c : text) {
        if (drawn->glyphs[size_t(slot(c.unicode()))] == 0)
            return false;
    }
    Geometry format;
    if (element.indentLeft() || element.elementWidth() || element.firstLineIndent()) {
        format = geometryOf(ScreenplayTextBuilder::blockFormat(element));
    } else {
        std::optional<Geometry>& style = m_styles[size_t(element.type())];
        if (!style)
            style = geometryOf(ScreenplayFormatting::paragraphStyle(element, false).blockFormat());
        format = *style;
    }
    if (format.lineHeight <= 0)
        return false;
    QList<Line>& lines = m_lines;
    lines.clear();
    if (!breakLines(text, *drawn, format, lines))
        return false;

    if (!runs.m_thread)
        runs.m_thread = QThread::currentThreadId();
    const int font = runs.fontFor(drawn->raw, drawn->format);
    const bool decorated = drawn->underline != QTextCharFormat::NoUnderline || drawn->overline || drawn->strikeOut;
    const Qt::Alignment alignment = format.alignment;
    const bool forced = element.pageBreakBefore() == true;
    const double height = format.lineHeight;
    const double ascent = drawn->ascent / 64.0;

    LaidOutGlyphRuns::Block block;
    block.firstLine = runs.m_lines.size();
    double bottom = y;
    double blockTop = y;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Placed as the page layout places a fixed-height line: on the page bands, the space before on
        // the first line, the font's descent below the baseline.
        const QRectF proposed(0, bottom, m_container.width(), height + (i == 0 ? format.topMargin : 0));
        const QRectF fragment = m_container.lineFragmentRect(proposed, forced && i == 0);
        if (i == 0)
            blockTop = fragment.top();
        const double top = fragment.bottom() - height;
        const int lineY = toFixed(top + height - m_descent - ascent - blockTop);
        bottom = fragment.bottom();

        LaidOutGlyphRuns::Line entry;
        entry.firstRun = runs.m_runs.size();
        entry.top = lineY;
        entry.height = drawn->ascent + drawn->descent;
        if (line.length > 0) {
            int x = line.x;
            if (alignment & Qt::AlignRight)
                x += line.width - line.textAdvance;
            else if (alignment & Qt::AlignHCenter)
                x += (line.width - line.textAdvance) / 2;
            LaidOutGlyphRuns::Run run;
            run.font = font;
            run.brush = drawn->brush;
            run.origin = QPointF(x / 64.0, lineY / 64.0 + ascent);
            run.glyphs.resize(line.length);
            for (int k = 0; k < line.length; ++k)
                run.glyphs[k] = drawn->glyphs[size_t(slot(text[line.start + k].unicode()))];
            run.positions = drawn->positionsOf(line.length);
            run.underline = drawn->underline;
            run.decorationColor = drawn->decorationColor;
            run.overline = drawn->overline;
            run.strikeOut = drawn->strikeOut;
            if (decorated)
                run.width = run.positions.last().x() + drawn->designAdvance;
            runs.m_runs.append(std::move(run));
        }
        entry.endRun = runs.m_runs.size();
        runs.m_lines.append(entry);
    }
    block.position = QPointF(0, blockTop);
    block.bottom = QRectF(0, blockTop, m_container.width(), bottom - blockTop).bottom();
    block.endLine = runs.m_lines.size();
    runs.m_blocks.append(block);
    y = bottom;
    return true;
}
