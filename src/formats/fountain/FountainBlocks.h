#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The paragraphs of a Fountain body, as the element rules read them and the writer counts them.
namespace FountainBlocks {

// A paragraph: its lines, trimmed of spaces and none empty. A comment ("/* ... */", or a "[[ ... ]]" that
// runs over a blank line) is a block of its own, whatever blank lines it spans.
struct Block {
    QStringList lines;
    bool comment = false;
};

// The lines trimmed of spaces and cut into blocks at empty lines (a line of exactly two spaces keeps a
// paragraph going); a line "===" and a line of one to six "#" or one "=" followed by white space form
// blocks of their own.
QList<Block> group(const QStringList& lines);

} // namespace FountainBlocks
