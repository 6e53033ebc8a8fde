#pragma once

#include "formats/fountain/NativeFountainParser.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The title page at the top of a Fountain text and the lines that make the body after it.
//
// A title page is a first paragraph made only of "Key: value" lines and indented lines that continue the
// value above them, holding at least one of Fountain's title-page keys; any other line in it means there
// is none, and the whole text is body. The same rule decides what is skipped and what is read, so no line
// is ever dropped without being read as a field.
struct FountainTitlePage {
    QMap<QString, QString> fields; // by field key: "title", "authors", "draftDate", ...
    QStringList body;
    bool found = false;

    static FountainTitlePage split(const QStringList& lines, NativeFountainParser::Source source);
    // Whether another Fountain reader could take the first paragraph for a title page: key lines of any
    // key, with indented lines under them.
    static bool couldBeOne(const QStringList& lines);
    // Whether the line, indented under a key, would start a field of its own ("Author: ...").
    static bool startsAField(const QString& line);
};
