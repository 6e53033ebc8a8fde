#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The body of a Fountain text cut into blocks and typed, shared by the reader and by the writer, which
// reads its text back once to tell where a script's notes will land.
namespace FountainElementRules {

// The elements of body lines, numbered from `startingID`, with page breaks and dual dialogue applied.
// With `blockEnds`, it receives for each block the number of elements made up to and including it.
QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID,
                                   QList<qsizetype>* blockEnds = nullptr);

// The elements one paragraph of body text reads as on its own (ids 0).
QList<ScreenplayElement> parseParagraph(const QString& paragraph);

} // namespace FountainElementRules
