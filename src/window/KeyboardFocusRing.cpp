#include "window/KeyboardFocusRing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cstdlib>

namespace {

KeyboardFocusRing* installedRing = nullptr;

// Whether a button fills itself with about the ring's own colour, as the window's prominent buttons do.
bool filledLikeRing(const QWidget& control, const QColor& ring)
{
    if (!qobject_cast<const QAbstractButton*>(&control))
        return false;
    const QColor fill = control.palette().color(QPalette::Active, QPalette::Button);
    return std::abs(fill.red() - ring.red()) + std::abs(fill.green() - ring.green())
        + std::abs(fill.blue() - ring.blue())
        < 96;
}

void drawRing(QPainter& painter, const QWidget& control, const QRectF& frame)
{
    const QColor ring = control.palette().color(QPalette::Active, QPalette::Highlight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
    // On a fill of the ring's colour the ring would vanish into it: a deep shade of it runs inside, so the
    // ring stands out there as on every other control.
    if (filledLikeRing(control, ring)) {
        painter.setPen(QPen(ring.darker(250), 1.5));
        painter.drawRoundedRect(frame.adjusted(2.75, 2.75, -2.75, -2.75), 3, 3);
    }
}

// The ring of a list, whose rows its viewport and their widgets paint over the list itself: a frame as
// large as the list, above everything in it, that takes no clicks and that screen readers pass over, as
// they pass over the focus frames of other desktops. Overlapped, the viewport draws its rows again when
// it scrolls instead of moving the ring along with them.
class ListRing final : public QFocusFrame {
public:
    explicit ListRing(QWidget& list)
        : QFocusFrame(&list)
        , m_list(list)
    {
        setGeometry(list.rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawRing(painter, m_list, rect());
    }

private:
    QWidget& m_list;
};

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QObject* parent)
    : QObject(parent)
{}

void KeyboardFocusRing::install()
{
    if (installedRing || !qApp)
        return;
    installedRing = new KeyboardFocusRing(qApp);
    qApp->installEventFilter(installedRing);
}

QWidget* KeyboardFocusRing::ringed()
{
    return installedRing ? installedRing->m_target.data() : nullptr;
}

bool KeyboardFocusRing::wantsRing(const QWidget& widget)
{
    if (widget.property(drawsOwnRing).toBool() || widget.isWindow())
        return false;
    // Text that takes typing shows its caret, and menus mark their item; a list coming by the keyboard
    // marks no row, so it is ringed.
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        return text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget))
        return text->isReadOnly();
    return !qobject_cast<const QLineEdit*>(&widget) && !qobject_cast<const QAbstractSpinBox*>(&widget)
        && !qobject_cast<const QMenu*>(&widget) && !qobject_cast<const QMenuBar*>(&widget)
        && !(qobject_cast<const QComboBox*>(&widget) && static_cast<const QComboBox&>(widget).isEditable());
}

void KeyboardFocusRing::follow(QWidget* widget)
{
    if (widget == m_target)
        return;
    delete m_listRing.data();
    if (m_target)
        m_target->update();
    m_target = widget;
    if (!m_target)
        return;
    if (qobject_cast<QAbstractScrollArea*>(m_target.data()))
        m_listRing = new ListRing(*m_target);
    else
        m_target->update();
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        if (!watched->isWidgetType())
            break;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byKeyboard =
            reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        // Coming back to its window, the control keeps the ring it had.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        follow(byKeyboard && wantsRing(*widget) ? widget : nullptr);
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_target && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            follow(nullptr);
        break;
    case QEvent::Resize:
        if (watched == m_target && m_listRing)
            m_listRing->setGeometry(m_target->rect());
        break;
    case QEvent::ChildAdded:
        // Nothing the list is given later covers its ring.
        if (watched == m_target && m_listRing)
            m_listRing->raise();
        break;
    case QEvent::Paint:
        if (watched == m_target && m_target && !m_listRing && !m_painting) {
            // The control paints itself first (this filter passing the event on), then the ring goes over it.
            const QPointer<QWidget> widget = m_target;
            m_painting = true;
            QCoreApplication::sendEvent(widget, event);
            m_painting = false;
            if (!widget)
                return true;
            QPainter painter(widget);
            drawRing(painter, *widget, widget->rect());
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
