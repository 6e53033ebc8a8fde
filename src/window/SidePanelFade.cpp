/*
 * Covers the content with an opacity effect, animates that effect from 0 to 1, and drops both
 * effect and animation when the motion finishes.
 */
#include "window/SidePanelFade.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

QAbstractAnimation* SidePanelFade::fadeIn(QWidget* content, int elapsed)
{
    auto* fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto* motion = new QPropertyAnimation(fade, "opacity", content);
    motion->setDuration(milliseconds);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    motion->setEasingCurve(easeOut);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    QObject::connect(motion, &QAbstractAnimation::finished, content, [content, motion] {
        content->setGraphicsEffect(nullptr);
        motion->deleteLater();
    });
    motion->start();
    // Starting a stopped animation rewinds it to 0, so the seek has to follow start(); an elapsed
    // of 50 lands a quarter into the 200 ms.
    if (elapsed > 0)
        motion->setCurrentTime(elapsed);
    return motion;
}
