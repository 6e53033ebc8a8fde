/*
 * Recolours the widget's own palette and turns on background filling, which a child widget needs
 * before its Window colour is painted.
 */
#include "window/NoticeTint.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

void tintBehindNotice(QWidget& notice)
{
    notice.setAutoFillBackground(true);
    QPalette tinted = notice.palette();
    QColor accent = tinted.color(QPalette::Highlight);
    accent.setAlphaF(0.1f);
    tinted.setColor(QPalette::Window, accent);
    notice.setPalette(tinted);
}
