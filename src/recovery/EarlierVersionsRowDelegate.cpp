/*
 * Paints and measures list rows in two ways, depending on the heading role. A heading is left to
 * the base class, with its font, colour and alignment changed in initStyleOption(). For a version,
 * the base class draws only the background and selection, and paint() then puts the three lines on
 * top. paint() and sizeHint() share the same fonts, insets and text measuring, so a change to
 * one's layout must be made in the other or the lines no longer fit their row.
 */
#include "recovery/EarlierVersionsRowDelegate.h"

#include "recovery/EarlierVersionsList.h"
#include "recovery/RecoveryStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

using RecoveryStyle::TextStyle;

namespace {

// A version row's insets and the gaps between its lines and between its pages and words.
constexpr int horizontalInset = 12;
constexpr int verticalInset = 7;
constexpr int lineGap = 2;
constexpr int countsGap = 12;

QFont headingFont()
{
    return RecoveryStyle::font(TextStyle::Caption, QFont::DemiBold);
}

// The fonts of a version row's three lines, top to bottom. All three are drawn in the list's text colour.
std::array<QFont, 3> versionFonts()
{
    return {RecoveryStyle::font(TextStyle::Headline), RecoveryStyle::font(TextStyle::Body),
            RecoveryStyle::font(TextStyle::Caption)};
}

// The room one line of text takes, as a label lays it out.
QSize textSize(const QFont& font, const QString& text)
{
    // The large rectangle only gives the measuring room; the result is the extent of the text
    // itself, unwrapped.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextSingleLine, text).size();
}

// The returned reference belongs to the widget or to `option`, so it must not outlive either.
const QPalette& paletteOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->palette() : option.palette;
}

} // namespace

void EarlierVersionsRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the font, palette and text from the index, so it has to run before
    // the changes below.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(EarlierVersionsList::HeadingRole).toBool()) {
        option->font = headingFont();
        // The metrics do not follow the font by themselves and would still describe the list's own
        // font.
        option->fontMetrics = QFontMetrics(option->font);
        option->palette.setColor(QPalette::Text,
                                 RecoveryStyle::color(paletteOf(*option), RecoveryStyle::Tone::Secondary));
        option->displayAlignment = Qt::AlignLeft | Qt::AlignBottom;
    } else {
        // The row's background and selection come from the list; its lines are drawn over them.
        option->text.clear();
    }
}

void EarlierVersionsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // The base class calls initStyleOption() on its own copy of the option. The cleared text
    // therefore keeps the time from being drawn twice, while `option` here is unchanged.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.data(EarlierVersionsList::HeadingRole).toBool())
        return;
    const std::array<QFont, 3> fonts = versionFonts();
    const QString time = index.data(Qt::DisplayRole).toString();
    const QString kind = index.data(EarlierVersionsList::KindTextRole).toString();
    const QString pages = index.data(EarlierVersionsList::PagesTextRole).toString();
    const QString words = index.data(EarlierVersionsList::WordsTextRole).toString();
    const QPoint origin = option.rect.topLeft() + QPoint(horizontalInset, verticalInset);
    painter->save();
    // The same text colour is used whether or not the row is selected.
    painter->setPen(paletteOf(option).color(QPalette::Text));
    // Returns the size it drew, from which the next position is worked out. With pages 48 wide,
    // the words start 12 + 48 + 12 = 72 from the row's left edge.
    const auto draw = [&](const QFont& font, QPoint at, const QString& text) {
        const QSize size = textSize(font, text);
        painter->setFont(font);
        painter->drawText(QRect(at, size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return size;
    };
    QPoint at = origin;
    at.ry() += draw(fonts[0], at, time).height() + lineGap;
    at.ry() += draw(fonts[1], at, kind).height() + lineGap;
    const QSize pagesSize = draw(fonts[2], at, pages);
    draw(fonts[2], at + QPoint(pagesSize.width() + countsGap, 0), words);
    painter->restore();
}

QSize EarlierVersionsRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The 14 extra pixels end up above the text, since headings are aligned to the bottom, and set
    // each day apart from the one before.
    if (index.data(EarlierVersionsList::HeadingRole).toBool())
        return {0, QFontMetrics(headingFont()).height() + 14};
    const std::array<QFont, 3> fonts = versionFonts();
    const QSize time = textSize(fonts[0], index.data(Qt::DisplayRole).toString());
    const QSize kind = textSize(fonts[1], index.data(EarlierVersionsList::KindTextRole).toString());
    const QSize pages = textSize(fonts[2], index.data(EarlierVersionsList::PagesTextRole).toString());
    const QSize words = textSize(fonts[2], index.data(EarlierVersionsList::WordsTextRole).toString());
    const int width = std::max({time.width(), kind.width(), pages.width() + countsGap + words.width()});
    // Pages and words share a line, so only the taller one counts. Lines of 20, 17 and 15 give 52
    // + 2 * 2 = 56, and the insets make the row 70 high.
    const int height = time.height() + kind.height() + std::max(pages.height(), words.height()) + 2 * lineGap;
    return {width + 2 * horizontalInset, height + 2 * verticalInset};
}
