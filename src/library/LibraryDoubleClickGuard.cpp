#include "library/LibraryDoubleClickGuard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <cmath>

LibraryDoubleClickGuard::LibraryDoubleClickGuard(QWidget& rows)
    : QObject(&rows)
    , m_rows(&rows)
{
    rows.installEventFilter(this);
}

LibraryDoubleClickGuard::~LibraryDoubleClickGuard()
{
    disarm();
}

void LibraryDoubleClickGuard::rowOpened()
{
    if (m_armed)
        return;
    m_armed = true;
    m_swallowing = false;
    // No timer ends the watch: opening a script can keep the main thread busy for longer than the
    // double-click time, and the rest of the double click then arrives late though its own times are
    // early. The next press or key decides, by the times the desktop stamped on it.
    QCoreApplication::instance()->installEventFilter(this);
}

void LibraryDoubleClickGuard::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    m_swallowing = false;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool LibraryDoubleClickGuard::partOfTheDoubleClick(const QMouseEvent& press) const
{
    // Measured as the desktop measures a double click: within the interval, and within the distance on
    // each axis (so a hand that drifted a few pixels diagonally still makes one).
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool inTime =
        press.timestamp() >= m_pressTime && press.timestamp() - m_pressTime < ulong(hints->mouseDoubleClickInterval());
    const QPointF moved = press.globalPosition() - m_pressPosition;
    const qreal distance = hints->mouseDoubleClickDistance();
    return inTime && std::abs(moved.x()) <= distance && std::abs(moved.y()) <= distance;
}

bool LibraryDoubleClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!m_armed) {
        if (watched == m_rows && type == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressTime = mouse->timestamp();
            m_pressPosition = mouse->globalPosition();
        }
        return false;
    }
    if (type == QEvent::KeyPress) {
        // The writer has gone on to the keyboard: no double click is coming.
        disarm();
        return false;
    }
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (press) {
        // The desktop's own double click follows the press it pairs with: that press was this one's.
        if ((type == QEvent::MouseButtonDblClick && m_swallowing) || partOfTheDoubleClick(*mouse)) {
            m_swallowing = true;
            return true;
        }
        disarm();
        return false;
    }
    if (!m_swallowing)
        return false;
    if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
        disarm();
    return true;
}
