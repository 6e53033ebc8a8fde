#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The body of a Fountain text cut into blocks and typed, shared by the reader and by the writer, which
// reads its text back once to tell where a script's notes will land.
namespace FountainElementRules {

// Where a speech's dialogue is. In a file, as Fountain has it, on the lines under the cue: a blank line
// ends the speech. Text pasted into the editor, which copies each element as a paragraph of its own, is
// read with the paragraph after a cue (or a parenthetical) as its dialogue.
enum class Speech {
    OnItsLines,
    OverParagraphs
};

// The elements of body lines, numbered from `startingID`, with page breaks and dual dialogue applied.
// With `blockEnds`, it receives for each block the number of elements made up to and including it.
QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID, QList<qsizetype>* blockEnds = nullptr,
                                   Speech speech = Speech::OnItsLines);

// The elements one paragraph of body text reads as on its own (ids 0).
QList<ScreenplayElement> parseParagraph(const QString& paragraph);

} // namespace FountainElementRules
