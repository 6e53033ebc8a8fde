#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Images for the system symbol names the interface uses ("doc.text", "folder", "clock"), drawn from
// the open icon set through the one name map of this area. Symbols are line drawings in a single
// colour: each is drawn in the colour the caller gives, as text would be.
namespace SystemSymbol {

// Whether the name map holds `name`.
bool exists(const QString& name);

// The symbol drawn at `size` (device-independent pixels) in `color`; a null pixmap for an unknown
// name.
QPixmap pixmap(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon that draws the symbol in the palette's text colour, and in the disabled text colour when
// its control is disabled; a null icon for an unknown name.
QIcon icon(const QString& name);

} // namespace SystemSymbol
