#pragma once

#include <QObject>

// Return and Enter press push buttons outside dialogs as they do inside them. This desktop's push button
// takes Return only when it is auto-default or default, which it is only within a QDialog, and most of the
// application's sheets and panes are plain widgets: Return on a focused button did nothing while Space
// pressed it. Installed on the application, it presses the focused push button, and in a sheet (a window
// of its own that is not a main window) the sheet's default button when the keyboard is on a control that
// does nothing with Return: not a button, a multi-line text, a list, or a field that answers Return itself.
// Dialogs keep their own Return.
class ReturnPressesButtons : public QObject {
    Q_OBJECT

public:
    // Installs it on the running application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReturnPressesButtons(QObject* parent);
};
