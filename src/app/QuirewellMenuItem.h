#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

// One item of a menu as a menu-content view builds it: the menu bar shows its title and shortcut and
// runs its action when it is enabled and chosen.
struct QuirewellMenuItem {
    QString key; // which item this is, for the menu bar ("save", "exportPDF")
    QString title;
    QKeySequence shortcut;
    bool enabled = true;
    std::function<void()> action; // may find nothing to act on, and then does nothing
};
