/*
 * Shows one row per key notice, each with a button that dismisses it, and hides itself when there
 * are none. setItems() rebuilds the rows; a click goes through press(), which locks the buttons,
 * runs the handler given to setDismiss() and unlocks them when it ends. The view does not remove a
 * dismissed row itself: it stays until setItems() brings a list without it.
 */
#include "shared_adapters/keys/KeyChangeNoticeView.h"

#include "icons/SystemSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor secondaryColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QFont systemFont(int size, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace

KeyChangeNoticeView::KeyChangeNoticeView(QWidget* parent)
    : QWidget(parent)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    setAccessibleName(QStringLiteral("Key changes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVisible(false);
}

QString KeyChangeNoticeView::rowText(const NativeKeyNoticeItem& item)
{
    return item.name + QStringLiteral("'s encryption was reset.");
}

void KeyChangeNoticeView::setItems(QList<NativeKeyNoticeItem> items)
{
    // An equal list keeps the present rows and buttons, so repeated updates do not rebuild them.
    if (items == m_items)
        return;
    m_items = std::move(items);
    rebuild();
}

void KeyChangeNoticeView::setDismiss(Dismiss dismiss)
{
    m_dismiss = std::move(dismiss);
}

void KeyChangeNoticeView::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; deleting the row takes its
        // labels and button along. m_buttons must be emptied as well, or setBusy() would reach
        // deleted buttons.
        delete item->widget();
        delete item;
    }
    m_buttons.clear();

    for (const NativeKeyNoticeItem& item : std::as_const(m_items)) {
        auto* row = new QWidget(this);
        row->setMinimumHeight(30);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 0, 14, 0);
        line->setSpacing(9);

        auto* symbol = new QLabel(row);
        symbol->setPixmap(
            SystemSymbol::pixmap(QStringLiteral("key"), QSize(11, 11), secondaryColor(palette()), devicePixelRatioF()));
        line->addWidget(symbol, 0, Qt::AlignVCenter);

        auto* text = new QLabel(rowText(item), row);
        text->setFont(systemFont(12));
        text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        line->addWidget(text, 1);

        auto* dismiss = new QToolButton(row);
        dismiss->setAutoRaise(true);
        dismiss->setIcon(SystemSymbol::icon(QStringLiteral("xmark")));
        dismiss->setIconSize(QSize(9, 9));
        dismiss->setFixedSize(18, 18);
        dismiss->setFont(systemFont(9, QFont::DemiBold));
        dismiss->setToolTip(QStringLiteral("Dismiss"));
        dismiss->setAccessibleName(QStringLiteral("Dismiss"));
        dismiss->setAccessibleDescription(rowText(item));
        // Rows rebuilt while a dismissal is running start out disabled, like those they replace.
        dismiss->setEnabled(!m_busy);
        // The item is captured by value because m_items may be replaced while the row exists.
        connect(dismiss, &QToolButton::clicked, this, [this, item] { press(item); });
        line->addWidget(dismiss, 0, Qt::AlignVCenter);

        m_rows->addWidget(row);
        m_buttons.append(dismiss);
    }
    setVisible(!m_items.isEmpty());
    updateGeometry();
}

void KeyChangeNoticeView::setBusy(std::optional<QString> busy)
{
    m_busy = std::move(busy);
    for (QToolButton* button : std::as_const(m_buttons))
        button->setEnabled(!m_busy);
}

void KeyChangeNoticeView::press(const NativeKeyNoticeItem& item)
{
    // One dismissal at a time: while m_busy holds an identity, every button is disabled and a
    // further press is ignored. Without a handler a press does nothing.
    if (m_busy || !m_dismiss)
        return;
    setBusy(item.identity());
    // Everything the coroutine needs is passed as a parameter, which is copied into its frame.
    // Captures would belong to the lambda object, which is gone once press() returns while the
    // coroutine may still be waiting.
    auto run = [](QPointer<KeyChangeNoticeView> view, Dismiss dismiss, NativeKeyNoticeItem item) -> QCoro::Task<void> {
        auto dismissing = dismiss(std::move(item));
        co_await dismissing;
        if (view)
            view->setBusy(std::nullopt);
    };
    // Runs on by itself; the view may go while it waits.
    auto running = run(QPointer(this), m_dismiss, item);
    Q_UNUSED(running);
}

void KeyChangeNoticeView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QColor wash = palette().color(QPalette::WindowText);
    // The product is an opacity of 0.044, about 11 of 255, so the wash only tints the background.
    wash.setAlphaF(0.55 * 0.08);
    painter.fillRect(rect(), wash);
    QColor divider = palette().color(QPalette::WindowText);
    divider.setAlphaF(0.15);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}
