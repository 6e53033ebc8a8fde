#include "library/LibraryDoubleClickGuard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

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
    QCoreApplication::instance()->installEventFilter(this);
    // A double click that never comes leaves nothing behind.
    QTimer::singleShot(QGuiApplication::styleHints()->mouseDoubleClickInterval() * 2, this, [this] {
        if (!m_swallowing)
            disarm();
    });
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

bool LibraryDoubleClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!m_armed) {
        if (watched == m_rows && type == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressTime = mouse->timestamp();
            m_pressPosition = mouse->globalPosition();
        }
        return false;
    }
    if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (press) {
        const QStyleHints* hints = QGuiApplication::styleHints();
        const bool inTime = mouse->timestamp() - m_pressTime <= ulong(hints->mouseDoubleClickInterval());
        const bool near = QLineF(mouse->globalPosition(), m_pressPosition).length() <= hints->mouseDoubleClickDistance();
        if (inTime && near) {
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
