/*
 * Gives the strip and its buttons their accessible roles, and lets each button be checked and take
 * the keyboard focus.
 */
#include "navigator/NavigatorTabStrip.h"

#include "navigator/AccessibleRoles.h"

NavigatorTabStrip::NavigatorTabStrip(QWidget* parent)
    : QWidget(parent)
{
    AccessibleRoles::markTabList(*this);
}

NavigatorTabButton::NavigatorTabButton(QWidget* parent)
    : QToolButton(parent)
{
    AccessibleRoles::markTab(*this);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}
