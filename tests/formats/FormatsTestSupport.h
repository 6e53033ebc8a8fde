#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);

namespace FormatsTest {

// One element as "type:text", followed by "|right", "|left", "|#12A", "|break" and "|revised" for the
// fields that are set, so that a list of elements reads as one line per element in a failure.
QString describe(const ScreenplayElement& element);
QStringList describe(const QList<ScreenplayElement>& elements);

// Each note as "elementId offset+length title".
QStringList describeNotes(const QList<ScreenplayScriptNote>& notes);

// The fixture file's bytes, from tests/formats/fixtures.
QByteArray fixture(const QString& name);

} // namespace FormatsTest
