#pragma once

#include "platform/JSONValue.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The fixed rules of a script's title page: its six text fields in order, the hint texts the editor shows
// in empty fields, the hint texts earlier versions stored as real values, and two text operations.
namespace NativeTitlePage {

// "title", "credit", "authors", "source", "draftDate", "contact".
const QStringList& textFields();
// The hint text of each text field.
const QMap<QString, QString>& placeholders();
// The three hint texts that count as "no value" when found in a stored field.
const QSet<QString>& legacyPlaceholders();

// The title page with every text field that still holds an earlier hint text cleared to "". Values that
// are not cleared are kept exactly as stored; a value that is not an object comes back unchanged.
JSONValue normalized(const JSONValue& titlePage);

// The draft date in one line of an imported title page ("Draft date: March 3, 2024" gives
// "March 3, 2024"), or nothing when the line holds no date.
std::optional<QString> draftDate(const QString& line);

} // namespace NativeTitlePage
