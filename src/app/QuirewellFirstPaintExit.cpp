/*
 * An application-wide event filter that waits for the first paint inside a library window, then
 * prints one line and quits with code 0.
 */
#include "app/QuirewellFirstPaintExit.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

void QuirewellFirstPaintExit::installIfAsked()
{
    // Being set is enough, even to an empty value.
    if (!qEnvironmentVariableIsSet(variable))
        return;
    qApp->installEventFilter(new QuirewellFirstPaintExit(qApp));
}

bool QuirewellFirstPaintExit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_painted && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window()->inherits("LibraryWindow")) {
        m_painted = true;
        // Queued, so the paint and the rest of its flush finish first.
        QTimer::singleShot(0, qApp, [] {
            std::fputs("quirewell: library window painted\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    // Never consumes the event, so the widget still paints.
    return false;
}
