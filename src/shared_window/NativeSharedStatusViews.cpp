/*
 * Draws the state of a NativeSharedWindow in four places: a toolbar label, a banner, a card that
 * covers the script, and dismissible notices for editor and board. Each view holds a guarded
 * pointer to the window, listens to its change signal and reads the current state anew in
 * redraw(), which its constructor also calls once for the state already there. Buttons do not
 * change the views directly: they call the window. Label, banner and card skip work when nothing
 * visible changes, because the status changes with each burst of typing.
 */
#include "shared_window/NativeSharedStatusViews.h"

#include "icons/SystemSymbol.h"
#include "layout/ScreenplayFormatting.h"
#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusModel.h"
#include "shared_window/NativeSharedStatusWords.h"
#include "shared_window/NativeSharedWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using Tone = NativeSharedStatusView::Tone;

QColor sharedWarningColor()
{
    return QColor(0xff, 0x95, 0x00);
}

namespace {

// Read from the palette at each call, so a change of theme shows at the next redraw. The text
// colour at 55 percent opacity.
QColor secondaryColor(const QWidget& widget)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// ---- label

NativeSharedStatusLabel::NativeSharedStatusLabel(NativeSharedWindow& window, QWidget* parent)
    : QWidget(parent)
    , m_window(&window)
{
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    setFont(font);
    setFixedHeight(38);
    connect(&window, &NativeSharedWindow::viewChanged, this, &NativeSharedStatusLabel::redraw);
    redraw();
}

QString NativeSharedStatusLabel::shownSymbol() const
{
    return m_window ? NativeSharedStatusWords::symbol(m_window->view()) : QString();
}

QString NativeSharedStatusLabel::shownLabel() const
{
    return m_window ? m_window->view().label : QString();
}

QColor NativeSharedStatusLabel::shownColor() const
{
    // Notice and quiet share the secondary colour; a notice stands out through the banner instead.
    if (m_window && (m_window->view().tone == Tone::warning || m_window->view().tone == Tone::blocking))
        return sharedWarningColor();
    return secondaryColor(*this);
}

QSize NativeSharedStatusLabel::sizeHint() const
{
    // Room for the widest of the words a shared script goes through while the writer types, so that
    // going from "Saved" to "Saving" and back lays out no toolbar.
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(shownLabel());
    for (const QString& word : NativeSharedStatusModel::typingLabels())
        width = std::max(width, metrics.horizontalAdvance(word));
    // Margin, symbol, gap, text, margin: 33 points around the text, the same 33 that paintEvent()
    // takes off. A text of 40 points gives a hint of 73.
    return QSize(6 + 16 + 5 + width + 6, 38);
}

void NativeSharedStatusLabel::redraw()
{
    if (!m_window)
        return;
    const NativeSharedStatusView& view = m_window->view();
    // Set before the comparison below, which knows only symbol, label and colour: a change of the
    // detail alone still has to reach the tooltip.
    setToolTip(view.detail.value_or(view.label));
    // One element for assistive technology.
    setAccessibleName(view.label);
    // The toolbar is laid out again only when the label's width changes, and the label drawn again only
    // when what it draws does.
    const Drawn drawn{shownSymbol(), shownLabel(), shownColor()};
    if (drawn == m_drawn)
        return;
    m_drawn = drawn;
    // "Saved" and "Saving" differ as drawn but give the same hint, since sizeHint() takes the
    // wider of the two. So typing repaints the label and leaves the toolbar's layout alone.
    const int hintWidth = sizeHint().width();
    if (hintWidth != m_hintWidth) {
        m_hintWidth = hintWidth;
        updateGeometry();
    }
    update();
}

void NativeSharedStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = shownColor();
    // Centres the 16-point symbol: at the fixed height of 38 it starts at 11.
    const int y = (height() - 16) / 2;
    painter.drawPixmap(6, y, SystemSymbol::pixmap(shownSymbol(), QSize(16, 16), color, devicePixelRatioF()));
    painter.setPen(color);
    painter.drawText(QRect(6 + 16 + 5, 0, width() - 33, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownLabel());
}

// ---- banner

NativeSharedStatusBanner::NativeSharedStatusBanner(NativeSharedWindow& window, QWidget* parent)
    : QWidget(parent)
    , m_window(&window)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new NativeSharedNoticeRow(this);
    layout->addWidget(m_row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The action is read when the button is pressed and not when the row was filled, so a press
    // goes to the state the window has now, and does nothing if that state has no action.
    connect(m_row, &NativeSharedNoticeRow::pressed, this, [this] {
        if (m_window && m_window->view().action)
            m_window->perform(*m_window->view().action);
    });
    connect(&window, &NativeSharedWindow::viewChanged, this, &NativeSharedStatusBanner::redraw);
    redraw();
}

bool NativeSharedStatusBanner::shows() const
{
    if (!m_window)
        return false;
    const NativeSharedStatusView& view = m_window->view();
    // Blocking messages belong to the card and quiet ones to the label. The detail is required
    // because it is the row's whole text.
    return (view.tone == Tone::notice || view.tone == Tone::warning) && view.detail;
}

void NativeSharedStatusBanner::redraw()
{
    const bool showing = shows();
    // Hidden before and after: nothing moves, and the window is not laid out again.
    if (m_showing == false && !showing)
        return;
    m_showing = showing;
    m_row->setVisible(showing);
    if (showing) {
        const NativeSharedStatusView& view = m_window->view();
        const bool warning = view.tone == Tone::warning;
        const QColor accent = palette().color(QPalette::Highlight);
        // The row's own show() with six arguments, which fills in its content; it hides the
        // QWidget function of that name. Visibility is set by setVisible() above.
        m_row->show(warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"),
                    warning ? sharedWarningColor() : secondaryColor(*this), *view.detail,
                    view.action ? std::optional(NativeSharedStatusWords::actionTitle(*view.action)) : std::nullopt,
                    warning ? withAlpha(sharedWarningColor(), 0.12) : withAlpha(accent, 0.10), false);
    }
    // The banner widget itself stays; its height comes from the row, which has just appeared, gone
    // or changed its text, so the layout around it must ask again.
    updateGeometry();
}

// ---- card

NativeSharedStatusBlock::NativeSharedStatusBlock(NativeSharedWindow& window, QWidget* parent)
    : QWidget(parent)
    , m_window(&window)
{
    m_card = new QWidget(this);
    m_card->setMaximumWidth(500);
    auto* stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(10);
    m_title = new QLabel(m_card);
    QFont title = m_title->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_detail = new QLabel(m_card);
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    m_button = new QPushButton(m_card);
    m_button->setDefault(true);
    stack->addWidget(m_title);
    stack->addWidget(m_detail);
    stack->addSpacing(8);
    stack->addWidget(m_button, 0, Qt::AlignLeft);
    // Reads the action at the click, as the banner does.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_window && m_window->view().action)
            m_window->perform(*m_window->view().action);
    });
    auto* center = new QVBoxLayout(this);
    center->addStretch(1);
    center->addWidget(m_card, 0, Qt::AlignHCenter);
    center->addStretch(1);
    connect(&window, &NativeSharedWindow::viewChanged, this, &NativeSharedStatusBlock::redraw);
    redraw();
}

// The list holds guarded pointers, so a part destroyed in the meantime is passed over.
NativeSharedStatusBlock::~NativeSharedStatusBlock()
{
    // A card that goes with its window's sharing leaves what it covered working.
    for (const QPointer<QWidget>& part : std::exchange(m_covered, {}))
        if (part)
            part->setEnabled(true);
}

QSize NativeSharedStatusBlock::sizeHint() const
{
    // As large as the area it is laid over.
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void NativeSharedStatusBlock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCard();
}

// Called on a resize and after new texts, the two things that change the size the card needs. A
// block 900 wide gives a card of 500, one 480 wide gives 440, and below 40 the width stays at 0
// instead of going negative.
void NativeSharedStatusBlock::fitCard()
{
    // At most 500 points wide, and as tall as the wrapped detail needs.
    const int cardWidth = qMax(0, qMin(500, width() - 40));
    m_card->setFixedWidth(cardWidth);
    // Wrapped text has no height of its own, only one for a given width, so the height is asked
    // for after the width is known. The total includes the layout's margins.
    if (QLayout* stack = m_card->layout(); stack && stack->hasHeightForWidth())
        m_card->setFixedHeight(stack->totalHeightForWidth(cardWidth));
}

void NativeSharedStatusBlock::redraw()
{
    const bool shows = m_window && m_window->view().tone == Tone::blocking;
    // Hidden before and after, it draws nothing either way: laid over the whole content, a repaint of it
    // would paint the editor and everything under it again at every change of status (each keystroke
    // of a shared script goes from saved to saving and back).
    if (m_redrawn && !shows && !m_shows)
        return;
    // The first call goes through even when nothing is to be shown: it hides the card and lets the
    // mouse pass from the start.
    m_redrawn = true;
    // cover() runs only on these two changes. Another run while the card is up would replace the
    // remembered focus with what has the focus by then.
    const bool came = shows && !m_shows;
    const bool went = !shows && m_shows;
    m_shows = shows;
    // The block lies over the whole area even without its card, so clicks must fall through to the
    // script while it shows nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_shows);
    // Before the card is hidden: hiding a widget that has the focus can move the focus on, and
    // cover() could no longer tell that the keys were here.
    if (went)
        cover(false);
    m_card->setVisible(m_shows);
    if (m_shows) {
        const NativeSharedStatusView& view = m_window->view();
        m_title->setText(view.label);
        m_detail->setVisible(view.detail.has_value());
        m_detail->setText(view.detail.value_or(QString()));
        QPalette secondary = m_detail->palette();
        secondary.setColor(QPalette::WindowText, secondaryColor(*this));
        m_detail->setPalette(secondary);
        m_button->setVisible(view.action.has_value());
        if (view.action)
            m_button->setText(NativeSharedStatusWords::actionTitle(*view.action));
        m_card->setAccessibleName(view.label);
        // After the texts and the visibility of detail and button are set, as the height depends
        // on them.
        fitCard();
        raise();
        // Last, because cover() gives the focus to the button only if the button is shown by now.
        if (came)
            cover(true);
    }
    update();
}

// Turns the block's siblings off when the card comes and on again when it goes, and carries the
// keyboard focus over and back. m_covered and m_focusBefore hold what has to be restored in
// between.
void NativeSharedStatusBlock::cover(bool covering)
{
    QWidget* area = parentWidget();
    if (covering) {
        QWidget* focused = window()->focusWidget();
        // Read before the parts are disabled, since a disabled widget loses the focus. A focus
        // outside the area, such as in a toolbar, or inside this block is not remembered.
        m_focusBefore = focused && area && area->isAncestorOf(focused) && !isAncestorOf(focused) ? focused : nullptr;
        // Off, not hidden: the script under the card keeps its place and its caret for when the card goes.
        if (area) {
            for (QWidget* part : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // A part that was already off stays out of the list. With three siblings, one of
                // them off, two are switched off and just those two come back on.
                if (part == this || !part->isEnabled())
                    continue;
                part->setEnabled(false);
                m_covered.append(part);
            }
        }
        // A keyboard reason: the ring shows where Return and Space now go.
        if (m_button->isVisibleTo(this))
            m_button->setFocus(Qt::TabFocusReason);
        return;
    }
    // Taken before the parts come back on. If the writer has moved the focus elsewhere in the
    // window, it stays there.
    const bool keysHere = !window()->focusWidget() || isAncestorOf(window()->focusWidget());
    for (const QPointer<QWidget>& part : std::exchange(m_covered, {}))
        if (part)
            part->setEnabled(true);
    // Only after the parts are on again, as a disabled widget takes no focus. The remembered
    // widget may have been destroyed or hidden meanwhile, in which case the focus is left as it
    // is.
    if (keysHere && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void NativeSharedStatusBlock::paintEvent(QPaintEvent*)
{
    // Without a card the block stays transparent and the script shows through.
    if (!m_shows)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ScreenplayFormatting::canvasBackgroundColor(palette()));
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point inwards, so that the separator line, 1 wide and centred on the path, stays
    // inside the card's geometry and falls on whole points.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow 6 points down: rings of black fading out to 16 points.
    for (int ring = 16; ring > 0; ring -= 2) {
        QPainterPath shade;
        shade.addRoundedRect(card.translated(0, 6).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0),
                             10 + ring / 2.0, 10 + ring / 2.0);
        // Eight rings, 16 down to 2, each with an alpha of 5 (255 * 0.18 / 8 = 5.7, cut off). They
        // overlap, so the shade adds up to 40 next to the card and thins out to 5 at the largest
        // ring.
        painter.fillPath(shade, QColor(0, 0, 0, int(255 * 0.18 / 8)));
    }
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    QColor material = palette().color(QPalette::Window);
    // Slightly see-through, so a little of the canvas and the shadow tints the card.
    material.setAlphaF(0.94);
    painter.fillPath(path, material);
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.15);
    painter.setPen(QPen(separator, 1));
    painter.drawPath(path);
}

// ---- notices

NativeSharedNoticeView::NativeSharedNoticeView(Kind kind, NativeSharedWindow& window, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_window(&window)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new NativeSharedNoticeRow(this);
    layout->addWidget(m_row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Dismissing clears the notice in the window and leaves the row alone; the row follows through
    // redraw() when the window reports the change.
    connect(m_row, &NativeSharedNoticeRow::pressed, this, [this] {
        if (!m_window)
            return;
        if (m_kind == Kind::editor)
            m_window->setEditorNotice(std::nullopt);
        else
            m_window->setBoardNotice(std::nullopt);
    });
    // Each kind listens to its own signal, so a board notice does not redraw the editor's row.
    connect(&window,
            kind == Kind::editor ? &NativeSharedWindow::editorNoticeChanged : &NativeSharedWindow::boardNoticeChanged,
            this, &NativeSharedNoticeView::redraw);
    redraw();
}

bool NativeSharedNoticeView::shows() const
{
    if (!m_window)
        return false;
    return (m_kind == Kind::editor ? m_window->editorNotice() : m_window->boardNotice()).has_value();
}

void NativeSharedNoticeView::redraw()
{
    const bool showing = shows();
    m_row->setVisible(showing);
    if (showing) {
        // Has a value here, as shows() has just found one for the same kind.
        const QString text = *(m_kind == Kind::editor ? m_window->editorNotice() : m_window->boardNotice());
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.10);
        // The window chooses the symbol of an editor notice, while a board notice has a fixed one.
        // The last argument draws the button flat, unlike the banner's.
        m_row->show(m_kind == Kind::editor ? m_window->editorNoticeSymbol() : QStringLiteral("rectangle.grid.2x2"),
                    palette().color(QPalette::WindowText), text, QStringLiteral("Dismiss"), accent, true);
    }
    // Also when the row has just gone, so that the layout takes its space back.
    updateGeometry();
}
