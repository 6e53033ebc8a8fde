#pragma once

#include <QWidget>

class NativeSharedLibrary;
class QLabel;

// The sentence of the last failed opening, under a divider at the foot of a list; nothing without one.
class NativeSharedOpenMessage final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedOpenMessage(NativeSharedLibrary& shared, QWidget* parent = nullptr);

    QString text() const;

private:
    void redraw();

    NativeSharedLibrary& m_shared;
    QLabel* m_text = nullptr;
};
