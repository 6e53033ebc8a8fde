/*
 * Records the glyphs drawn in each font while pages are drawn, then writes the missing texts of
 * some of them into the finished PDF's text maps. Drawing code picks texts out of a laid-out line
 * with `ofLine` and `inFont` and hands them to `drew`, which numbers each font's glyphs by first
 * appearance. When the PDF is complete, `addedTo` finds its composite fonts, matches them by
 * PostScript name to the faces recorded, and adds entries under those numbers. The numbers mean
 * something only if `drew` was called in drawing order, so `addedTo` compares glyph counts first
 * and leaves a font alone when they differ. Where nothing can be added, the PDF comes back
 * unchanged.
 */
#include "layout/PdfGlyphTexts.h"

#include "layout/LayoutLogging.h"
#include "layout/PdfPartsJoin.h"
#include "layout/PdfSyntax.h"

#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <optional>

using namespace PdfSyntax;

namespace {

// The PostScript name of a font, from its naming table, as the PDF writer names the font in the file.
QByteArray postscriptName(const QRawFont& font)
{
    const QByteArray table = font.fontTable("name");
    // A read past the table's end gives 0 instead of touching memory outside it; the record and
    // string bounds are checked separately below.
    const auto at = [&](qsizetype offset) {
        return offset + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + offset) : quint16(0);
    };
    if (table.size() < 6)
        return {};
    const int count = at(2);
    const qsizetype strings = at(4);
    QByteArray mac;
    for (int i = 0; i < count; ++i) {
        // Records of 12 bytes follow a 6-byte header, so the record with i = 2 starts at byte 30.
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const quint16 platform = at(record);
        const quint16 id = at(record + 6);
        const qsizetype length = at(record + 8);
        const qsizetype offset = strings + at(record + 10);
        // Name id 6 is the PostScript name; a string that would run past the table is passed over
        // like any other id.
        if (id != 6 || offset + length > table.size())
            continue;
        // Platforms 3 and 0 store big-endian UTF-16, read two bytes at a time, and the first such
        // name wins at once. A single-byte name of platform 1 is only remembered, and returned
        // when the loop finds no other.
        if (platform == 3 || platform == 0) {
            QString name;
            for (qsizetype k = 0; k + 1 < length; k += 2)
                name.append(QChar(at(offset + k)));
            return name.toLatin1().replace(' ', '_');
        }
        if (platform == 1 && mac.isEmpty())
            mac = table.mid(offset, length);
    }
    return mac.replace(' ', '_');
}

// The glyphs of `runs`, with their fonts.
QList<std::pair<QRawFont, quint32>> glyphsOf(const QList<QGlyphRun>& runs)
{
    QList<std::pair<QRawFont, quint32>> glyphs;
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes())
            glyphs.append({run.rawFont(), glyph});
    }
    return glyphs;
}

// What the writer wrote of one font: the numbers of its text map and of its glyphs.
struct FileFont {
    QByteArray name;
    int map = 0;    // the text map's object
    int glyphs = 0; // the object that lists the glyphs' widths
};

// The value tokens of the object whose value starts at `at`, and the keyword that ends it.
bool valueAt(const QByteArray& pdf, qsizetype at, std::vector<Token>& tokens, Token& last)
{
    Scanner scanner(pdf, at);
    return scanValue(pdf, scanner, tokens, last);
}

// How many glyphs a descendant font's width array gives widths for: one past its highest glyph number.
std::optional<qint64> glyphCount(const QByteArray& pdf, const std::vector<Token>& tokens)
{
    // An index of 0 means the entry is absent, as the first token is the dictionary's own opening
    // and can't be a value.
    const size_t widths = entry(pdf, tokens, "/W");
    if (widths == 0 || tokens[widths].kind != Kind::ArrayBegin)
        return std::nullopt;
    qint64 count = 0;
    // For "[0 [500 600] 5 7 400]" the first group starts at 0 and holds two widths, giving 2; the
    // second ends at glyph 7, giving 8, which is the result. Anything not of these two forms gives
    // no count rather than a wrong one.
    for (size_t i = widths + 1; i < tokens.size() && tokens[i].kind != Kind::ArrayEnd;) {
        // "c [w ...]" gives glyphs from c on; "c1 c2 w" glyphs c1 to c2.
        if (tokens[i].kind != Kind::Integer || i + 1 >= tokens.size())
            return std::nullopt;
        const qint64 first = tokens[i].value;
        if (tokens[i + 1].kind == Kind::ArrayBegin) {
            qint64 n = 0;
            i += 2;
            while (i < tokens.size() && tokens[i].kind != Kind::ArrayEnd) {
                ++n;
                ++i;
            }
            // Steps over the inner closing bracket, which the loop's condition would otherwise
            // take for the end of the whole array.
            ++i;
            count = std::max(count, first + n);
        } else if (tokens[i + 1].kind == Kind::Integer && i + 2 < tokens.size()) {
            count = std::max(count, tokens[i + 1].value + 1);
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return count;
}

// The data of the stream object whose value starts at `at`, its length direct or in an object of its own;
// nothing when it cannot be found.
std::optional<QByteArray> streamData(const QByteArray& pdf, qsizetype at, const QHash<int, qsizetype>& values,
                                     std::vector<Token>& tokens)
{
    // `tokens` is left holding the stream's dictionary, which `addedTo` reads afterwards to look
    // for a filter.
    Token last;
    if (!valueAt(pdf, at, tokens, last) || !isKeyword(pdf, last, "stream"))
        return std::nullopt;
    qint64 length = -1;
    if (const int held = referenceEntry(pdf, tokens, "/Length"); held > 0) {
        std::vector<Token> number;
        Token end;
        if (!values.contains(held) || !valueAt(pdf, values[held], number, end) || number.size() != 1
            || number.front().kind != Kind::Integer)
            return std::nullopt;
        length = number.front().value;
    } else if (!integerEntry(pdf, tokens, "/Length", length)) {
        return std::nullopt;
    }
    qsizetype data = last.end;
    // The data starts after the line end that follows the "stream" keyword, either CR LF or LF
    // alone.
    if (data < pdf.size() && pdf[data] == '\r')
        ++data;
    if (data < pdf.size() && pdf[data] == '\n')
        ++data;
    // Compared with the bytes that remain rather than by adding, so that a huge length can't
    // overflow the sum.
    if (length < 0 || length > pdf.size() - data)
        return std::nullopt;
    return pdf.mid(data, qsizetype(length));
}

// How many glyphs the font program a descendant font embeds holds (its maximum profile says), for a font
// whose glyphs share one width and so list none.
std::optional<qint64> embeddedGlyphCount(const QByteArray& pdf, const std::vector<Token>& font,
                                         const QHash<int, qsizetype>& values)
{
    std::vector<Token> tokens;
    Token last;
    const int descriptor = referenceEntry(pdf, font, "/FontDescriptor");
    if (!values.contains(descriptor) || !valueAt(pdf, values[descriptor], tokens, last))
        return std::nullopt;
    const int file = referenceEntry(pdf, tokens, "/FontFile2");
    if (!values.contains(file) || !valueAt(pdf, values[file], tokens, last))
        return std::nullopt;
    qint64 size = 0;
    // Read before `streamData` fills `tokens` again. Only plain or deflated programs are handled,
    // and a deflated one must state an unpacked size from 1 byte to 64 MiB, since that number is
    // passed on to the unpacking.
    const size_t filter = entry(pdf, tokens, "/Filter");
    const bool deflated = filter > 0 && isName(pdf, tokens[filter], "/FlateDecode");
    if ((filter > 0 && !deflated)
        || (deflated && (!integerEntry(pdf, tokens, "/Length1", size) || size <= 0 || size > 64 << 20)))
        return std::nullopt;
    std::optional<QByteArray> program = streamData(pdf, values[file], values, tokens);
    if (!program)
        return std::nullopt;
    if (deflated) {
        // Qt's reader of zlib data takes the size it will make in four bytes before it.
        QByteArray sized(4, '\0');
        qToBigEndian(quint32(size), sized.data());
        // Data that can't be unpacked gives an empty array, which the size check below turns into
        // no count.
        program = qUncompress(sized + *program);
    }
    const QByteArray& sfnt = *program;
    if (sfnt.size() < 12)
        return std::nullopt;
    // The table count is at byte 4 and the 16-byte table records start at byte 12; each holds a
    // tag and, 8 bytes in, the table's offset.
    const int tables = qFromBigEndian<quint16>(sfnt.constData() + 4);
    for (int i = 0; i < tables && 12 + (i + 1) * 16 <= sfnt.size(); ++i) {
        const char* record = sfnt.constData() + 12 + i * 16;
        if (QByteArrayView(record, 4) != "maxp")
            continue;
        const quint32 offset = qFromBigEndian<quint32>(record + 8);
        if (qint64(offset) + 6 > sfnt.size())
            return std::nullopt;
        // The glyph count follows the table's 4-byte version; the check above covers these 6
        // bytes.
        return qFromBigEndian<quint16>(sfnt.constData() + offset + 4);
    }
    return std::nullopt;
}

// The glyph numbers a text map gives a text for, from its "bfchar" and "bfrange" sections.
QList<std::pair<uint, uint>> mapped(const QByteArray& map)
{
    QList<std::pair<uint, uint>> ranges;
    enum {
        None,
        Chars,
        Ranges
    } section = None;
    // Reads line by line, so it expects one entry to a line. In a "bfchar" section "<0003> <0041>"
    // gives {3, 3}; in a "bfrange" section "<0001> <0005> <0020>" gives {1, 5}.
    for (const QByteArray& raw : map.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The keyword follows the number of entries, as in "2 beginbfchar", so only the line's end
        // is compared.
        if (line.endsWith("beginbfchar"))
            section = Chars;
        else if (line.endsWith("beginbfrange"))
            section = Ranges;
        else if (line == "endbfchar" || line == "endbfrange")
            section = None;
        else if (section != None && line.startsWith('<')) {
            const qsizetype close = line.indexOf('>');
            const uint first = line.mid(1, close - 1).toUInt(nullptr, 16);
            uint last = first;
            if (section == Ranges) {
                const qsizetype open = line.indexOf('<', close);
                last = line.mid(open + 1, line.indexOf('>', open) - open - 1).toUInt(nullptr, 16);
            }
            ranges.append({first, last});
        }
    }
    return ranges;
}

// Pads but never cuts: hex(31, 4) is "001F", while a value needing more digits than asked keeps
// them all.
QByteArray hex(uint value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

} // namespace

// In UTF-16 such a character begins with a high surrogate, so finding one is enough; whether a low
// one follows isn't checked here.
bool PdfGlyphTexts::beyondBmp(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); });
}

// Walks the range cluster by cluster, asking the line for glyphs only where a cluster holds a
// character beyond the plane. `from`, `to` and the positions in `text` must be those of the line's
// layout, because they are passed to `glyphRuns` as they are.
QList<PdfGlyphTexts::FontGlyphText> PdfGlyphTexts::ofLine(const QTextLine& line, const QString& text, int from, int to)
{
    QList<FontGlyphText> found;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(from);
    for (int start = from; start < to;) {
        qsizetype end = clusters.toNextBoundary();
        // A cluster that reaches past `to` is cut there, and a missing boundary ends the walk, so
        // `start` can't run beyond the range.
        if (end < 0 || end > to)
            end = to;
        const QString cluster = text.mid(start, end - start);
        if (beyondBmp(cluster)) {
            const auto glyphs = glyphsOf(line.glyphRuns(start, int(end - start)));
            if (glyphs.size() == 1) {
                found.append({glyphs.first().first, {glyphs.first().second, cluster}});
            } else {
                // Each character that a glyph of its own draws, as its font maps it.
                for (qsizetype i = 0; i + 1 < cluster.size(); ++i) {
                    if (!cluster[i].isHighSurrogate() || !cluster[i + 1].isLowSurrogate())
                        continue;
                    const QString character = cluster.mid(i, 2);
                    for (const auto& [font, glyph] : glyphs) {
                        // A character counts only when the font maps it to exactly this one glyph.
                        // One drawn by several glyphs, or by a glyph that shaping substituted, is
                        // left out rather than given a doubtful text.
                        if (font.glyphIndexesForString(character) == QList<quint32>{glyph}) {
                            found.append({font, {glyph, character}});
                            break;
                        }
                    }
                }
            }
        }
        start = int(end);
    }
    return found;
}

QList<PdfGlyphTexts::GlyphText> PdfGlyphTexts::inFont(const QList<FontGlyphText>& texts, const QRawFont& font)
{
    QList<GlyphText> in;
    for (const FontGlyphText& each : texts) {
        if (each.first == font)
            in.append(each.second);
    }
    return in;
}

// Raw fonts that differ but share a PostScript name get the same face, since the file's fonts are
// looked up by that name. The names are kept because reading one means parsing the font's table.
// The reference lasts only until another face is added to the hash.
PdfGlyphTexts::Face& PdfGlyphTexts::face(const QRawFont& font)
{
    auto named = std::find_if(m_names.begin(), m_names.end(), [&](const auto& seen) { return seen.first == font; });
    if (named == m_names.end()) {
        m_names.append({font, postscriptName(font)});
        named = m_names.end() - 1;
    }
    return m_faces[named->second];
}

void PdfGlyphTexts::drew(const QRawFont& font, const QList<quint32>& glyphs, const QList<GlyphText>& texts)
{
    Face& drawn = face(font);
    for (const quint32 glyph : glyphs) {
        // Drawing 40, 52, 40 on a new face numbers 40 as 1 and 52 as 2; the repeat changes
        // nothing. Glyph 0 already has place 0 and never enters `numbers`, so a text for it is
        // dropped below too. The number is taken before the append, while the list's size is still
        // the new glyph's place.
        if (glyph != 0 && !drawn.numbers.contains(glyph)) {
            drawn.numbers.insert(glyph, drawn.glyphs.size());
            drawn.glyphs.append(glyph);
        }
    }
    for (const GlyphText& each : texts) {
        // Keeps the rule that every glyph in `texts` also has a number, on which `addedTo` relies.
        // A later text for the same glyph replaces the earlier one.
        if (drawn.numbers.contains(each.glyph) && !each.text.isEmpty()) {
            drawn.texts.insert(each.glyph, each.text);
            m_hasTexts = true;
        }
    }
}

QByteArray PdfGlyphTexts::addedTo(const QByteArray& pdf) const
{
    if (!m_hasTexts)
        return pdf;
    PdfPartsJoin::Part part = PdfPartsJoin::read(pdf);
    if (!part.isValid())
        return pdf;
    const QList<std::pair<int, qsizetype>> objects = part.objects();
    // Object number to the offset where its value starts, for following references.
    QHash<int, qsizetype> values;
    for (const auto& [number, at] : objects)
        values.insert(number, at);

    // The writer's fonts: a composite font names its glyphs' font (with their widths) and its text map.
    QList<FileFont> fonts;
    std::vector<Token> tokens;
    Token last;
    for (const auto& [number, at] : objects) {
        if (!valueAt(pdf, at, tokens, last) || tokens.empty() || tokens.front().kind != Kind::DictBegin)
            continue;
        const size_t subtype = entry(pdf, tokens, "/Subtype");
        const size_t base = entry(pdf, tokens, "/BaseFont");
        const size_t descendants = entry(pdf, tokens, "/DescendantFonts");
        if (subtype == 0 || !isName(pdf, tokens[subtype], "/Type0") || base == 0 || tokens[base].kind != Kind::Name
            || descendants == 0 || tokens[descendants].kind != Kind::ArrayBegin
            || !isReferenceAt(pdf, tokens, descendants + 1))
            continue;
        const Token& name = tokens[base];
        // The name is cut without its leading slash, to match the keys of `m_faces`. The token
        // after the array's opening is the reference to the descendant font, and its value is that
        // object's number.
        fonts.append({pdf.mid(name.begin + 1, name.end - name.begin - 1), referenceEntry(pdf, tokens, "/ToUnicode"),
                      int(tokens[descendants + 1].value)});
    }

    bool changed = false;
    for (const FileFont& font : fonts) {
        const auto drawn = m_faces.constFind(font.name);
        if (drawn == m_faces.cend() || drawn->texts.isEmpty())
            continue;
        // Two fonts of one name in the file cannot be told apart.
        if (std::count_if(fonts.cbegin(), fonts.cend(), [&](const FileFont& other) { return other.name == font.name; })
            > 1)
            continue;
        std::optional<qint64> count;
        if (values.contains(font.glyphs) && valueAt(pdf, values[font.glyphs], tokens, last)) {
            count = glyphCount(pdf, tokens);
            // The embedded program is consulted only when the widths are absent; widths that are
            // there but can't be read leave the count empty.
            if (!count && entry(pdf, tokens, "/W") == 0)
                count = embeddedGlyphCount(pdf, tokens, values);
        }
        // After drawing 40 and 52 the face holds three glyphs with glyph 0, so the file's font
        // must hold three as well. With another count the recorded numbers could point at other
        // glyphs and give them wrong texts. An empty count differs from every number, so it ends
        // here too.
        if (!values.contains(font.map) || count != qint64(drawn->glyphs.size())) {
            qCWarning(lcLayout) << "the PDF's font" << font.name
                                << "does not hold the glyphs drawn; its text map stays";
            continue;
        }
        std::optional<QByteArray> written = streamData(pdf, values[font.map], values, tokens);
        // `tokens` now holds the map's own dictionary. The map is edited as text, so one with a
        // filter is left as it is.
        if (!written || entry(pdf, tokens, "/Filter") != 0)
            continue;
        QByteArray map = *written;
        // New sections have to stand before the map's closing keyword; `end` stays valid because
        // `map` isn't changed until the insertion.
        const qsizetype end = map.lastIndexOf("endcmap");
        if (end < 0)
            continue;
        const QList<std::pair<uint, uint>> given = mapped(map);
        QList<QByteArray> lines;
        for (auto it = drawn->texts.cbegin(); it != drawn->texts.cend(); ++it) {
            const uint number = uint(drawn->numbers.value(it.key()));
            // Glyph codes are written with four hex digits, so a larger number has no place in the
            // map.
            if (number > 0xFFFF || std::any_of(given.cbegin(), given.cend(), [&](const auto& range) {
                    return range.first <= number && number <= range.second;
                }))
                continue;
            QByteArray text;
            // One four-digit group per UTF-16 unit: U+1F600 drawn by glyph number 2 becomes
            // "<0002> <D83DDE00>".
            for (const QChar c : *it)
                text += hex(c.unicode(), 4);
            lines.append('<' + hex(number, 4) + "> <" + text + '>');
        }
        if (lines.isEmpty())
            continue;
        // The hash gives its entries in no fixed order. Each line starts with a number of fixed
        // width, so sorting as text also sorts by number and the same drawing gives the same
        // lines.
        std::sort(lines.begin(), lines.end());
        QByteArray added;
        // A section holds at most a hundred entries.
        for (qsizetype first = 0; first < lines.size(); first += 100) {
            const qsizetype count = std::min<qsizetype>(100, lines.size() - first);
            added += QByteArray::number(count) + " beginbfchar\n";
            for (qsizetype i = first; i < first + count; ++i)
                added += lines[i] + '\n';
            added += "endbfchar\n";
        }
        map.insert(end, added);
        // The whole object value is replaced, dictionary included, as the length has changed; it
        // counts the map alone, not the line ends around it.
        part.replace(font.map,
                     "\n<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "\nendstream\nendobj");
        changed = true;
    }
    if (!changed)
        return pdf;
    // A join of this single part writes the file out again with the replaced objects; if that
    // fails, the caller gets the original bytes.
    PdfPartsJoin joined;
    if (!joined.add(part))
        return pdf;
    return joined.written().value_or(pdf);
}
