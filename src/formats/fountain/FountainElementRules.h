#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The body of a Fountain text cut into blocks and typed, shared by the reader and by the writer, which
// reads its text back once to tell where a script's notes will land.
namespace FountainElementRules {

// A paragraph of the body: its lines, trimmed of spaces and none empty. A comment ("/* ... */", or a
// "[[ ... ]]" that runs over a blank line) is a block of its own, whatever blank lines it spans.
struct Block {
    QStringList lines;
    bool comment = false;
};

// The lines trimmed of spaces and cut into blocks at empty lines (a line of exactly two spaces keeps a
// paragraph going); a line "===" and a line of one to six "#" or one "=" followed by white space form
// blocks of their own.
QList<Block> groupBlocks(const QStringList& lines);

// The elements of body lines, numbered from `startingID`, with page breaks and dual dialogue applied.
// With `blockEnds`, it receives for each block the number of elements made up to and including it.
QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID,
                                   QList<qsizetype>* blockEnds = nullptr);

// The elements one paragraph of body text reads as on its own (ids 0).
QList<ScreenplayElement> parseParagraph(const QString& paragraph);

} // namespace FountainElementRules
