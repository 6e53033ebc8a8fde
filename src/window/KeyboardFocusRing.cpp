#include "window/KeyboardFocusRing.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace {

KeyboardFocusRing* installedRing = nullptr;

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QObject* parent)
    : QObject(parent)
{
}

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
    // Text shows its caret; menus and lists mark their current item themselves.
    return !qobject_cast<const QAbstractScrollArea*>(&widget) && !qobject_cast<const QLineEdit*>(&widget)
           && !qobject_cast<const QAbstractSpinBox*>(&widget) && !qobject_cast<const QMenu*>(&widget)
           && !qobject_cast<const QMenuBar*>(&widget)
           && !(qobject_cast<const QComboBox*>(&widget) && static_cast<const QComboBox&>(widget).isEditable());
}

void KeyboardFocusRing::follow(QWidget* widget)
{
    if (widget == m_target)
        return;
    if (m_target)
        m_target->update();
    m_target = widget;
    if (m_target)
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
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason;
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
    case QEvent::Paint:
        if (watched == m_target && m_target && !m_painting) {
            // The control paints itself first (this filter passing the event on), then the ring goes over it.
            const QPointer<QWidget> widget = m_target;
            m_painting = true;
            QCoreApplication::sendEvent(widget, event);
            m_painting = false;
            if (!widget)
                return true;
            QPainter painter(widget);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(widget->palette().color(QPalette::Active, QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), 4, 4);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
