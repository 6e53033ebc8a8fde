#pragma once

#include <QByteArray>
#include <QString>

// Full Unicode case mapping through ICU: a mapping may change the length ("ß" upper-cases to "SS").
// The locale is an ICU locale id; the default, empty, is the root locale, so no Turkish dotted I
// or other language rule applies unless asked for.
namespace TextCase {

QString upper(const QString& text, const QByteArray& locale = {});
QString lower(const QString& text, const QByteArray& locale = {});

} // namespace TextCase
