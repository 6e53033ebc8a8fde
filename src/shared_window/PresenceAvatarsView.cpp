/*
 * Draws the session's peers as a row of circles and answers tooltip requests for them. entries()
 * rebuilds the list on each call from the session and m_tick, and itemTexts() and itemTips() cut
 * it to the same items in the same order, so one index fits the text, the tip and itemRect(). A
 * session or palette change repaints against the tick already held, while the timer and
 * setSession() go through refresh(), which first moves the tick on.
 */
#include "shared_window/PresenceAvatarsView.h"

#include "layout/ScreenplayFormatting.h"
#include "platform/NativeSharedClock.h"
#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared/engine/NativeSharedCopy.h"
#include "shared_adapters/presence/NativePresenceSession.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

namespace {

constexpr int diameter = 22;
constexpr int spacing = -4; // neighbours overlap

} // namespace

PresenceAvatarsView::PresenceAvatarsView(std::shared_ptr<NativePresenceSession> session,
                                         std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_clock(std::move(clock))
{
    // Without a clock the system's UTC time stands in, here and in refresh().
    m_tick = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    m_refresh = new QTimer(this);
    m_refresh->setInterval(refreshMs);
    connect(m_refresh, &QTimer::timeout, this, &PresenceAvatarsView::refresh);
    m_refresh->start();
    // The connection is kept so that setSession() can cut exactly this one. The session must not
    // be null, as entries() reads from it.
    m_watch = connect(m_session.get(), &NativePresenceSession::stateChanged, this, [this] {
        updateGeometry();
        update();
    });
    // One element for assistive technology.
    setAccessibleName(NativeSharedCopy::peopleHere());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PresenceAvatarsView::setSession(std::shared_ptr<NativePresenceSession> session,
                                     std::shared_ptr<NativeSharedClock> clock)
{
    // A null or unchanged session leaves everything as it is, the clock included.
    if (!session || session == m_session)
        return;
    // Cut before m_session is replaced: the old session may live on elsewhere and would still
    // trigger repaints here.
    disconnect(m_watch);
    m_session = std::move(session);
    m_clock = std::move(clock);
    m_watch = connect(m_session.get(), &NativePresenceSession::stateChanged, this, [this] {
        updateGeometry();
        update();
    });
    // Takes the new clock's time at once; the old tick would otherwise last until the timer next
    // fires.
    refresh();
}

bool PresenceAvatarsView::dark() const
{
    return ScreenplayFormatting::isDark(palette());
}

QList<NativePresenceEntry> PresenceAvatarsView::entries() const
{
    return NativePresenceEntries::entries(m_session->peers(), m_session->members(), m_session->userId(), dark(),
                                          m_tick);
}

void PresenceAvatarsView::refresh()
{
    m_tick = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    updateGeometry();
    update();
}

QStringList PresenceAvatarsView::itemTexts() const
{
    const QList<NativePresenceEntry> all = entries();
    QStringList texts;
    for (qsizetype i = 0; i < all.size() && i < shown; ++i)
        texts.append(all[i].initials);
    // Six entries give four initials and "+2", so five items in all.
    if (all.size() > shown)
        texts.append(QStringLiteral("+") + QString::number(all.size() - shown));
    return texts;
}

QStringList PresenceAvatarsView::itemTips() const
{
    const QList<NativePresenceEntry> all = entries();
    QStringList tips;
    for (qsizetype i = 0; i < all.size() && i < shown; ++i)
        tips.append(all[i].typing ? all[i].name + QStringLiteral(" is typing") : all[i].name);
    if (all.size() > shown) {
        QStringList names;
        for (qsizetype i = shown; i < all.size(); ++i)
            names.append(all[i].name);
        tips.append(NativeSharedCopy::morePeople(all.size() - shown, names.join(QStringLiteral(", "))));
    }
    return tips;
}

QRect PresenceAvatarsView::itemRect(int index) const
{
    // Items start 18 px apart (22 - 4) after a 2 px margin: index 2 covers x from 38 up to 60.
    return QRect(index * (diameter + spacing) + 2, (height() - diameter) / 2, diameter, diameter);
}

QSize PresenceAvatarsView::sizeHint() const
{
    const int items = int(itemTexts().size());
    if (items == 0)
        return QSize(0, diameter + 4);
    // Three items need 3 * 22 - 2 * 4 + 4 = 62 px, which leaves 2 px free on either side of the
    // row.
    return QSize(items * diameter + (items - 1) * spacing + 4, diameter + 4);
}

void PresenceAvatarsView::paintEvent(QPaintEvent*)
{
    const QList<NativePresenceEntry> all = entries();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QColor outline = palette().color(QPalette::Window);
    const QStringList texts = itemTexts();
    for (int i = 0; i < texts.size(); ++i) {
        // The inset is half the 1.5 px pen, so the outline stays inside the item's rectangle.
        const QRectF circle = QRectF(itemRect(i)).adjusted(0.75, 0.75, -0.75, -0.75);
        // The overflow item takes its colours from the palette: all[shown] would be the first
        // person left out, not the item's own entry.
        const bool overflow = i >= shown;
        QColor fill;
        QColor ink;
        if (overflow) {
            fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.25);
            ink = palette().color(QPalette::WindowText);
        } else {
            fill = all[i].color;
            ink = dark() ? Qt::black : Qt::white;
        }
        painter.setPen(QPen(outline, 1.5));
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        painter.setPen(ink);
        painter.drawText(circle, Qt::AlignCenter, texts[i]);
    }
}

bool PresenceAvatarsView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QStringList tips = itemTips();
        // Searched from the last item, since later circles are painted over earlier ones: in the 4
        // px overlap the one on top answers.
        for (int i = int(tips.size()) - 1; i >= 0; --i) {
            if (itemRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), tips[i], this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void PresenceAvatarsView::changeEvent(QEvent* event)
{
    // The outline, the ink and the dark() flag handed to entries() come from the palette.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}
