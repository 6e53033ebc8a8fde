#pragma once

#include <QToolButton>
#include <QWidget>

// The navigator's tab bar: one button per table, each a stop of Tab (the keyboard reaches every table,
// not only the one shown) and Space shows its table. A screen reader hears a list of tabs, each a tab
// that is selected while its table shows, not a row of check boxes.
class NavigatorTabStrip : public QWidget {
    Q_OBJECT

public:
    explicit NavigatorTabStrip(QWidget* parent = nullptr);
};

class NavigatorTabButton : public QToolButton {
    Q_OBJECT

public:
    explicit NavigatorTabButton(QWidget* parent = nullptr);
};
