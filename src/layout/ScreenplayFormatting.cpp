/*
 * Turns an element's type, and its own geometry where it has any, into the paragraph and character
 * formats the text layout uses. metrics() supplies inches, styleFrom() converts them to points,
 * and ParagraphStyle::blockFormat() expresses those as margins for Qt. Character formats start
 * from one shared font, built on first use after the font faces have been registered, and vary it
 * by type. Page and canvas colours depend only on the palette passed in, while textFormat() reads
 * the application's palette unless paper colours are asked for.
 */
#include "layout/ScreenplayFormatting.h"

#include "layout/ScreenplayFontFaces.h"
#include "model/ScreenplayElement.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace ScreenplayFormatting {

// The values stand in the order of ElementMetrics: blank lines before, first-line indent, left
// indent, width, alignment. Character, for example, has one blank line before it and starts 2
// inches in, 3.75 inches wide.
ElementMetrics metrics(ElementType type)
{
    switch (type) {
    case ElementType::Dialogue:
        return {0, 0, 1.0, 3.5, Qt::AlignLeft};
    case ElementType::Character:
        return {1, 0, 2.0, 3.75, Qt::AlignLeft};
    case ElementType::Centered:
        return {1, 0, 1.0, 4.0, Qt::AlignHCenter};
    case ElementType::Scene:
        return {2, 0, 0, 6.0, Qt::AlignLeft};
    case ElementType::Sequence:
        return {2, 0, 0, 6.0, Qt::AlignHCenter};
    case ElementType::Parenthetical:
        // The negative first-line indent hangs the first line to the left: it starts at 1.4
        // inches, the following ones at 1.5.
        return {0, -0.1, 1.5, 2.5, Qt::AlignLeft};
    case ElementType::Transition:
        return {1, 0, 4.0, 1.6, Qt::AlignRight};
    case ElementType::General:
        return {0, 0, 0, 6.0, Qt::AlignLeft};
    case ElementType::Lyrics:
        return {1, 0, 1.0, 3.5, Qt::AlignLeft};
    case ElementType::NewAct:
    case ElementType::EndOfAct:
        return {3, 0, 0, 6.0, Qt::AlignHCenter};
    case ElementType::Outline2:
        return {1, 0, 0.25, 5.75, Qt::AlignLeft};
    case ElementType::Outline3:
        return {1, 0, 0.5, 5.5, Qt::AlignLeft};
    case ElementType::Action:
    case ElementType::Shot:
    case ElementType::CastList:
    case ElementType::Summary:
    case ElementType::Outline1:
    case ElementType::Note:
    case ElementType::Other:
        // With no default label, a compiler that checks switches over enums can point out a type
        // added later; until it is listed, it gets the values below.
        break;
    }
    return {1, 0, 0, 6.0, Qt::AlignLeft};
}

namespace {

// Converts inches to points. Dialogue, 1 inch in and 3.5 wide, runs from 72 to 72 + 252 = 324; the
// right edge is capped at the column's 432. The type matters only for compact spacing.
ParagraphStyle styleFrom(const ElementMetrics& m, double indent, double width, double first, ElementType type,
                         bool compact)
{
    ParagraphStyle style;
    style.alignment = m.alignment;
    style.headIndent = indent * pointsPerInch;
    style.firstLineHeadIndent = (indent + first) * pointsPerInch;
    style.tailIndent = std::min(style.headIndent + width * pointsPerInch, columnWidth);
    if (compact)
        style.spacingBefore = type == ElementType::Scene ? lineHeight : 0;
    else
        style.spacingBefore = m.spaceBefore * lineHeight;
    return style;
}

// An element's own geometry value: the metric when absent or not finite; a value above 8.5 inches was
// stored in the units of a 6.5-inch scale and is brought back to inches.
double override(std::optional<double> value, double metric)
{
    if (!value || !std::isfinite(*value))
        return metric;
    // A stored 39 becomes 6 inches, while 8.5 itself is kept. Negative values pass through and are
    // judged by paragraphStyle().
    return *value > 8.5 ? *value * (2.0 / 13.0) : *value;
}

bool inList(ElementType type, std::initializer_list<ElementType> list)
{
    return std::ranges::find(list, type) != list.end();
}

QFont makeFont()
{
    // Has to run before the families are listed, so that faces registered by it are found. Even
    // when it answers false, the family is used if the system lists it.
    const bool repaired = ScreenplayFontFaces::ensureRegistered();
    const QStringList families = QFontDatabase::families();
    QFont font;
    if (repaired || families.contains(QString::fromLatin1(ScreenplayFontFaces::family), Qt::CaseInsensitive))
        font = QFont(QString::fromLatin1(ScreenplayFontFaces::family));
    else if (families.contains(QStringLiteral("Courier"), Qt::CaseInsensitive))
        font = QFont(QStringLiteral("Courier"));
    else
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(lineHeight));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Kerning would shift single pairs of characters off the fixed pitch.
    font.setKerning(false);
    return font;
}

} // namespace

// Qt counts the first-line indent from the left margin and the right margin from the column's
// right edge. A parenthetical gets 100.8 - 108 = -7.2, and dialogue a right margin of 432 - 324 =
// 108.
QTextBlockFormat ParagraphStyle::blockFormat() const
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    format.setLeftMargin(headIndent);
    format.setTextIndent(firstLineHeadIndent - headIndent);
    format.setRightMargin(columnWidth - tailIndent);
    format.setTopMargin(spacingBefore);
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    return format;
}

ParagraphStyle paragraphStyle(ElementType type, bool compact)
{
    const ElementMetrics m = metrics(type);
    return styleFrom(m, m.indentLeft, m.width, m.firstLineIndent, type, compact);
}

ParagraphStyle paragraphStyle(const ScreenplayElement& element, bool compact)
{
    const ElementMetrics m = metrics(element.type());
    const double indent = override(element.indentLeft(), m.indentLeft);
    const double width = override(element.elementWidth(), m.width);
    const double first = override(element.firstLineIndent(), m.firstLineIndent);
    // Checked after the type's metrics have filled the gaps, so one value of its own can fail
    // against the others: dialogue given a width of 5.5 reaches 1 + 5.5 = 6.5 inches and falls
    // back to its type entirely. The upper limit on the first-line indent leaves that line at
    // least 0.75 inches.
    const bool valid =
        indent >= 0 && width >= 0.75 && indent + width <= 6.0 && first >= -0.5 && first <= std::max(width - 0.75, 0.0);
    if (!valid)
        return styleFrom(m, m.indentLeft, m.width, m.firstLineIndent, element.type(), compact);
    return styleFrom(m, indent, width, first, element.type(), compact);
}

QHash<qint64, ParagraphStyle> paragraphStyles(const QList<ScreenplayElement>& elements, bool)
{
    QHash<qint64, ParagraphStyle> styles;
    styles.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        styles.insert(element.id(), paragraphStyle(element, false));
    return styles;
}

// Built on the first call and kept for the life of the process, so the reference stays valid and
// fonts installed later are not picked up. C++ lets only one thread run the initialization.
const QFont& font()
{
    static const QFont font = makeFont();
    return font;
}

QTextCharFormat textFormat(ElementType type, bool omitted, bool printable)
{
    using enum ElementType;
    const bool bold =
        inList(type, {Transition, Shot, CastList, NewAct, EndOfAct, Sequence, Outline1, Outline2, Outline3});
    const bool italic = inList(type, {Lyrics, Summary, Note});
    const bool underlined = inList(type, {NewAct, EndOfAct, Sequence});
    const bool secondary = inList(type, {Summary, Note});

    // A copy, so the shared font keeps its normal weight and style.
    QFont typeFont = font();
    typeFont.setBold(bold);
    typeFont.setItalic(italic);
    // Paper takes fixed colours and never reads the application's palette, so that printed text may be
    // laid out in any thread.
    QColor primaryColor(Qt::black);
    QColor secondaryColor = QColor::fromRgbF(0.35f, 0.35f, 0.35f);
    if (!printable) {
        const QPalette palette = QGuiApplication::palette();
        primaryColor = palette.color(QPalette::Text);
        secondaryColor = palette.color(QPalette::PlaceholderText);
    }

    QTextCharFormat format;
    // Writes every font property into the format, underline and strike-out among them, so those
    // two must be set afterwards or they would be overwritten.
    format.setFont(typeFont, QTextCharFormat::FontPropertiesAll);
    // Omitted text takes the secondary colour whatever its type, besides being struck out.
    format.setForeground(secondary || omitted ? secondaryColor : primaryColor);
    if (underlined)
        format.setFontUnderline(true);
    if (omitted)
        format.setFontStrikeOut(true);
    return format;
}

QColor lightPageBackgroundColor()
{
    return QColor(Qt::white);
}

QColor darkPageBackgroundColor()
{
    return QColor::fromRgbF(0.095f, 0.095f, 0.095f);
}

QColor lightCanvasBackgroundColor()
{
    return QColor::fromRgbF(0.92f, 0.92f, 0.92f);
}

QColor darkCanvasBackgroundColor()
{
    return QColor::fromRgbF(0.065f, 0.065f, 0.065f);
}

// Judged by HSL lightness; exactly 0.5 counts as light.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// Shares its test with canvasBackgroundColor(), so one palette gives a page and a canvas of the
// same appearance.
QColor pageBackgroundColor(const QPalette& palette)
{
    return isDark(palette) ? darkPageBackgroundColor() : lightPageBackgroundColor();
}

QColor canvasBackgroundColor(const QPalette& palette)
{
    return isDark(palette) ? darkCanvasBackgroundColor() : lightCanvasBackgroundColor();
}

} // namespace ScreenplayFormatting
