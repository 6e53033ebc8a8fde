#pragma once

#include <QString>
#include <QToolButton>

// A toolbar button of a script window: the symbol above a short title, at least 50 × 38 points, plain,
// with a help text naming the matching menu command's shortcut. While active (its pane is open) it is
// drawn checked, in the accent colour, and reports itself selected.
class NativeToolbarActionLabel : public QToolButton {
    Q_OBJECT

public:
    NativeToolbarActionLabel(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    bool isActive() const { return isChecked(); }
    void setActive(bool active);

private:
    QString m_systemImage;
};
