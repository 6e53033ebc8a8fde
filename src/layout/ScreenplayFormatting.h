#pragma once

#include "model/ScreenplayElementType.h"

#include <QHash>
#include <QList>
#include <QString>
#include <Qt>

class QColor;
class QFont;
class QPalette;
class QTextBlockFormat;
class QTextCharFormat;
class ScreenplayElement;

// How every screenplay element looks on the page: the per-type metrics in inches of a 6-inch text
// column, the paragraph styles in points that follow from them, the 12-point screenplay font, the text
// formats of each type, and the page and canvas colours. Page geometry: a US-letter page is 612 x 792
// points, the text column is 432 wide and starts 108 from the page's left edge, one line is 12 points.
namespace ScreenplayFormatting {

inline constexpr double pointsPerInch = 72;
inline constexpr double lineHeight = 12;
inline constexpr double columnWidth = 432;

struct ElementMetrics {
    int spaceBefore = 1;        // blank lines before the paragraph on a page
    double firstLineIndent = 0; // added to `indentLeft` for the first line only
    double indentLeft = 0;      // left indent of every line from the column's left edge
    double width = 6.0;         // width of the text
    Qt::AlignmentFlag alignment = Qt::AlignLeft;

    friend bool operator==(const ElementMetrics&, const ElementMetrics&) = default;
};

// The metrics of an element type; a type the table does not list is laid out as Action. Pure and
// allocation-free: measuring calls it for every element of every count, on any thread.
ElementMetrics metrics(ElementType type);

// A paragraph's geometry in points, measured from the text column's left edge.
struct ParagraphStyle {
    Qt::AlignmentFlag alignment = Qt::AlignLeft;
    double headIndent = 0;           // left edge of every line but the first
    double firstLineHeadIndent = 0;  // left edge of the first line
    double tailIndent = columnWidth; // right edge of every line
    double spacingBefore = 0;
    double lineHeight = ScreenplayFormatting::lineHeight; // every line is exactly this tall

    // The block format the layout reads: margins within the 432-point column, a fixed line height.
    QTextBlockFormat blockFormat() const;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// The style of a type's own metrics. `compact` drops the space before every type but Scene (12).
ParagraphStyle paragraphStyle(ElementType type, bool compact = false);
// The style of one element, with its own indent, width and first-line indent when the three are valid
// together (all three or none).
ParagraphStyle paragraphStyle(const ScreenplayElement& element, bool compact = false);
// The style of each element by id, a later element replacing an earlier one of the same id. Every style
// carries the paginated space before, whatever `paginated` says.
QHash<qint64, ParagraphStyle> paragraphStyles(const QList<ScreenplayElement>& elements, bool paginated = true);

// The 12-point screenplay font: "Courier Prime", else "Courier", else the system's fixed-pitch font.
// Sizes are in pixels, which the layout treats as points; hinting is off so that every character
// advances exactly 7.2 points (10 to the inch).
const QFont& font();

// The font, colour, underline and strike-through of a type's text. `printable` asks for paper colours
// (black, and grey 0.35 for secondary text); otherwise the application palette's text colours.
QTextCharFormat textFormat(ElementType type, bool omitted, bool printable);

QColor lightPageBackgroundColor();
QColor darkPageBackgroundColor();
QColor lightCanvasBackgroundColor();
QColor darkCanvasBackgroundColor();
// Whether a palette is a dark appearance: its window colour is closer to black than to white.
bool isDark(const QPalette& palette);
// The paper of a page, and the area around and between pages, for a palette.
QColor pageBackgroundColor(const QPalette& palette);
QColor canvasBackgroundColor(const QPalette& palette);

} // namespace ScreenplayFormatting
