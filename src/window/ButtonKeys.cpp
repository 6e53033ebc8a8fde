/*
 * Makes a button work from the keyboard and gives painted controls a focus ring. takeKeyboard puts
 * an event filter on the button that turns Return or Enter into a click, while other keys go on to
 * the button's own handling.
 */
#include "window/ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace {

class ReturnClicks final : public QObject {
public:
    explicit ReturnClicks(QAbstractButton& button)
        : QObject(&button)
        , m_button(button)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with KeypadModifier set, so that flag is dropped before
        // the test for a bare key.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier
            || key->isAutoRepeat() || !m_button.isEnabled())
            return false;
        m_button.click();
        return true;
    }

private:
    QAbstractButton& m_button;
};

} // namespace

void ButtonKeys::takeKeyboard(QAbstractButton& button)
{
    button.setFocusPolicy(Qt::TabFocus);
    button.installEventFilter(new ReturnClicks(button));
}

void ButtonKeys::paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& frame, double radius)
{
    if (!control.hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen ring(control.palette().color(QPalette::Highlight), 2);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on its path, so an inset of 1 keeps the ring inside the frame: on
    // a frame from 0 to 20, the path runs from 1 to 19.
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
