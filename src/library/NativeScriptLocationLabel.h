#pragma once

#include <QWidget>

class QLabel;

// Marks where a script lives: a file on this computer, with the laptop symbol, in the caption font
// and the secondary colour.
class NativeScriptLocationLabel : public QWidget {
    Q_OBJECT

public:
    explicit NativeScriptLocationLabel(QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* m_text = nullptr;
};
