#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

// Elements for layout tests.
namespace LayoutTest {

// `count` elements of one type, ids from `firstId`, each of one short line.
QList<ScreenplayElement> elements(int count, const QString& type, qint64 firstId = 1);

// A text that wraps to exactly `lines` lines of action (60 characters each).
QString actionText(int lines);

// A short script with one element of each kind that the page shows distinctly.
QList<ScreenplayElement> sampleScene();

} // namespace LayoutTest
