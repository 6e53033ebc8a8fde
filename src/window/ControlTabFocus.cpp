#include "window/ControlTabFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

ControlTabFocus* installedFocus = nullptr;

} // namespace

ControlTabFocus::ControlTabFocus(QObject* parent)
    : QObject(parent)
{}

void ControlTabFocus::install()
{
    if (installedFocus || !qApp)
        return;
    installedFocus = new ControlTabFocus(qApp);
    qApp->installEventFilter(installedFocus);
}

bool ControlTabFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* window = static_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // The key press reaches the window last, after the focused control and each widget around it passed
    // it on; a popup's keys are its own.
    if (!tab || (modifiers & ~Qt::ShiftModifier) != Qt::ControlModifier || !window->isWindow()
        || window->windowType() == Qt::Popup || !window->isActiveWindow())
        return QObject::eventFilter(watched, event);
    const bool back = key->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    // The window moves the keyboard on for a plain Tab as it does for the keyboard's own.
    QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(window, &plain);
    return true;
}
