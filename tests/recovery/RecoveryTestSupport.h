#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/ScreenplayCalendar.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QDateTime& moment, std::ostream* out);

namespace RecoveryTest {

// A small script with a fixed id: a scene heading and one action line holding `action`.
QuirewellDocumentModel script(const QString& id, const QString& action, const QString& title = u"Night Shift"_s);

// A moment in UTC, "2026-03-01T12:40:00Z".
QDateTime utc(const char* iso);

// The calendar of the tests: UTC, US English.
ScreenplayCalendar utcCalendar();

// The permission bits of a file or folder, as an octal number such as 0600.
int permissions(const QString& path);

// Names in a folder, sorted, without "." and "..".
QStringList entries(const QString& folder);

} // namespace RecoveryTest
