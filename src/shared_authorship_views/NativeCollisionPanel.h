#pragma once

#include <QWidget>

// The frame around a line's competing versions: a rounded rectangle tinted and edged with the accent.
class NativeCollisionPanel : public QWidget {
    Q_OBJECT

public:
    explicit NativeCollisionPanel(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
