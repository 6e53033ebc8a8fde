/*
 * Turns styled runs into script text with emphasis markers, and such text back into runs.
 * `render()` walks the runs once, collapsing white space and writing markers where the emphasis
 * changes, and on request records where each input position landed. `runs()` goes the other way by
 * toggling emphasis at each marker, then renders its own result to prove that the markers read
 * back. Both directions build on `opening()` and `closing()`, so a change to marker order affects
 * what is written and what is accepted.
 */
#include "formats/fdx/FDXStyledText.h"

#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QStringList>

namespace FDXStyledText {

namespace {

bool isWhite(QChar c)
{
    return TextBoundaries::isWhitespaceOrNewline(c.unicode());
}

// Underline stands outside the stars, so "_**a**_" opens with "_" and closes with "_" last.
QString opening(unsigned emphasis)
{
    QString markers;
    if (emphasis & Underline)
        markers += u'_';
    // Bold gives two stars and italic one, so both together give three, the longest row `runs()`
    // accepts.
    markers += QString((emphasis & Bold ? 2 : 0) + (emphasis & Italic ? 1 : 0), u'*');
    return markers;
}

QString closing(unsigned emphasis)
{
    QString markers((emphasis & Bold ? 2 : 0) + (emphasis & Italic ? 1 : 0), u'*');
    if (emphasis & Underline)
        markers += u'_';
    return markers;
}

// The text of one run as the script holds it: one for one with the run's UTF-16 units, or, where
// upper-casing changes the length (as "ß" to "SS"), one piece per unit (the second unit of a pair empty).
struct Cased {
    QString text;
    QStringList pieces;
};

// With `upper` off, or when the upper case has the same length, `pieces` stays empty and `text`
// can be indexed by the run's own positions. Otherwise "aß" gives the pieces "A" and "SS", still
// one per unit.
Cased cased(const Run& run, bool upper)
{
    if (!upper)
        return {run.text, {}};
    Cased result{TextCase::upper(run.text), {}};
    if (result.text.size() == run.text.size())
        return result;
    result.pieces.reserve(run.text.size());
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        // A surrogate pair is upper-cased whole, as neither half is a character alone; the empty
        // piece keeps the indexes in step.
        const bool pair = run.text[i].isHighSurrogate() && i + 1 < run.text.size() && run.text[i + 1].isLowSurrogate();
        result.pieces.append(TextCase::upper(run.text.mid(i, pair ? 2 : 1)));
        if (pair) {
            result.pieces.append(QString());
            ++i;
        }
    }
    return result;
}

} // namespace

// Case and spaces around a name don't matter, and unknown names are ignored. The returned run has
// no text yet.
Run styleOf(QStringView style)
{
    Run run;
    for (const QStringView part : style.split(u'+')) {
        const QString name = part.trimmed().toString().toLower();
        if (name == u"bold")
            run.emphasis |= Bold;
        else if (name == u"italic")
            run.emphasis |= Italic;
        else if (name == u"underline")
            run.emphasis |= Underline;
        else if (name == u"allcaps")
            run.allCaps = true;
    }
    return run;
}

QString styleAttribute(unsigned emphasis)
{
    QStringList names;
    if (emphasis & Bold)
        names.append(QStringLiteral("Bold"));
    if (emphasis & Italic)
        names.append(QStringLiteral("Italic"));
    if (emphasis & Underline)
        names.append(QStringLiteral("Underline"));
    return names.join(u'+');
}

// Empty text is dropped here, so it never makes a run.
void append(QList<Run>& runs, QStringView text, unsigned emphasis, bool allCaps)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().emphasis == emphasis && runs.last().allCaps == allCaps)
        runs.last().text.append(text);
    else
        runs.append({text.toString(), emphasis, allCaps});
}

Rendered render(const QList<Run>& runs, bool allCaps, bool withMap)
{
    Rendered result;
    QString& out = result.text;
    QList<qsizetype>& map = result.map;
    qsizetype total = 0;
    for (const Run& run : runs)
        total += run.text.size();
    out.reserve(total + 8);
    if (withMap)
        map.resize(total + 1);

    unsigned open = Plain;
    bool pendingSpace = false;
    // Positions from here up to the current one have no map entry yet.
    qsizetype waitingFrom = 0; // first raw position of the white space before the next character
    qsizetype raw = 0;
    const auto settleWaiting = [&](qsizetype upTo) {
        if (withMap) {
            for (qsizetype i = waitingFrom; i < upTo; ++i)
                map[i] = out.size();
        }
    };
    for (const Run& run : runs) {
        const Cased text = cased(run, allCaps || run.allCaps);
        for (qsizetype i = 0; i < run.text.size(); ++i, ++raw) {
            if (isWhite(run.text[i])) {
                // White space is only noted, so a row of it gives one space and leading or
                // trailing white space gives none. Its own style is never looked at: bold "a",
                // plain " ", bold "b" gives "**a b**".
                pendingSpace = !out.isEmpty();
                continue;
            }
            // Upper-casing that keeps the length is read one unit at a time.
            const QStringView piece = text.pieces.isEmpty() ? QStringView() : QStringView(text.pieces[i]);
            if (!text.pieces.isEmpty() && piece.isEmpty()) {
                // The second half of a pair whose upper case was written with the first.
                if (withMap)
                    map[raw] = out.size();
                waitingFrom = raw + 1;
                continue;
            }
            // Closing markers go out before the waiting white space is mapped and the space
            // written. Bold "a" then plain " b" gives "**a** b" with the map 0, 5, 6, 7.
            if (run.emphasis != open)
                out += closing(open);
            settleWaiting(raw);
            if (pendingSpace)
                out += u' ';
            pendingSpace = false;
            // Taken before the opening markers, so the position of a run's first character
            // includes them.
            if (withMap)
                map[raw] = out.size();
            if (run.emphasis != open) {
                out += opening(run.emphasis);
                open = run.emphasis;
            }
            if (!text.pieces.isEmpty())
                out += piece == QStringView(u"\u2026") ? QStringView(u"...") : piece;
            else if (const QChar c = text.text[i]; c == QChar(0x2026))
                out += u"...";
            else
                out += c;
            waitingFrom = raw + 1;
        }
    }
    out += closing(open);
    // Maps trailing white space and the end position, one past the last unit, to the end of the
    // finished text.
    settleWaiting(total + 1);
    return result;
}

std::optional<QList<Run>> runs(const QString& scriptText)
{
    if (!scriptText.contains(u'*') && !scriptText.contains(u'_'))
        return std::nullopt;
    QList<Run> made;
    unsigned emphasis = Plain;
    for (qsizetype i = 0; i < scriptText.size();) {
        const QChar c = scriptText[i];
        if (c == u'_') {
            emphasis ^= Underline;
            ++i;
            continue;
        }
        if (c == u'*') {
            qsizetype stars = 0;
            while (i + stars < scriptText.size() && scriptText[i + stars] == u'*')
                ++stars;
            if (stars > 3)
                return std::nullopt;
            // Toggling lets one row of stars close a style and open another: in "**a***b*" the
            // three stars turn bold off and italic on.
            emphasis ^= stars == 3 ? (Bold | Italic) : stars == 2 ? Bold : Italic;
            i += stars;
            continue;
        }
        qsizetype end = i;
        while (end < scriptText.size() && scriptText[end] != u'*' && scriptText[end] != u'_')
            ++end;
        append(made, QStringView(scriptText).sliced(i, end - i), emphasis, false);
        i = end;
    }
    if (emphasis != Plain || made.isEmpty())
        return std::nullopt;
    // Rendering the script text as one plain run keeps its markers as ordinary characters, while
    // both sides get the same white space and ellipsis treatment. "_a _b" is rejected, since its
    // runs render as "_a_ b".
    if (render(made, false, false).text != render({{scriptText, Plain, false}}, false, false).text)
        return std::nullopt;
    return made;
}

} // namespace FDXStyledText
