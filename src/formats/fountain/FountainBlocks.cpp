// Cutting the body of a Fountain text into paragraphs: blank lines end them, a few lines stand alone, and
// comments run over blank lines as one.
#include "formats/fountain/FountainBlocks.h"

#include "formats/fountain/FountainText.h"

#include <QHash>

#include <vector>

using namespace FountainText;

namespace FountainBlocks {

namespace {

// A line of one to six "#", or one "=", followed by white space: a section or synopsis standing alone.
bool isMarkerLine(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes >= 1 && hashes <= 6)
        return hashes < line.size() && isPatternSpace(line[hashes]);
    return line.size() > 1 && line[0] == u'=' && isPatternSpace(line[1]);
}

// "===", or one to six "#" or one "=" followed by white space: a line that forms a block of its own.
bool standsAlone(QStringView line)
{
    return line == u"===" || isMarkerLine(line);
}

// A place in the lines of a text.
struct TextPlace {
    qsizetype line = 0;
    qsizetype column = 0;
    bool operator==(const TextPlace&) const = default;
};

size_t qHash(const TextPlace& place, size_t seed = 0)
{
    return qHashMulti(seed, place.line, place.column);
}

// Where each "/*" that is closed ends: its "*/", with comments inside it closed first, as boneyard nests.
QHash<TextPlace, TextPlace> boneyardEnds(const QStringList& lines)
{
    QHash<TextPlace, TextPlace> ends;
    std::vector<TextPlace> open;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.contains(u'*'))
            continue;
        for (qsizetype k = 0; k + 1 < line.size();) {
            if (line[k] == u'/' && line[k + 1] == u'*') {
                open.push_back({i, k});
                k += 2;
            } else if (line[k] == u'*' && line[k + 1] == u'/') {
                if (!open.empty()) {
                    ends.insert(open.back(), {i, k});
                    open.pop_back();
                }
                k += 2;
            } else {
                ++k;
            }
        }
    }
    return ends;
}

} // namespace

QList<Block> group(const QStringList& lines)
{
    const qsizetype count = lines.size();
    // For each line, the first line at or after it that holds "]]", or nothing but spaces.
    std::vector<qsizetype> nextBracket(count + 1, count), nextEmpty(count + 1, count);
    for (qsizetype i = count - 1; i >= 0; --i) {
        nextBracket[i] = lines[i].contains(u"]]") ? i : nextBracket[i + 1];
        nextEmpty[i] = trimSpaces(lines[i]).isEmpty() ? i : nextEmpty[i + 1];
    }
    const QHash<TextPlace, TextPlace> boneyards = boneyardEnds(lines);

    QList<Block> blocks;
    QStringList current;
    const auto close = [&] {
        if (!current.isEmpty())
            blocks.append({std::exchange(current, {}), false});
    };
    // A comment from column `from` of line `opening` to the closing mark at `end` (its line and column);
    // what follows the mark there starts the next paragraph.
    const auto comment = [&](qsizetype opening, qsizetype from, TextPlace end) {
        close();
        QStringList commentLines;
        const auto add = [&](QStringView line) {
            if (const QStringView trimmed = trimSpaces(line); !trimmed.isEmpty())
                commentLines.append(trimmed.toString());
        };
        for (qsizetype j = opening; j <= end.line; ++j) {
            const QStringView line = lines[j];
            const qsizetype start = j == opening ? from : 0;
            add(j == end.line ? line.sliced(start, end.column + 2 - start) : line.sliced(start));
        }
        if (const QStringView rest = trimSpaces(QStringView(lines[end.line]).sliced(end.column + 2)); !rest.isEmpty())
            current.append(rest.toString());
        blocks.append({std::move(commentLines), true});
    };

    for (qsizetype i = 0; i < count; ++i) {
        const QString& line = lines[i];
        const QStringView trimmed = trimSpaces(line);
        if (trimmed.isEmpty()) {
            // Two spaces are Fountain's blank line inside a paragraph: the paragraph goes on, and keeps an
            // empty line where it stood (a speech starts another dialogue there).
            if (line != u"  " || current.isEmpty())
                close();
            else
                current.append(QString());
            continue;
        }
        if (standsAlone(trimmed)) {
            close();
            blocks.append({QStringList{trimmed.toString()}, false});
            continue;
        }
        // Boneyard: "/*" at the start of a paragraph, or alone on a line, to the next "*/".
        if ((current.isEmpty() && trimmed.startsWith(u"/*")) || trimmed == u"/*") {
            const qsizetype from = trimmed.data() - line.data();
            if (const auto found = boneyards.constFind({i, from}); found != boneyards.cend()) {
                comment(i, from, *found);
                i = found->line;
                continue;
            }
        }
        // A note that runs over a blank line is one note, not two paragraphs.
        if (const qsizetype open = trimmed.lastIndexOf(u"[["); open >= 0 && !trimmed.sliced(open).contains(u"]]")) {
            const qsizetype last = nextBracket[i + 1];
            if (last < count && nextEmpty[i + 1] < last) {
                if (const QStringView before = trimSpaces(trimmed.left(open)); !before.isEmpty())
                    current.append(before.toString());
                comment(i, trimmed.data() - line.data() + open, {last, lines[last].indexOf(u"]]")});
                i = last;
                continue;
            }
        }
        current.append(trimmed.size() == line.size() ? line : trimmed.toString());
    }
    close();
    return blocks;
}

} // namespace FountainBlocks
