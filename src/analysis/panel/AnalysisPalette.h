#pragma once

#include <QColor>
#include <QPalette>

// The four colours of the analysis panel, each with a light and a dark value, resolved for a palette
// (dark when its window colour is closer to black).
namespace AnalysisPalette {

struct Adaptive {
    quint32 light;
    quint32 dark;
    QColor resolved(const QPalette& palette) const;
};

inline constexpr Adaptive significant{0x8C322A, 0xF0B8B1};
inline constexpr Adaptive worthALook{0x7A6116, 0xE6D29A};
inline constexpr Adaptive minor{0x2C5470, 0xA9C6DD};
inline constexpr Adaptive moved{0x3D6B52, 0x8FC4A5};

} // namespace AnalysisPalette
