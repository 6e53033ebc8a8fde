/*
 * Measures and paints the rows of the library's list and handles their Restore button and
 * tooltips, without a live widget for each row. layout() turns a row's model roles into
 * rectangles, fonts and cut texts; sizeHint(), paint(), the tooltip lookup and the Restore hit
 * test all start from it, so what is drawn and what is clicked agree. The viewport's event filter
 * notes a press on Restore in m_pressed, which paint() reads to draw the button sunken. Symbols,
 * the button's size and the not-encrypted mark are cached as rows are measured and painted.
 */
#include "library/LibraryRowDelegate.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryRowModel.h"
#include "library/LibraryStyle.h"
#include "window/NativeScriptLocationLabel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The row's insets and gaps, as its widgets' layouts had them.
constexpr int leadingInset = 8;
constexpr int trailingInset = 12;
constexpr int verticalInset = 6;
constexpr int columnGap = 12;
constexpr int symbolSquare = 28;
constexpr int lineGap = 3;
// Between the place and its note on a Recent row, between the captions of a cloud row, and inside them.
constexpr int placeGap = 12;
constexpr int captionGap = 14;
constexpr int locationSymbolGap = 3;
constexpr int captionSymbolGap = 4;
constexpr QSize progressSize(40, 6);
// The unread dot of a shared script, after its title.
constexpr int unreadSide = 7;
constexpr int unreadGap = 6;

// The room one line of text takes, as a label lays it out.
QSize textSize(const QFont& font, const QString& text)
{
    // TextSingleLine counts a line break as a space, so a text containing one still measures a
    // single line; paint() draws with the same flag.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextSingleLine, text).size();
}

// The widget's own colours come first; the option's serve when it carries no widget. baseFont()
// chooses in the same way.
const QPalette& paletteOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->palette() : option.palette;
}

QFont baseFont(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->font() : option.font;
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Only the height is centred; x is taken as given. A 28 px square in a band with top 6 and height
// 40 gets top 6 + (40 - 28) / 2 = 12.
QRect centredIn(const QRect& band, const QSize& size, int x)
{
    return {x, band.top() + (band.height() - size.height()) / 2, size.width(), size.height()};
}

// Makes the busy animation's updates repaint the list while some row opens; unanswered, the style stops it.
class BusyTarget final : public QObject {
public:
    explicit BusyTarget(QAbstractItemView& view)
        : QObject(&view)
        , m_view(view)
    {}

    // One target serves the whole list, so it looks up the opening rows on each update. With no
    // model, no opening row or a hidden view the event stays unaccepted and the animation ends;
    // paint() hands this target to the style again when an opening row is next drawn.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::StyleAnimationUpdate)
            return QObject::event(event);
        const QAbstractItemModel* rows = m_view.model();
        bool opening = false;
        for (int row = 0; rows && row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (index.data(LibraryRowModel::OpeningRole).toBool()) {
                opening = true;
                m_view.update(index);
            }
        }
        event->setAccepted(opening && m_view.isVisible());
        return true;
    }

private:
    QAbstractItemView& m_view;
};

} // namespace

// The factory may be empty; layout() then leaves out the not-encrypted mark, whatever the row's
// role says.
LibraryRowDelegate::LibraryRowDelegate(QAbstractItemView& view, std::function<QWidget*(QWidget*)> notEncryptedYet)
    : QStyledItemDelegate(&view)
    , m_view(view)
    , m_makeNotEncrypted(std::move(notEncryptedYet))
    , m_busy(new BusyTarget(view))
{
    // A click on a row's Restore button is seen on its way to the list, which goes on to handle it as a click
    // on the row (one that does not open).
    m_view.viewport()->installEventFilter(this);
}

LibraryRowDelegate::~LibraryRowDelegate() = default;

void LibraryRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the text from Qt::DisplayRole, so the clearing must come after it.
    // Otherwise the base paint would draw the title once more beneath the one paint() draws
    // itself.
    QStyledItemDelegate::initStyleOption(option, index);
    // The row's background and focus come from the list; its parts are drawn over them.
    option->text.clear();
}

// Works in three steps: it collects the second line's pieces with their sizes, adds up the row's
// size, then places the parts inside option.rect. Recent rows, known by a valid LocationRole, show
// a place and a note; other rows show captions. A rectangle left empty (unreadRect, restoreRect,
// markRect, locationRect) means the row lacks that part, and the callers test for this.
LibraryRowDelegate::Layout LibraryRowDelegate::layout(const QStyleOptionViewItem& option,
                                                      const QModelIndex& index) const
{
    Layout shown;
    const QPalette& palette = paletteOf(option);
    const QColor primary = palette.color(QPalette::WindowText);
    const QColor secondary = withAlpha(primary, 0.6f);
    shown.symbolSide = QFontMetrics(LibraryStyle::font(LibraryStyle::TextStyle::title3)).height();
    shown.titleFont = LibraryStyle::font(LibraryStyle::TextStyle::body, QFont::Medium);
    shown.timeFont = baseFont(option);

    // The second line's parts, placed from x = 0 on a line of height `lineHeight`.
    struct Piece {
        Layout::Part part;
        // Zero means no symbol: the text then starts at the piece's left edge, without a gap.
        int symbolWidth = 0;
        int gapAfterSymbol = 0;
        QSize textSize;
        bool location = false;
    };
    QList<Piece> pieces;
    int gap = placeGap;
    if (const QVariant location = index.data(LibraryRowModel::LocationRole); location.isValid()) {
        const NativeScriptLocationLabel::Content place =
            NativeScriptLocationLabel::content(NativeScriptStorage(location.toInt()));
        QFont font = baseFont(option);
        // With a base font of 10 points the place is shown at 8.5.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        Piece piece;
        piece.part = {place.symbol, {}, place.title, {}, font, palette.color(QPalette::PlaceholderText)};
        piece.symbolWidth = QFontMetrics(font).height();
        piece.gapAfterSymbol = locationSymbolGap;
        piece.textSize = textSize(font, place.title);
        piece.location = true;
        pieces.append(piece);
        if (const QString detail = index.data(LibraryRowModel::DetailRole).toString(); !detail.isEmpty()) {
            const QFont caption = LibraryStyle::font(LibraryStyle::TextStyle::caption);
            Piece note;
            note.part = {{}, {}, detail, {}, caption, withAlpha(primary, 0.4f)};
            note.textSize = textSize(caption, detail);
            pieces.append(note);
        }
    } else {
        gap = captionGap;
        const QFont caption = LibraryStyle::font(LibraryStyle::TextStyle::caption);
        const QStringList texts = index.data(LibraryRowModel::CaptionTextsRole).toStringList();
        const QStringList symbols = index.data(LibraryRowModel::CaptionSymbolsRole).toStringList();
        for (qsizetype each = 0; each < texts.size(); ++each) {
            Piece piece;
            // The texts set the number of captions; value() gives an empty name where the symbol
            // list is shorter.
            piece.part = {symbols.value(each), {}, texts.at(each), {}, caption, secondary};
            // A caption without a symbol (a shared script's status, who shared it) starts where its text does.
            if (!piece.part.symbol.isEmpty()) {
                piece.symbolWidth = QFontMetrics(caption).height();
                piece.gapAfterSymbol = captionSymbolGap;
            }
            piece.textSize = textSize(caption, texts.at(each));
            pieces.append(piece);
        }
    }
    // Testing the factory here also keeps notEncryptedSize() from calling an empty function.
    const bool marks = m_makeNotEncrypted && index.data(LibraryRowModel::MarksNotEncryptedRole).toBool();
    const QSize markSize = marks ? notEncryptedSize() : QSize();

    int lineHeight = marks ? markSize.height() : 0;
    for (const Piece& piece : std::as_const(pieces))
        lineHeight = std::max({lineHeight, piece.textSize.height(), piece.symbolWidth});

    const QSize title = textSize(shown.titleFont, index.data(Qt::DisplayRole).toString());
    const bool opening = index.data(LibraryRowModel::OpeningRole).toBool();
    const bool restores = index.data(LibraryRowModel::RestoreRole).toBool();
    // Restore outranks the progress bar, which outranks the time. paint() picks what to draw in
    // the same order, and the two must stay in step or a part would be drawn in a space measured
    // for another.
    const QSize trailing = restores ? restoreButtonSize()
        : opening                   ? progressSize
                                    : textSize(shown.timeFont, index.data(LibraryRowModel::TimeTextRole).toString());
    const int textsHeight = title.height() + lineGap + lineHeight;
    // The tallest column sets the height. A title of 20 and a second line of 16 make 20 + 3 + 16 =
    // 39, more than the symbol's 28, so the row is 6 + 39 + 6 = 51 high. With the 40 px progress
    // bar its width is 8 + 28 + 12 + 12 + 40 + 12 = 112.
    const int contentHeight = std::max({symbolSquare, textsHeight, trailing.height()});
    // The texts ask for no width: a long title must not widen every row past the list's edge, where the times
    // would go out of sight behind a sideways scroll.
    shown.size = {leadingInset + symbolSquare + columnGap + columnGap + trailing.width() + trailingInset,
                  verticalInset + contentHeight + verticalInset};

    const QRect& rect = option.rect;
    const QRect band(rect.left(), rect.top() + verticalInset, rect.width(), contentHeight);
    shown.symbolRect = centredIn(band, {symbolSquare, symbolSquare}, rect.left() + leadingInset);
    const int textsLeft = shown.symbolRect.right() + 1 + columnGap;
    // QRect::right() is the last pixel inside, hence the + 1. In a row 300 wide at x = 0 with a 40
    // px bar, the bar starts at 299 + 1 - 12 - 40 = 248, and the texts run from 48 to 236.
    const int trailingLeft = rect.right() + 1 - trailingInset - trailing.width();
    shown.trailingRect = centredIn(band, trailing, trailingLeft);
    // A row too narrow for its parts, or one measured before it has a width, gets a text column of
    // width zero instead of a negative one.
    const int textsRight = std::max(textsLeft, trailingLeft - columnGap);
    // The unread dot follows the title, which gives up its room for it.
    const bool unread = index.data(LibraryRowModel::UnreadRole).toBool();
    const int dotRoom = unread ? unreadGap + unreadSide : 0;
    shown.titleRect = QRect(textsLeft, band.top(), std::max(0, textsRight - textsLeft - dotRoom), title.height());
    // Only a row placed in the list is cut to its room; measured for its size, it has none yet.
    const bool placed = rect.width() > 0;
    const QString titleText = index.data(Qt::DisplayRole).toString();
    shown.titleText = placed && title.width() > shown.titleRect.width()
        ? QFontMetrics(shown.titleFont).elidedText(titleText, Qt::ElideRight, shown.titleRect.width())
        : titleText;
    if (unread) {
        // The dot goes after the text as drawn, not after the title's whole room, so it stays next
        // to a short title. In a text column from 48 to 236 a title filling its 175 px puts the
        // dot at 48 + 175 + 6 = 229, ending exactly at 236.
        const int drawn =
            std::min(QFontMetrics(shown.titleFont).horizontalAdvance(shown.titleText), shown.titleRect.width());
        shown.unreadRect = centredIn(shown.titleRect, {unreadSide, unreadSide}, textsLeft + drawn + unreadGap);
    }
    if (restores)
        shown.restoreRect = shown.trailingRect;
    const QRect line(textsLeft, shown.titleRect.bottom() + 1 + lineGap, textsRight - textsLeft, lineHeight);
    int x = line.left();
    // x moves along the line as pieces are placed; a cut piece has its text and width changed here
    // before it is copied into the layout.
    for (Piece& piece : pieces) {
        const int start = x;
        if (piece.symbolWidth > 0) {
            piece.part.symbolRect = centredIn(line, {piece.symbolWidth, piece.symbolWidth}, x);
            x += piece.symbolWidth + piece.gapAfterSymbol;
        }
        // A part that runs past the line's end is cut to an ellipsis there.
        const int room = std::max(0, line.right() + 1 - x);
        if (placed && piece.textSize.width() > room) {
            piece.part.text = QFontMetrics(piece.part.font).elidedText(piece.part.text, Qt::ElideRight, room);
            piece.textSize.setWidth(room);
        }
        piece.part.textRect = centredIn(line, piece.textSize, x);
        x += piece.textSize.width();
        // Covers symbol and text together as the tooltip's area, intersected with the line so that
        // it cannot reach into the trailing column.
        if (piece.location)
            shown.locationRect = QRect(start, line.top(), x - start, line.height()) & line;
        shown.parts.append(piece.part);
        // The gap is added after the last piece too, which sets the mark below apart from the
        // captions.
        x += gap;
    }
    if (marks)
        shown.markRect = QRect(x, line.top(), markSize.width(), line.height());
    return shown;
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return layout(option, index).size;
}

QStyleOptionButton LibraryRowDelegate::restoreButtonOption() const
{
    // A push button of the list's style and colours, in the caption font, never ringed itself: the keyboard's
    // ring is the row's.
    QStyleOptionButton button;
    button.initFrom(&m_view);
    // Assigned, not added: this drops the flags initFrom() copied from the list, such as focus and
    // hover. paint() then adds sunken or raised.
    button.state = QStyle::State_Enabled;
    button.text = restoreText();
    button.fontMetrics = QFontMetrics(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    return button;
}

QSize LibraryRowDelegate::restoreButtonSize() const
{
    // Every trashed row measures the same button, each time the list lays it out: it is measured once for the
    // list's style.
    if (m_restoreSize.isEmpty() || m_restoreSizeStyle != m_view.style()) {
        const QStyleOptionButton button = restoreButtonOption();
        const QSize text = button.fontMetrics.size(Qt::TextShowMnemonic, button.text);
        m_restoreSize = m_view.style()->sizeFromContents(QStyle::CT_PushButton, &button, text, &m_view);
        m_restoreSizeStyle = m_view.style();
    }
    return m_restoreSize;
}

QString LibraryRowDelegate::restoreText()
{
    return QStringLiteral("Restore");
}

// An invalid index or a row without Restore is ignored. The signal carries a plain row number,
// which holds only while the model keeps its present order.
void LibraryRowDelegate::restore(const QModelIndex& index)
{
    if (index.isValid() && index.data(LibraryRowModel::RestoreRole).toBool())
        Q_EMIT restoreRequested(index.row());
}

// Rebuilds the option for the row as it now lies in the list, so that layout() gives the rectangle
// that paint() used. visualRect() is in viewport coordinates, as are the mouse positions compared
// with the result. The role is tested first, sparing a full layout for other rows; their empty
// rectangle contains no point.
QRect LibraryRowDelegate::restoreRectOf(const QModelIndex& index) const
{
    if (!index.isValid() || !index.data(LibraryRowModel::RestoreRole).toBool())
        return {};
    QStyleOptionViewItem option;
    option.initFrom(&m_view);
    option.widget = &m_view;
    option.font = m_view.font();
    option.rect = m_view.visualRect(index);
    return layout(option, index).restoreRect;
}

bool LibraryRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view.viewport())
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    // Qt reports the second press of a quick pair as a double click instead of a press, so both
    // must count for the button to answer rapid clicks.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = m_view.indexAt(at);
        if (mouse->button() == Qt::LeftButton && restoreRectOf(index).contains(at)) {
            m_pressed = index;
            m_view.viewport()->update(m_view.visualRect(index));
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed.isValid())
            break;
        // Cleared before restore() emits its signal, since a listener may change the model, and so
        // that the repaint requested next draws the button raised. A release of another button
        // also ends the press, but restores nothing.
        const QModelIndex pressed = std::exchange(m_pressed, {});
        m_view.viewport()->update(m_view.visualRect(pressed));
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Let go over the button it went down on, as a push button takes a click.
        if (mouse->button() == Qt::LeftButton && restoreRectOf(pressed).contains(mouse->position().toPoint()))
            restore(pressed);
        break;
    }
    default:
        break;
    }
    return false;
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const Layout shown = layout(option, index);
    const QPalette& palette = paletteOf(option);
    const QColor primary = palette.color(QPalette::WindowText);
    const QColor secondary = withAlpha(primary, 0.6f);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const auto drawSymbol = [&](const QString& name, const QRect& square, int side, const QColor& color) {
        const QPixmap symbol = symbolPicture(name, side, color, ratio);
        if (symbol.isNull())
            return;
        // At a ratio of 2 the picture has twice as many pixels each way; its device-independent
        // size is the one to centre in the square.
        const QSize drawn = symbol.deviceIndependentSize().toSize();
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, drawn, square), symbol);
    };
    const auto drawText = [&](const QRect& area, const QFont& font, const QColor& color, const QString& text) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };

    painter->save();
    // Intersecting keeps the clip the view has already set while holding this row's parts inside
    // its own rectangle.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    drawSymbol(index.data(LibraryRowModel::SymbolRole).toString(), shown.symbolRect, shown.symbolSide, secondary);
    drawText(shown.titleRect, shown.titleFont, index.data(LibraryRowModel::MutedRole).toBool() ? secondary : primary,
             shown.titleText);
    for (const Layout::Part& part : shown.parts) {
        if (!part.symbol.isEmpty())
            drawSymbol(part.symbol, part.symbolRect, part.symbolRect.width(), part.color);
        drawText(part.textRect, part.font, part.color, part.text);
    }
    if (!shown.markRect.isEmpty())
        painter->drawPixmap(shown.markRect.topLeft(), notEncryptedPicture(shown.markRect.height()));
    if (!shown.unreadRect.isEmpty()) {
        // The inner save keeps antialiasing, the missing pen and the brush from reaching the
        // button or bar drawn next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(QPalette::Highlight));
        painter->drawEllipse(shown.unreadRect);
        painter->restore();
    }
    if (!shown.restoreRect.isEmpty()) {
        QStyleOptionButton button = restoreButtonOption();
        button.rect = shown.restoreRect;
        if (m_pressed.isValid() && m_pressed == index)
            button.state |= QStyle::State_Sunken;
        else
            button.state |= QStyle::State_Raised;
        // The button option carries font metrics but no font, so the caption font the button was
        // measured with has to be set on the painter.
        painter->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        m_view.style()->drawControl(QStyle::CE_PushButton, &button, painter, &m_view);
    } else if (index.data(LibraryRowModel::OpeningRole).toBool()) {
        QStyleOptionProgressBar bar;
        bar.initFrom(&m_view);
        bar.rect = shown.trailingRect;
        // An equal minimum and maximum of zero make the bar a busy indicator, with no share of
        // progress shown.
        bar.minimum = 0;
        bar.maximum = 0;
        bar.progress = 0;
        bar.textVisible = false;
        bar.state |= QStyle::State_Horizontal;
        // initFrom() put the list itself here. Replacing it sends the style's animation updates to
        // BusyTarget, which repaints the opening rows; this must therefore follow initFrom().
        bar.styleObject = m_busy;
        m_view.style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, &m_view);
    } else {
        drawText(shown.trailingRect, shown.timeFont, secondary, index.data(LibraryRowModel::TimeTextRole).toString());
    }
    painter->restore();
}

// The position must be in the same coordinates as option.rect. The place answers with the model's
// tooltip and the mark with its widget's; elsewhere the text is empty, which helpEvent() takes as
// no tip. Laying out a marked row creates m_notEncrypted, so the layout has to come before the
// test of that pointer.
QString LibraryRowDelegate::toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                      const QPoint& position) const
{
    const Layout shown = layout(option, index);
    if (shown.locationRect.contains(position))
        return index.data(Qt::ToolTipRole).toString();
    if (shown.markRect.contains(position) && m_notEncrypted)
        return m_notEncrypted->toolTip();
    return {};
}

bool LibraryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(option, index, event->pos());
    // Moving within a row from the place to the title lands here, and the tip still on screen is
    // taken down.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Given the row's rectangle, Qt hides the tip once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

// Whatever changes the picture has to be in the key. Opaque black at 16 px and ratio 2 ends in
// /16/4278190080/2; rgba() includes the alpha, so a symbol at 60% opacity is kept apart from a
// solid one. A null picture is kept as well, so a name that yields none is not tried again on each
// repaint.
QPixmap LibraryRowDelegate::symbolPicture(const QString& name, int side, const QColor& color, qreal ratio) const
{
    // A list repaints its rows often (the pointer, scrolling, an opening row's bar): each symbol is drawn from
    // its file once for each size and colour.
    const QString key = u"%1/%2/%3/%4"_s.arg(name).arg(side).arg(color.rgba()).arg(ratio);
    if (const auto kept = m_symbols.constFind(key); kept != m_symbols.cend())
        return *kept;
    const QPixmap symbol = SystemSymbol::pixmap(name, QSize(side, side), color, ratio);
    m_symbols.insert(key, symbol);
    return symbol;
}

// Callers must have made sure that m_makeNotEncrypted is set. The widget is made on first use, has
// no parent and serves merely to be measured and rendered, one for all marked rows.
QSize LibraryRowDelegate::notEncryptedSize() const
{
    // Made again in the list's colours when they change (a switch to the dark appearance).
    const QColor color = LibraryStyle::secondary(m_view);
    if (!m_notEncrypted || color != m_notEncryptedColor) {
        // The kept pictures show the old colour, so they go together with the widget they were
        // rendered from.
        m_notEncryptedPictures.clear();
        m_notEncryptedColor = color;
        m_notEncrypted.reset(m_makeNotEncrypted(nullptr));
        m_notEncrypted->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        LibraryStyle::setTextColor(*m_notEncrypted, color);
        // Polishing normally happens when a widget is first shown. This one is not shown, so it is
        // asked for here, before the size hint is read.
        m_notEncrypted->ensurePolished();
    }
    return m_notEncrypted->sizeHint();
}

QPixmap LibraryRowDelegate::notEncryptedPicture(int height) const
{
    // Must come before the lookup: it may create the widget, or replace it and empty the cache
    // after a colour change. Looking first could return a picture in the old colour.
    const QSize size(notEncryptedSize().width(), height);
    if (const auto kept = m_notEncryptedPictures.constFind(height); kept != m_notEncryptedPictures.cend())
        return *kept;
    m_notEncrypted->resize(size);
    const qreal ratio = m_view.devicePixelRatioF();
    // Sized in device pixels: a mark of 80 by 16 at a ratio of 2 takes 160 by 32, and the ratio
    // set next makes it draw at 80 by 16 again.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // DrawChildren alone leaves out the widget's window background, so together with the
    // transparent fill the row's own background or selection shows through around the mark.
    m_notEncrypted->render(&picture, {}, {}, QWidget::DrawChildren);
    m_notEncryptedPictures.insert(height, picture);
    return picture;
}
