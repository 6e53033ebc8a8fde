#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The body of a Fountain text cut into blocks and typed, shared by the reader and by the writer, which
// reads back what it is about to write.
namespace FountainElementRules {

// The lines trimmed of spaces and cut into blocks at empty lines; a line "===" and a line of one to six
// "#" or one "=" followed by white space form blocks of their own.
QList<QStringList> groupBlocks(const QStringList& lines);

// Whether a line, trimmed of spaces, forms a block of its own: "===", or one to six "#" or one "="
// followed by white space.
bool standsAlone(QStringView line);

// The elements of one block (ids 0), given the last element made so far and the text of the next block.
QList<ScreenplayElement> parseBlock(const QStringList& block, const ScreenplayElement* previous,
                                    const QString& nextText);

// The elements of body lines, numbered from `startingID`, with page breaks and dual dialogue applied.
// `previous` stands before the first block and `textAfter` after the last, for reading one paragraph of a
// longer text.
QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID,
                                   const ScreenplayElement* previous = nullptr, const QString& textAfter = {});

// Gives the dialogue block before a right-hand character the left side.
void markPreviousDialogueBlockAsDual(QList<ScreenplayElement>& elements);

// Whether a line can stand as a character cue before the following text.
bool isCharacterCue(const QString& cue, const QString& following);
bool isParenthetical(QStringView text);

} // namespace FountainElementRules
