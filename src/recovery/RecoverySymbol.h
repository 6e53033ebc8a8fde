#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The line-drawn symbols of the recovery windows ("clock.arrow.circlepath", "doc.text"), drawn in the colour
// given, as text would be.
namespace RecoverySymbol {

// The symbol `size` device-independent pixels square; a null pixmap for an unknown name.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace RecoverySymbol
