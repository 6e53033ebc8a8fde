/*
 * Draws the popup list of element kinds and works out where it opens. The palette builds one row
 * button for each configured option, and a click passes that row's type to the selection callback.
 * Key presses that type text go to the typing callback instead, and the rest take QWidget's usual
 * path. The two static geometry functions use no widget state, so a position can be computed
 * before a palette exists.
 */
#include "editor/NativeElementPalette.h"

#include "editor/NativeEditorConfiguration.h"
#include "icons/SystemSymbol.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int markSide = 11; // a 9-point semibold symbol
constexpr int padding = 8;
constexpr int spacing = 8;

QFont hotkeyFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Two pixels below the row's font but at least 9: a base of 13 gives 11, a base of 10 gives 9.
    // A font sized in points reports a pixel size of -1 and gets 11.
    font.setPixelSize(std::max(9, base.pixelSize() > 0 ? base.pixelSize() - 2 : 11));
    return font;
}

} // namespace

// ---- Row

NativeElementPaletteRow::NativeElementPaletteRow(const ScreenplayElementOption& option, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_type(option.type)
    , m_label(option.label)
    , m_hotkey(option.hotkey ? option.hotkey->toUpper() : QString())
    , m_marked(selected)
{
    setText(option.label);
    setAccessibleName(option.label);
    // Rows never take the focus, so a click on one does not draw key presses away from the
    // palette's own handler.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(NativeElementPalette::rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize NativeElementPaletteRow::sizeHint() const
{
    // The 8 are the list's left and right margins of 4 each, which leaves 202 of the palette's
    // 210.
    return {NativeElementPalette::width - 8, NativeElementPalette::rowHeight};
}

void NativeElementPaletteRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    // A plain button: only a press shows.
    if (isDown()) {
        QColor hover = colors.color(QPalette::Highlight);
        hover.setAlphaF(0.12);
        painter.fillRect(rect(), hover);
    }
    qreal x = padding;
    const qreal middle = height() / 2.0;
    if (m_marked) {
        const QPixmap mark = SystemSymbol::pixmap(QStringLiteral("checkmark"), QSize(markSide, markSide),
                                                  colors.color(QPalette::Highlight), devicePixelRatioF());
        painter.drawPixmap(QPointF(x, std::floor(middle - markSide / 2.0)), mark);
    }
    // The mark's room is skipped whether or not it was drawn, so every label starts at 8 + 11 + 8
    // = 27.
    x += markSide + spacing;

    QString hotkey = m_hotkey;
    qreal hotkeyWidth = 0;
    const QFont small = hotkeyFont(font());
    if (!hotkey.isEmpty())
        hotkeyWidth = QFontMetricsF(small).horizontalAdvance(hotkey);
    const qreal right = width() - padding;
    painter.setPen(colors.color(QPalette::WindowText));
    painter.setFont(font());
    // The label ends one spacing before the hotkey. The lower bound of 0 keeps a very narrow row
    // from producing a negative width.
    const QRectF labelBox(x, 0, std::max<qreal>(0, right - hotkeyWidth - spacing - x), height());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    if (!hotkey.isEmpty()) {
        QColor secondary = colors.color(QPalette::WindowText);
        secondary.setAlphaF(0.55);
        painter.setPen(secondary);
        painter.setFont(small);
        painter.drawText(QRectF(right - hotkeyWidth, 0, hotkeyWidth, height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, hotkey);
    }
}

// ---- Palette

NativeElementPalette::NativeElementPalette(ElementType selectedType, std::function<void(ElementType)> onSelect,
                                           QWidget* parent)
    : QWidget(parent)
    , m_selectedType(selectedType)
    , m_onSelect(std::move(onSelect))
{
    setFixedSize(width, height);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 19 configured rows of 25 already need 475 of height against the palette's 318, so the
    // list normally scrolls.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);

    auto* list = new QWidget(m_scroll);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->setSpacing(1);
    for (const ScreenplayElementOption& option : NativeEditorConfiguration::elementOptions()) {
        // The list widget owns the row as its parent; m_rows only refers to it.
        auto* row = new NativeElementPaletteRow(option, option.type == selectedType, list);
        // The type is copied into the lambda, as the loop's `option` is gone when the click
        // arrives.
        connect(row, &QAbstractButton::clicked, this, [this, type = option.type] {
            if (m_onSelect)
                m_onSelect(type);
        });
        stack->addWidget(row);
        m_rows.append(row);
    }
    stack->addStretch();
    m_scroll->setWidget(list);
}

void NativeElementPalette::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Enter, Backspace and Escape carry control characters and arrow keys carry no text, so none
    // of them count as typing.
    const bool typesText = !text.isEmpty()
        && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // Shift is left out of the test because it belongs to typing a capital; Ctrl, Alt and Meta
    // mark shortcuts.
    if (typesText && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && m_onTyped) {
        m_onTyped(*event);
        return;
    }
    // Escape closes the popup, as any popup's does.
    QWidget::keyPressEvent(event);
}

QRectF NativeElementPalette::anchorRect(const QRectF& caret)
{
    return QRectF(caret.topLeft(), QSizeF(std::max<qreal>(caret.width(), 1), std::max<qreal>(caret.height(), 12)));
}

QPoint NativeElementPalette::openingPosition(const QRectF& anchor, const QRect& room)
{
    qreal top = anchor.bottom();
    // Opens above only if the palette fits there entirely. In a room from 0 to 1000, an anchor
    // from 700 to 720 would end at 1038, so the top moves to 700 - 318 = 382. The sum top() +
    // height() is used because QRect::bottom() is one less than the real edge.
    if (top + height > room.top() + room.height() && anchor.top() - height >= room.top())
        top = anchor.top() - height;
    // A room smaller than the palette keeps its top left corner in sight.
    const auto within = [](qreal value, int low, int high) {
        // The lower limit is applied last and wins: in a room only 300 high, `high` is -18 and the
        // result is still 0.
        return std::max<qreal>(low, std::min<qreal>(value, high));
    };
    return QPointF(within(anchor.left(), room.left(), room.left() + room.width() - width),
                   within(top, room.top(), room.top() + room.height() - height))
        .toPoint();
}
