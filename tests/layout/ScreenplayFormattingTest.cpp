/*
 * Checks the layout rules for screenplay elements against tables of expected values: indents,
 * spacing, text formats, fonts and colours. Type names become element types through
 * elementTypeFromName, and paragraphStyle turns a type, or an element with its own geometry, into
 * a style in points. Metrics are in inches and lines, with 72 points to the inch, 12 to the line
 * and a text area 432 points wide. The font tests need the Courier Prime files to be installed.
 */
#include "layout/ScreenplayFontFaces.h"
#include "layout/ScreenplayFormatting.h"
#include "model/ScreenplayElement.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using ScreenplayFormatting::ElementMetrics;
using ScreenplayFormatting::ParagraphStyle;

namespace {

constexpr auto left = Qt::AlignLeft;
constexpr auto right = Qt::AlignRight;
constexpr auto centre = Qt::AlignHCenter;

// One type with its metrics and the style they must lead to. The metrics are, in order, blank
// lines before, first-line indent, left indent and width in inches, and alignment; the remaining
// fields are in points.
struct Row {
    QString type;
    ElementMetrics metrics;
    double headIndent;
    // Measured from the left edge of the text area, not from headIndent: a parenthetical has (1.5
    // - 0.1) * 72 = 100.8.
    double firstLineHeadIndent;
    // The position of the right edge, also measured from the left: a transition has (4.0 + 1.6) *
    // 72 = 403.2.
    double tailIndent;
    double spacingBefore;
};

// Two tests walk this table, one for the normal spacing and one for the compact.
const Row table[] = {
    {u"scene"_s, {2, 0, 0, 6.0, left}, 0, 0, 432, 24},
    {u"action"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"character"_s, {1, 0, 2.0, 3.75, left}, 144, 144, 414, 12},
    {u"parenthetical"_s, {0, -0.1, 1.5, 2.5, left}, 108, 100.8, 288, 0},
    {u"dialogue"_s, {0, 0, 1.0, 3.5, left}, 72, 72, 324, 0},
    {u"transition"_s, {1, 0, 4.0, 1.6, right}, 288, 288, 403.2, 12},
    {u"shot"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"general"_s, {0, 0, 0, 6.0, left}, 0, 0, 432, 0},
    {u"centered"_s, {1, 0, 1.0, 4.0, centre}, 72, 72, 360, 12},
    {u"lyrics"_s, {1, 0, 1.0, 3.5, left}, 72, 72, 324, 12},
    {u"cast-list"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"new-act"_s, {3, 0, 0, 6.0, centre}, 0, 0, 432, 36},
    {u"end-of-act"_s, {3, 0, 0, 6.0, centre}, 0, 0, 432, 36},
    {u"sequence"_s, {2, 0, 0, 6.0, centre}, 0, 0, 432, 24},
    {u"summary"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"outline-1"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"outline-2"_s, {1, 0, 0.25, 5.75, left}, 18, 18, 432, 12},
    {u"outline-3"_s, {1, 0, 0.5, 5.5, left}, 36, 36, 432, 12},
    {u"note"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    // Types the table does not list are laid out as "action"; types compare exactly.
    {u""_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"Scene"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
    {u"montage"_s, {1, 0, 0, 6.0, left}, 0, 0, 432, 12},
};

// An empty optional leaves that value unset, so the type's own value is used for it.
ScreenplayElement element(const QString& type, std::optional<double> indentLeft, std::optional<double> width,
                          std::optional<double> first)
{
    ScreenplayElement e(1, type, u"x"_s);
    e.setIndentLeft(indentLeft);
    e.setElementWidth(width);
    e.setFirstLineIndent(first);
    return e;
}

} // namespace

TEST(ScreenplayFormatting, MetricsAndParagraphStylesOfEveryType)
{
    for (const Row& row : table) {
        SCOPED_TRACE(row.type.toStdString());

        const ParagraphStyle style = ScreenplayFormatting::paragraphStyle(elementTypeFromName(row.type));

        EXPECT_EQ(ScreenplayFormatting::metrics(elementTypeFromName(row.type)), row.metrics);
        EXPECT_EQ(style.alignment, row.metrics.alignment);
        EXPECT_DOUBLE_EQ(style.headIndent, row.headIndent);
        EXPECT_DOUBLE_EQ(style.firstLineHeadIndent, row.firstLineHeadIndent);
        EXPECT_DOUBLE_EQ(style.tailIndent, row.tailIndent);
        EXPECT_DOUBLE_EQ(style.spacingBefore, row.spacingBefore);
        EXPECT_DOUBLE_EQ(style.lineHeight, 12);
    }
}

TEST(ScreenplayFormatting, CompactSpacingKeepsOnlySceneSpacing)
{
    for (const Row& row : table) {
        SCOPED_TRACE(row.type.toStdString());
        // A scene drops from two lines to one, 24 to 12 points, and the other types to nothing,
        // even an act heading with 36. The row "Scene" expects 0, since its capital makes it an
        // action.
        EXPECT_DOUBLE_EQ(ScreenplayFormatting::paragraphStyle(elementTypeFromName(row.type), true).spacingBefore,
                         row.type == u"scene" ? 12 : 0);
    }
}

TEST(ScreenplayFormatting, BlockFormatCarriesTheStyle)
{
    const QTextBlockFormat format = ScreenplayFormatting::paragraphStyle(ElementType::Parenthetical).blockFormat();

    EXPECT_DOUBLE_EQ(format.leftMargin(), 108);
    // Qt counts the text indent from the left margin, so the style's absolute 100.8 becomes -7.2
    // beside a margin of 108.
    EXPECT_DOUBLE_EQ(format.leftMargin() + format.textIndent(), 100.8);
    // Qt's right margin is counted from the right edge, so a tail of 288 becomes 432 - 288 = 144.
    EXPECT_DOUBLE_EQ(432 - format.rightMargin(), 288);
    EXPECT_DOUBLE_EQ(format.topMargin(), 0);
    EXPECT_EQ(format.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    EXPECT_DOUBLE_EQ(format.lineHeight(), 12);
}

TEST(ScreenplayFormatting, ElementGeometryOverridesAllThreeOrNone)
{
    // An element's own indent, width and first line are taken together or dropped together. A
    // first line of 2.3 in a width of 3.0 exceeds the limit of 2.25, so the width goes as well and
    // the tail returns to the type's 432.
    struct Case {
        const char* what;
        ScreenplayElement element;
        double head;
        double first;
        double tail;
    };
    // Oversized values are divided by 6.5: an indent of 9.75 becomes 1.5 inches or 108 points, and
    // with the dialogue's own width of 3.5 the tail is 5 * 72 = 360. A width of 39 becomes 6. The
    // limits themselves are allowed: a first line of -0.5, or a width of 0.75.
    const Case cases[] = {
        {"indent in the 6.5-inch scale", element(u"dialogue"_s, 9.75, {}, {}), 108, 108, 360},
        {"valid override", element(u"action"_s, 1.0, 4.0, 0.5), 72, 108, 360},
        {"width in the 6.5-inch scale", element(u"action"_s, 0, 39, {}), 0, 0, 432},
        {"indent and width past 6 inches", element(u"action"_s, 3.0, 3.5, {}), 0, 0, 432},
        {"negative indent", element(u"dialogue"_s, -0.1, {}, {}), 72, 72, 324},
        {"width under 0.75", element(u"dialogue"_s, {}, 0.7, {}), 72, 72, 324},
        {"first line too far left", element(u"dialogue"_s, {}, {}, -0.6), 72, 72, 324},
        {"first line hangs a little", element(u"dialogue"_s, {}, {}, -0.5), 72, 36, 324},
        {"first line past width - 0.75", element(u"action"_s, 0, 3.0, 2.3), 0, 0, 432},
        {"first line at width - 0.75", element(u"action"_s, 0, 3.0, 2.25), 0, 162, 216},
        {"width 0.75 allows no positive first line", element(u"action"_s, 0, 0.75, 0.01), 0, 0, 432},
        {"width 0.75 with no first-line indent", element(u"action"_s, 0, 0.75, 0), 0, 0, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        const ParagraphStyle style = ScreenplayFormatting::paragraphStyle(c.element);

        EXPECT_DOUBLE_EQ(style.headIndent, c.head);
        EXPECT_DOUBLE_EQ(style.firstLineHeadIndent, c.first);
        EXPECT_DOUBLE_EQ(style.tailIndent, c.tail);
    }
}

TEST(ScreenplayFormatting, OverridesKeepTheTypesSpacingAndAlignment)
{
    // Indent 1.0 and width 2.0 replace the transition's 4.0 and 1.6, which puts the tail at 3 * 72
    // = 216.
    const ParagraphStyle style = ScreenplayFormatting::paragraphStyle(element(u"transition"_s, 1.0, 2.0, {}));

    EXPECT_DOUBLE_EQ(style.headIndent, 72);
    EXPECT_DOUBLE_EQ(style.tailIndent, 216);
    EXPECT_EQ(style.alignment, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(style.spacingBefore, 12);
}

TEST(ScreenplayFormatting, ParagraphStylesByIdKeepTheLaterElement)
{
    // Two elements share id 7 with a scene between them, so the result has two entries and the
    // later element's type decides the style.
    ScreenplayElement first(7, u"dialogue"_s, u"a"_s);
    ScreenplayElement second(7, u"character"_s, u"B"_s);
    ScreenplayElement scene(8, u"scene"_s, u"INT. A - DAY"_s);

    const auto styles = ScreenplayFormatting::paragraphStyles({first, scene, second}, false);

    EXPECT_EQ(styles.size(), 2);
    EXPECT_EQ(styles.value(7), ScreenplayFormatting::paragraphStyle(ElementType::Character));
    // The paginated spacing whatever the flag says.
    EXPECT_DOUBLE_EQ(styles.value(8).spacingBefore, 24);
    EXPECT_TRUE(ScreenplayFormatting::paragraphStyles({}).isEmpty());
}

TEST(ScreenplayFormatting, TextFormatsOfTypes)
{
    struct Case {
        QString type;
        bool bold;
        bool italic;
        bool underline;
        // Drawn in the secondary colour, which is a fixed grey on paper.
        bool secondary;
    };
    const Case cases[] = {
        {u"scene"_s, false, false, false, false},     {u"action"_s, false, false, false, false},
        {u"character"_s, false, false, false, false}, {u"parenthetical"_s, false, false, false, false},
        {u"dialogue"_s, false, false, false, false},  {u"general"_s, false, false, false, false},
        {u"centered"_s, false, false, false, false},  {u"transition"_s, true, false, false, false},
        {u"shot"_s, true, false, false, false},       {u"cast-list"_s, true, false, false, false},
        {u"new-act"_s, true, false, true, false},     {u"end-of-act"_s, true, false, true, false},
        {u"sequence"_s, true, false, true, false},    {u"outline-1"_s, true, false, false, false},
        {u"outline-2"_s, true, false, false, false},  {u"outline-3"_s, true, false, false, false},
        {u"lyrics"_s, false, true, false, false},     {u"summary"_s, false, true, false, true},
        {u"note"_s, false, true, false, true},        {u"whatever"_s, false, false, false, false},
    };
    const QColor grey = QColor::fromRgbF(0.35f, 0.35f, 0.35f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());

        // The second argument marks omitted text and the third chooses paper colours, which don't
        // depend on the application's palette.
        const QTextCharFormat paper = ScreenplayFormatting::textFormat(elementTypeFromName(c.type), false, true);

        EXPECT_EQ(paper.font().bold(), c.bold);
        EXPECT_EQ(paper.font().italic(), c.italic);
        EXPECT_EQ(paper.fontUnderline(), c.underline);
        EXPECT_FALSE(paper.fontStrikeOut());
        EXPECT_EQ(paper.foreground().color(), c.secondary ? grey : QColor(Qt::black));
        EXPECT_EQ(paper.font().family(), ScreenplayFormatting::font().family());
        EXPECT_EQ(paper.font().pixelSize(), 12);
    }
}

TEST(ScreenplayFormatting, OmittedTextIsStruckThroughInTheSecondaryColour)
{
    // Action is normally black, so its grey here comes from the omission alone. Summary is
    // secondary and italic already, and must keep its italics when struck through.
    const QTextCharFormat actionOnPaper = ScreenplayFormatting::textFormat(ElementType::Action, true, true);
    const QTextCharFormat summaryOnScreen = ScreenplayFormatting::textFormat(ElementType::Summary, true, false);

    EXPECT_TRUE(actionOnPaper.fontStrikeOut());
    EXPECT_EQ(actionOnPaper.foreground().color(), QColor::fromRgbF(0.35f, 0.35f, 0.35f));
    EXPECT_TRUE(summaryOnScreen.fontStrikeOut());
    EXPECT_TRUE(summaryOnScreen.font().italic());
    // On screen the colours come from the palette, so the expected values are read from it and not
    // written out.
    EXPECT_EQ(summaryOnScreen.foreground().color(), QGuiApplication::palette().color(QPalette::PlaceholderText));
    EXPECT_EQ(ScreenplayFormatting::textFormat(ElementType::Action, false, false).foreground().color(),
              QGuiApplication::palette().color(QPalette::Text));
}

TEST(ScreenplayFormatting, FontIsCourierPrimeWithItsOwnFaces)
{
    const QFont& font = ScreenplayFormatting::font();
    // Bold and italic are set on copies, as `font` is a reference to a const object.
    QFont bold = font;
    bold.setBold(true);
    QFont italic = font;
    italic.setItalic(true);
    QFont boldItalic = bold;
    boldItalic.setItalic(true);

    // QFontInfo tells which family was really found, where QFont would only repeat the one asked
    // for.
    EXPECT_EQ(QFontInfo(font).family(), u"Courier Prime"_s);
    EXPECT_EQ(font.pixelSize(), 12);
    // The raw font names the face in use. A bold or slant made up by the font engine from the
    // regular face would still say "Regular" here.
    EXPECT_EQ(QRawFont::fromFont(font).styleName(), u"Regular"_s);
    EXPECT_EQ(QRawFont::fromFont(bold).styleName(), u"Bold"_s);
    EXPECT_EQ(QRawFont::fromFont(italic).styleName(), u"Italic"_s);
    EXPECT_EQ(QRawFont::fromFont(boldItalic).styleName(), u"Bold Italic"_s);
    // Ten characters to the inch, within the 1/64 point the text engine rounds advances to.
    EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(u"MMMMMMMMMM"_s), 72, 0.2);
}

TEST(ScreenplayFontFaces, RelabelsAFaceAndRefusesOtherBytes)
{
    QString path;
    // If several folders hold the file, the last one in the list is used.
    for (const QString& folder : ScreenplayFontFaces::searchFolders()) {
        if (QFile::exists(folder + u"/Courier Prime Bold.otf"_s))
            path = folder + u"/Courier Prime Bold.otf"_s;
    }
    ASSERT_FALSE(path.isEmpty()) << "the Courier Prime font files are not installed";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    // The flags say which face the bytes are to be labelled as, here bold and not italic. The font
    // is then loaded from the returned bytes alone, so the names checked below come from them.
    const QByteArray relabeled = ScreenplayFontFaces::relabeled(file.readAll(), true, false);
    const QRawFont face(relabeled, 12);

    ASSERT_TRUE(face.isValid());
    EXPECT_EQ(face.familyName(), u"Courier Prime"_s);
    EXPECT_EQ(face.styleName(), u"Bold"_s);
    EXPECT_EQ(face.weight(), QFont::Bold);
    // Bytes that are no font, or no bytes at all, give an empty array, which the caller has to
    // check for.
    EXPECT_TRUE(ScreenplayFontFaces::relabeled(QByteArray("not a font at all"), true, false).isEmpty());
    EXPECT_TRUE(ScreenplayFontFaces::relabeled(QByteArray(), false, false).isEmpty());
}

TEST(ScreenplayFormatting, PageAndCanvasColoursFollowTheAppearance)
{
    // The two palettes differ only in their window colour, so that role alone must decide between
    // light and dark.
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));

    EXPECT_FALSE(ScreenplayFormatting::isDark(light));
    EXPECT_TRUE(ScreenplayFormatting::isDark(dark));
    EXPECT_EQ(ScreenplayFormatting::pageBackgroundColor(light), QColor(Qt::white));
    EXPECT_EQ(ScreenplayFormatting::pageBackgroundColor(dark), QColor::fromRgbF(0.095f, 0.095f, 0.095f));
    // The canvas is a little darker than the page in both appearances: 0.92 against white, and
    // 0.065 against 0.095.
    EXPECT_EQ(ScreenplayFormatting::canvasBackgroundColor(light), QColor::fromRgbF(0.92f, 0.92f, 0.92f));
    EXPECT_EQ(ScreenplayFormatting::canvasBackgroundColor(dark), QColor::fromRgbF(0.065f, 0.065f, 0.065f));
}
