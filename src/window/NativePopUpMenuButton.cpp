/*
 * Turns a NativePopUpMenuButton description into a working menu button: a painted face, a
 * clickable button above it and a menu. The container's update stores the callback and rebuilds
 * the menu, passing title, symbol and presentation to the artwork only when they differ. A choice
 * travels from the menu's triggered signal to the coordinator, which keeps the entry's id and
 * calls onSelect from a zero-length timer. The container and the coordinator share the set of
 * selected ids, filled on each rebuild and read whenever the menu is about to open.
 */
#include "window/NativePopUpMenuButton.h"

#include "icons/SystemSymbol.h"
#include "window/ButtonKeys.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

using Presentation = NativePopUpMenuButton::Presentation;

constexpr int menuSymbolPointSize = 13;
constexpr int chevronPointSize = 7;

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 scaled by 0.22 ends at
// 0.11.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QColor secondaryLabelColor(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

// Dynamic property that ties a menu action to its entry's id; configure writes it, and the
// coordinator reads it back.
const QString idProperty = QStringLiteral("qwEntryID");

} // namespace

// ---- Coordinator

NativePopUpMenuCoordinator::NativePopUpMenuCoordinator(QObject* parent)
    : QObject(parent)
{}

void NativePopUpMenuCoordinator::menuItemSelected(QAction* item)
{
    // Nothing is queued while the container is rebuilding the menu, so a rebuild cannot pass for a
    // choice.
    if (isConfiguring || !item)
        return;
    const QVariant id = item->property(idProperty.toUtf8().constData());
    if (id.typeId() == QMetaType::QString)
        queueSelection(id.toString());
}

void NativePopUpMenuCoordinator::queueSelection(const QString& id)
{
    // A second choice before delivery replaces the first, so only the latest id is handed over.
    // Being a string, not an action, it outlives a rebuild of the menu.
    pendingSelection = id;
    scheduleDelivery();
}

// Triggering a checkable item flips its checkmark, whether or not the owner accepts the choice.
// Restoring the marks from selectedEntryIDs before each opening undoes that. The match is by id,
// so entries sharing an id are checked together.
void NativePopUpMenuCoordinator::menuWillOpen(QMenu& menu)
{
    for (QAction* item : menu.actions()) {
        const QVariant id = item->property(idProperty.toUtf8().constData());
        if (id.typeId() == QMetaType::QString)
            item->setChecked(selectedEntryIDs.contains(id.toString()));
    }
}

// The menu's closing may come before or after the item's signal. With nothing pending, the
// delivery scheduled here ends without a call.
void NativePopUpMenuCoordinator::menuDidClose()
{
    scheduleDelivery();
}

void NativePopUpMenuCoordinator::scheduleDelivery()
{
    // The owner never hears of a choice inside the menu's own action; a coordinator gone by then drops it.
    QTimer::singleShot(0, this, &NativePopUpMenuCoordinator::deliver);
}

void NativePopUpMenuCoordinator::deliver()
{
    if (!pendingSelection)
        return;
    // The pending id is emptied before the callback runs, so a second scheduled delivery finds
    // nothing, and a choice queued during the callback is kept for its own delivery.
    const QString id = *std::exchange(pendingSelection, std::nullopt);
    if (onSelect)
        onSelect(id);
}

// ---- Artwork

NativePopUpButtonArtwork::NativePopUpButtonArtwork(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativePopUpButtonArtwork::setDisplayTitle(const QString& title)
{
    if (title == m_displayTitle)
        return;
    m_displayTitle = title;
    redraw();
}

void NativePopUpButtonArtwork::setDisplaySystemImage(const std::optional<QString>& name)
{
    if (name == m_displaySystemImage)
        return;
    m_displaySystemImage = name;
    redraw();
}

void NativePopUpButtonArtwork::setPresentation(Presentation presentation)
{
    if (presentation == m_presentation)
        return;
    m_presentation = presentation;
    redraw();
}

// Shared by the setters, which return early on an unchanged value; the counter therefore counts
// real changes, not paint events or setter calls.
void NativePopUpButtonArtwork::redraw()
{
    ++m_redraws;
    QWidget::update();
}

QFont NativePopUpButtonArtwork::titleFont(Presentation presentation)
{
    QFont font;
    font.setPixelSize(presentation == Presentation::Element ? 11 : 10);
    font.setWeight(QFont::Normal);
    return font;
}

int NativePopUpButtonArtwork::symbolSide(int pointSize)
{
    // A symbol's box is a little larger than its point size, as a glyph's is.
    return int(std::lround(pointSize * 1.25));
}

// Computes the layout afresh from the current size, title and font, and paintEvent draws from the
// same result. Only the element presentation is certain to have an image; in the toolbar one it
// stays empty when no symbol is set or the name is unknown.
NativePopUpButtonArtwork::Face NativePopUpButtonArtwork::face() const
{
    const QFontMetricsF metrics(titleFont(m_presentation));
    const qreal titleWidth = metrics.horizontalAdvance(m_displayTitle);
    const qreal titleHeight = metrics.height();
    const qreal w = width();
    const qreal h = height();
    Face face;
    if (m_presentation == Presentation::Element) {
        face.title = QRectF(8, std::floor((h - titleHeight) / 2), titleWidth, titleHeight);
        const int side = symbolSide(chevronPointSize);
        // Leaves 7 to the right of the 9-wide chevron: in a 100 by 24 widget it sits at x 84, y 7.
        face.image = QRectF(w - side - 7, std::floor((h - side) / 2), side, side);
        return face;
    }
    // The title is anchored 2 above the bottom edge and the symbol 2 below the top, so a missing
    // symbol does not move the title. In a width of 60, the 16-wide symbol starts at x 22.
    face.title = QRectF(std::floor((w - titleWidth) / 2), h - 2 - titleHeight, titleWidth, titleHeight);
    if (m_displaySystemImage && SystemSymbol::exists(*m_displaySystemImage)) {
        const int side = symbolSide(menuSymbolPointSize);
        face.image = QRectF(std::floor((w - side) / 2), 2, side, side);
    }
    return face;
}

void NativePopUpButtonArtwork::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Face layout = face();
    const QPalette& colors = palette();
    if (m_presentation == Presentation::Element) {
        // The half-pixel inset keeps the outline's stroke inside the widget: a 100 by 24 box runs
        // from 0.5 to 99.5 and from 0.5 to 23.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        painter.fillPath(path, withAlpha(colors.color(QPalette::Base), 0.22));
        painter.setPen(QPen(withAlpha(colors.color(QPalette::Mid), 0.45), 0.5));
        painter.drawPath(path);
        painter.setFont(titleFont(m_presentation));
        painter.setPen(secondaryLabelColor(colors));
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_displayTitle);
        const QPixmap chevron =
            SystemSymbol::pixmap(QStringLiteral("chevron.up.chevron.down"), layout.image->size().toSize(),
                                 secondaryLabelColor(colors), devicePixelRatioF());
        painter.drawPixmap(layout.image->topLeft(), chevron);
        return;
    }
    const QColor ink = withAlpha(colors.color(QPalette::WindowText), 0.78);
    painter.setFont(titleFont(m_presentation));
    painter.setPen(ink);
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_displayTitle);
    // An image in the layout implies that m_displaySystemImage is set, because face() checks it
    // first; the dereference below relies on that.
    if (layout.image) {
        const QPixmap symbol =
            SystemSymbol::pixmap(*m_displaySystemImage, layout.image->size().toSize(), ink, devicePixelRatioF());
        painter.drawPixmap(layout.image->topLeft(), symbol);
    }
}

// ---- Container

NativePopUpContainer::NativePopUpContainer(Presentation presentation, QWidget* parent)
    : QWidget(parent)
    , m_presentation(presentation)
{
    m_artwork = new NativePopUpButtonArtwork(this);
    m_artwork->setPresentation(presentation);
    // The button lies above the face: it draws nothing of its own but takes the clicks.
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    // Tab reaches it; Space or Return opens its menu. The face shows the focus as a ring.
    ButtonKeys::takeKeyboard(*m_button);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; }"
                       "QToolButton:focus { border: 2px solid palette(highlight); border-radius: 5px; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    // The container owns the menu, since QToolButton::setMenu does not take ownership.
    m_menu = new QMenu(this);
    m_button->setMenu(m_menu);
    m_coordinator = new NativePopUpMenuCoordinator(this);
    connect(m_menu, &QMenu::triggered, m_coordinator, &NativePopUpMenuCoordinator::menuItemSelected);
    // Checkmarks are restored first, then the first selected item is made active, so the menu
    // opens with the current choice highlighted.
    connect(m_menu, &QMenu::aboutToShow, m_coordinator, [this] {
        m_coordinator->menuWillOpen(*m_menu);
        if (m_selectedItem)
            m_menu->setActiveAction(m_selectedItem);
    });
    connect(m_menu, &QMenu::aboutToHide, m_coordinator, &NativePopUpMenuCoordinator::menuDidClose);
}

NativePopUpContainer::~NativePopUpContainer() = default;

// The callback is replaced even if nothing visible changed. A choice still pending goes to the
// newest callback, not the one present when it was made.
void NativePopUpContainer::update(const NativePopUpMenuButton& button)
{
    m_coordinator->onSelect = button.onSelect;
    configure(button);
}

void NativePopUpContainer::configure(const NativePopUpMenuButton& button)
{
    m_coordinator->isConfiguring = true;
    if (button.title != m_displayTitle) {
        m_displayTitle = button.title;
        m_artwork->setDisplayTitle(button.title);
    }
    if (button.systemImage != m_displaySystemImage) {
        m_displaySystemImage = button.systemImage;
        m_artwork->setDisplaySystemImage(button.systemImage);
    }
    if (button.presentation != m_presentation) {
        m_presentation = button.presentation;
        m_artwork->setPresentation(button.presentation);
    }

    // Clearing deletes the menu's old actions, so pointers to them must not be kept across an
    // update; m_selectedItem is a QPointer and is set anew below.
    m_menu->clear();
    m_coordinator->selectedEntryIDs.clear();
    for (const NativeMenuEntry& entry : button.entries) {
        if (entry.selected)
            m_coordinator->selectedEntryIDs.insert(entry.id);
    }
    m_selectedItem = nullptr;
    for (const NativeMenuEntry& entry : button.entries) {
        QAction* item = m_menu->addAction(entry.title);
        item->setProperty(idProperty.toUtf8().constData(), entry.id);
        item->setCheckable(true);
        item->setEnabled(entry.enabled);
        item->setChecked(entry.selected);
        if (entry.systemImage && SystemSymbol::exists(*entry.systemImage))
            item->setIcon(SystemSymbol::icon(*entry.systemImage));
        // With B and C selected among A, B and C, both are checked but the menu opens on B.
        if (entry.selected && !m_selectedItem)
            m_selectedItem = item;
    }
    // Every selected entry keeps its checkmark, whichever item the menu opens on.
    const QList<QAction*> items = m_menu->actions();
    // Pairs actions with entries by position, which holds because the menu was just emptied and
    // got exactly one action per entry, in order.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setChecked(button.entries[i].selected);

    m_button->setAccessibleName(button.accessibilityLabel);
    m_button->setAccessibleDescription(button.accessibilityValue.value_or(QString()));
    // Kept as an optional, so a missing value stays distinct from an empty one; the button's
    // description is empty in both cases.
    m_accessibilityValue = button.accessibilityValue;
    m_button->setToolTip(button.accessibilityLabel);
    m_coordinator->isConfiguring = false;
}

// No layout manages the two children, so both are stretched over the whole container here; the
// click area and focus ring thus match the painted face.
void NativePopUpContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_artwork->geometry() != rect())
        m_artwork->setGeometry(rect());
    if (m_button->geometry() != rect())
        m_button->setGeometry(rect());
}
