#pragma once

#include <Qt>
#include <QString>

// How each element kind sits on the page, in inches of a 6-inch text column; one screenplay line is
// 12 points. This part of the formatting rules is pure data and serves measuring as well as layout.
namespace ScreenplayFormatting {

struct ElementMetrics {
    int spaceBefore = 1;          // blank lines before the paragraph on a page
    double firstLineIndent = 0;   // added to `indentLeft` for the first line only
    double indentLeft = 0;        // left indent of every line from the column's left edge
    double width = 6.0;           // width of the text
    Qt::AlignmentFlag alignment = Qt::AlignLeft;

    friend bool operator==(const ElementMetrics&, const ElementMetrics&) = default;
};

// The metrics of an element type; a type the table does not list is laid out as "action".
ElementMetrics metrics(const QString& type);

} // namespace ScreenplayFormatting
