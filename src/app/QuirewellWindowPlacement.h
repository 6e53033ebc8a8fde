#pragma once

#include <QObject>

// Every window of the application says where it opens, inside the screen it opens on: a window left to
// the window manager was put partly below the screen. Installed on the application object, it moves
// each top-level window as it is about to show (WindowPlacement::openingPosition): a sheet (a dialog
// modal to its window) opens centred over that window; one that stood somewhere before stays there,
// pulled back inside the screen; a new one opens a little below and right of the window the writer is
// working in, or centred. Menus, tool tips and other popups place themselves.
class QuirewellWindowPlacement : public QObject {
    Q_OBJECT

public:
    explicit QuirewellWindowPlacement(QObject* parent = nullptr);

    // Installs the placement on the application object.
    void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
