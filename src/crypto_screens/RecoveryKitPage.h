#pragma once

#include <QDateTime>
#include <QString>

class QPainter;

// The recovery kit's one page: the key, the account it belongs to and the day it was made, with a short
// explanation. Drawn in points on a 612 × 792 page, always black on white whatever the desktop's
// appearance, since it is meant for paper.
struct RecoveryKitPage {
    static constexpr double width = 612;
    static constexpr double height = 792;

    QString recoveryKey;
    QString email;
    QDateTime made;
    // Whether this computer's keyring carries items to the writer's other computers.
    bool keyringSynchronizes = false;

    // Draws the page with its top-left corner at the painter's origin, one unit to the point.
    void paint(QPainter& painter) const;
    // "Made on " and the day of `made`, month written out ("June 3, 2026" in US English).
    QString madeLine() const;
};
