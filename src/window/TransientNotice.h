#pragma once

#include <QLabel>

// A short line over the foot of a widget, centred, that says what just happened away from the window (a
// file written elsewhere) and goes by itself after a few seconds, or at a click. It follows its parent's
// size and takes no keyboard.
class TransientNotice : public QLabel {
    Q_OBJECT

public:
    TransientNotice(const QString& text, QWidget* parent, int milliseconds = 5000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
};
