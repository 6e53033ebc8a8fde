#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The text of one FDX paragraph as runs of `<Text Style="…">`, and the script text it stands for: white
// space collapsed, every "…" spelled "...", capitals where the file draws them, and bold, italic and
// underline as the emphasis markers a script keeps in its text ("**bold**", "*italic*", "_underline_").
// Reader and writer share this one mapping, so that what one writes the other reads back unchanged.
namespace FDXStyledText {

enum Emphasis : unsigned {
    Plain = 0,
    Bold = 1,
    Italic = 2,
    Underline = 4,
};

struct Run {
    QString text;
    unsigned emphasis = Plain;
    bool allCaps = false;

    bool operator==(const Run&) const = default;
};

struct Rendered {
    QString text;
    // For every position of the runs' joined text (0 to its length), where it lands in `text`. Markers
    // that open a run belong to its first character, markers that close it to its last, so a range over
    // a styled word covers the word with its markers.
    QList<qsizetype> map;
};

// The FDX "Style" attribute ("Bold+Italic", "AllCaps", …) as emphasis and capitals.
Run styleOf(QStringView style);
// The "Style" attribute that gives the emphasis, empty for none.
QString styleAttribute(unsigned emphasis);

// Adds text to the last run when its style matches, else as a new run.
void append(QList<Run>& runs, QStringView text, unsigned emphasis, bool allCaps);

// The script text of the runs; with `allCaps` every run is upper-cased. `withMap` fills `map`.
Rendered render(const QList<Run>& runs, bool allCaps, bool withMap);

// The runs a writer gives a script text, when its emphasis markers pair up and the runs read back to
// exactly that text; nothing for a text with no markers, or whose markers do not read back.
std::optional<QList<Run>> runs(const QString& scriptText);

} // namespace FDXStyledText
