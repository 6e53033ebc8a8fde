#pragma once

#include <QLabel>
#include <QRect>

#include <functional>
#include <optional>

// A short line over the foot of a widget, centred, that says what just happened away from the window (a
// file written elsewhere) and goes by itself after a few seconds, or at a click. It follows its parent's
// size and takes no keyboard. Given a line to keep clear of (the caret's), it stands above that line
// while the line is in the foot band, so the writer never loses sight of where they type.
class TransientNotice : public QLabel {
    Q_OBJECT

public:
    TransientNotice(const QString& text, QWidget* parent, int milliseconds = 5000);

    // The band, in the parent's coordinates, the notice never covers (none: nothing to keep clear of now).
    void keepClearOf(std::function<std::optional<QRect>()> band);
    // Places the notice again, as after the band moved.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<std::optional<QRect>()> m_clearOf;
};
