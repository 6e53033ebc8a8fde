#pragma once

#include <QObject>

// For the start-up benchmark: with QUIREWELL_QUIT_AFTER_FIRST_PAINT set, the library window's first paint
// prints "quirewell: library window painted" on standard output and ends the application.
class QuirewellFirstPaintExit final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* variable = "QUIREWELL_QUIT_AFTER_FIRST_PAINT";

    // Watches every widget of the application when the variable is set; otherwise does nothing.
    static void installIfAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    bool m_painted = false;
};
