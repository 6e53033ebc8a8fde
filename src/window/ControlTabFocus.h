#pragma once

#include <QObject>

// Ctrl+Tab and Ctrl+Shift+Tab go on through the window's Tab order from any control, as they leave the
// script's text: this desktop's widgets move on only for a plain Tab, so a second Ctrl+Tab, from the
// control the first one reached, stayed there. Installed on the application, it takes a Ctrl+Tab that no
// control on its way to the window used (a text view, a tab bar) as the Tab it stands for.
class ControlTabFocus : public QObject {
    Q_OBJECT

public:
    // Installs it on the running application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ControlTabFocus(QObject* parent);
};
