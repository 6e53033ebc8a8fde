/*
 * Draws three bars whose heights depend on time alone. A timer tick stores the current time in
 * `m_drawnAt` and asks for a repaint; painting reads only that stored time, so a repaint between
 * ticks shows the same heights. Showing, hiding and a change of reduced motion all go through
 * `updateTimer`, which starts or stops the ticking.
 */
#include "navigator/PlayingIndicator.h"

#include "navigator/InspectorStyle.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

double steadySeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

PlayingIndicator::PlayingIndicator(QWidget* parent, std::function<double()> now)
    : QWidget(parent)
    , m_now(now ? std::move(now) : std::function<double()>(&steadySeconds))
    , m_timer(new QTimer(this))
{
    // Integer division gives 66 ms, about 15.2 ticks a second; the added 1 makes it 67 ms, about
    // 14.9.
    m_timer->setInterval(1000 / 15 + 1); // at most 15 redraws a second
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_drawnAt = m_now();
        update();
    });
    setFixedSize(10, 10);
    setAccessibleName(QStringLiteral("Playing"));
    m_drawnAt = m_now();
}

double PlayingIndicator::barHeight(double t, int index)
{
    // Stays from 3 to 9, within the widget's 10. The 1.3 puts the bars out of step: at t = 0 they
    // stand at 3, about 8.8 and about 6.1.
    return 3 + 6 * std::abs(std::sin(5 * t + 1.3 * index));
}

void PlayingIndicator::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    updateTimer();
}

bool PlayingIndicator::isAnimating() const
{
    return m_timer->isActive();
}

void PlayingIndicator::updateTimer()
{
    if (isVisible() && !m_reduceMotion)
        m_timer->start();
    else
        m_timer->stop();
}

void PlayingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void PlayingIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void PlayingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(InspectorStyle::accent(*this));
    const double barWidth = 2;
    const double gap = 1.5;
    const double rowWidth = 3 * barWidth + 2 * gap;
    double x = (width() - rowWidth) / 2;
    for (int i = 0; i < 3; ++i) {
        const double h = std::min<double>(barHeight(m_drawnAt, i), height());
        QPainterPath bar;
        // y grows downwards, so a top at `height() - h` stands the bar on the bottom edge.
        bar.addRoundedRect(QRectF(x, height() - h, barWidth, h), 1, 1);
        painter.drawPath(bar);
        x += barWidth + gap;
    }
}
