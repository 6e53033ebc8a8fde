/*
 * Finds text in the script and replaces it, working on the view's selection. Every search goes
 * through matches() over the whole plain text, and the positions it returns are used directly as
 * document positions. Both replacing functions first ask the view with shouldChangeText, and only
 * when it agrees do they open a ScreenplayTextViewEdit, change the document through a cursor, set
 * the selection and finish the edit. A refusal leaves the text as it was.
 */
#include "editor/ScreenplayTextFinder.h"

#include "editor/ScreenplayTextViewEdit.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace ScreenplayTextFinder {

namespace {

QString plainText(const ScreenplayTextView& view)
{
    // One unit per character, paragraph ends as line feeds: positions are the document's.
    return view.document()->toPlainText();
}

// Replaces one range keeping the characters' format (the element's text format).
void replaceRange(QTextCursor& cursor, ScreenplayTextRange range, const QString& replacement)
{
    // A cursor's charFormat() is that of the character before it, so it stands one past the start
    // to read the first replaced character. The range must therefore not be empty.
    cursor.setPosition(int(range.location) + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(replacement, format);
}

// A replacement is typed on one line: a line feed would start an element of its own.
QString sameLine(QString replacement)
{
    // One unit is swapped for one unit, so the text's length stays the same.
    replacement.replace(QChar(u'\n'), QChar::LineSeparator);
    replacement.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return replacement;
}

Qt::CaseSensitivity caseOf(ScreenplayFindOptions options)
{
    return options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Letters, digits and marks go on a word; spaces, punctuation and apostrophes end it.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing
        || QChar::category(c) == QChar::Mark_SpacingCombining || QChar::category(c) == QChar::Mark_Enclosing
        || c == U'_';
}

// The character that ends just before `at`, and the one that starts at `at`.
char32_t characterBefore(const QString& text, qsizetype at)
{
    // Zero stands for the edge of the text. It is no word character, so a match at the very start
    // or end can still stand alone.
    if (at <= 0)
        return 0;
    const QChar last = text.at(at - 1);
    // Joins a surrogate pair into one code point; half a pair would not count as a letter, and a
    // word could seem to end there.
    if (last.isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), last);
    return last.unicode();
}

char32_t characterAt(const QString& text, qsizetype at)
{
    if (at >= text.size())
        return 0;
    const QChar first = text.at(at);
    if (first.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(at + 1));
    return first.unicode();
}

// No word goes on across either end of the match.
bool standsAlone(const QString& text, qsizetype at, qsizetype length)
{
    // For "cat", the match in "cats" fails on the s, while the one in "cat's" passes.
    return !isWordCharacter(characterBefore(text, at)) && !isWordCharacter(characterAt(text, at + length));
}

} // namespace

// Returns the matches in text order and without overlap, which replaceAll() relies on: "aa" in
// "aaaa" is found at 0 and 2, not at 1. An empty needle finds nothing.
QList<ScreenplayTextRange> matches(const QString& text, const QString& needle, ScreenplayFindOptions options)
{
    QList<ScreenplayTextRange> found;
    if (needle.isEmpty())
        return found;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(needle, from, caseOf(options));
        if (at < 0)
            break;
        if (options.wholeWords && !standsAlone(text, at, needle.size())) {
            // A rejected match moves the search by one unit only, since a valid one may begin
            // inside it.
            from = at + 1;
            continue;
        }
        found.append({at, needle.size()});
        from = at + needle.size();
    }
    return found;
}

bool findNext(ScreenplayTextView& view, const QString& needle, bool backwards, ScreenplayFindOptions options)
{
    const QList<ScreenplayTextRange> found = matches(plainText(view), needle, options);
    if (found.isEmpty()) {
        QApplication::beep();
        return false;
    }
    const ScreenplayTextRange selection = view.selectedRange();
    // The fallback makes the search wrap: with no match beyond the selection, going forwards takes
    // the first in the script and going backwards the last.
    ScreenplayTextRange target = backwards ? found.last() : found.first();
    if (backwards) {
        for (auto it = found.crbegin(); it != found.crend(); ++it) {
            if (it->end() <= selection.location && *it != selection) {
                target = *it;
                break;
            }
        }
    } else {
        for (const ScreenplayTextRange& range : found) {
            if (range.location >= selection.end() && range != selection) {
                target = range;
                break;
            }
        }
    }
    view.setSelectedRange(target);
    Q_EMIT view.caretRevealRequested();
    return true;
}

// Replaces the selection only if it is itself a match, then moves on to the next one. With
// anything else selected the call just finds, so the first call usually selects and the second
// replaces. The result tells whether text was changed, not whether another match was found.
bool replace(ScreenplayTextView& view, const QString& needle, const QString& replacement, ScreenplayFindOptions options)
{
    const ScreenplayTextRange selection = view.selectedRange();
    const QString script = plainText(view);
    const QString selected = script.mid(selection.location, selection.length);
    bool replaced = false;
    if (!needle.isEmpty() && selected.compare(needle, caseOf(options)) == 0
        && (!options.wholeWords || standsAlone(script, selection.location, selection.length))) {
        const QString text = sameLine(replacement);
        if (view.shouldChangeText(selection, text.size())) {
            ScreenplayTextViewEdit edit(view);
            QTextCursor cursor(view.document());
            replaceRange(cursor, selection, text);
            // The caret goes behind the new text, so the search below starts after it: replacing
            // "cat" with "cats" does not select the same word again unless the search wraps.
            view.setSelectedRange({selection.location + text.size(), 0});
            edit.finish();
            replaced = true;
        }
    }
    findNext(view, needle, false, options);
    return replaced;
}

int replaceAll(ScreenplayTextView& view, const QString& needle, const QString& replacement,
               ScreenplayFindOptions options)
{
    const QList<ScreenplayTextRange> found = matches(plainText(view), needle, options);
    const QString text = sameLine(replacement);
    if (found.isEmpty()) {
        QApplication::beep();
        return 0;
    }
    // The view is asked once, for a single change reaching from the first match to the end of the
    // last, including the untouched text between them.
    const ScreenplayTextRange span{found.first().location, found.last().end() - found.first().location};
    // The span's length afterwards: in "a cat, a cat" the span is 10 units, and "horse" for "cat"
    // adds 2 twice, giving 14.
    const qsizetype grown = span.length + found.size() * (text.size() - needle.size());
    if (!view.shouldChangeText(span, grown))
        return 0;
    const ScreenplaySelectionSnapshot caret = view.selectionSnapshot();
    ScreenplayTextViewEdit edit(view);
    QTextCursor cursor(view.document());
    // The edit block joins the replacements into one undo step.
    cursor.beginEditBlock();
    // From the end, so that the earlier ranges stay where they were found.
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        replaceRange(cursor, *it, text);
    cursor.endEditBlock();
    ScreenplaySelectionSnapshot at = caret;
    // Only a caret is put back; the old selection's length may no longer fit the replaced text.
    at.length = 0;
    view.restoreSelection(at);
    edit.finish();
    return int(found.size());
}

} // namespace ScreenplayTextFinder
