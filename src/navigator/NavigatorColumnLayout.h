#pragma once

#include "navigator/NavigatorTab.h"

#include <QList>
#include <QString>
#include <Qt>

// One column of a navigator table: its header text, the fixed width of its cells in points and where a
// cell's content sits (leading or trailing, centred vertically).
struct NavigatorColumnDefinition {
    QString id; // equals the label
    QString label;
    double width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;

    friend bool operator==(const NavigatorColumnDefinition&, const NavigatorColumnDefinition&) = default;
};

// The columns of each navigator table.
namespace NavigatorColumnLayout {

const QList<NavigatorColumnDefinition>& scenes();
const QList<NavigatorColumnDefinition>& characters();
const QList<NavigatorColumnDefinition>& locations();
const QList<NavigatorColumnDefinition>& notes();
const QList<NavigatorColumnDefinition>& worthALook();
const QList<NavigatorColumnDefinition>& of(NavigatorTab tab);

} // namespace NavigatorColumnLayout
