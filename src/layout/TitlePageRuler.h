#pragma once

#include <QList>

#include <optional>

class QColor;
class QPainter;
class QSizeF;

// The inch ruler over the title page: a tick every eighth of an inch across the 8.5-inch page, from the
// page's left edge where the view knows it (`pageLeft`, in the ruler's points), else with the page taken
// as centred in the ruler but never closer than 16 points to its left end.
namespace TitlePageRuler {

struct Tick {
    double x = 0;
    double length = 0;
    int number = 0; // the inch numbered at this tick (1 to 8), or 0
};

QList<Tick> ticks(double width, double scale, std::optional<double> pageLeft = std::nullopt);
void paint(QPainter& painter, const QSizeF& size, double scale, const QColor& color,
           std::optional<double> pageLeft = std::nullopt);

} // namespace TitlePageRuler
