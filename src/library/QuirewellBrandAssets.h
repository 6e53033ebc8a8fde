#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A brand image: a vector drawing used as a template, so only its shape counts and it is drawn in
// whatever colour the view gives. Cheap to copy.
class QuirewellBrandImage {
public:
    // The SVG file at `path`, or none when it is missing or not a drawing.
    static std::optional<QuirewellBrandImage> fromFile(const QString& path);

    QSizeF defaultSize() const { return m_defaultSize; }
    // The drawing scaled to fit `size` (its proportions kept, centred) in `color`.
    QPixmap pixmap(QSize size, const QColor& color, qreal devicePixelRatio = 1.0) const;

private:
    QByteArray m_svg;
    QSizeF m_defaultSize;
};

// Finds the two brand images once per process: the square launch mark "QuirewellLaunchMark" and the
// horizontal wordmark "QuirewellWordmark", SVG files looked up in the application's own resources
// and then in the resource folder beside the program. A missing image stays missing: the views then
// draw their fallbacks.
namespace QuirewellBrandAssets {

const std::optional<QuirewellBrandImage>& launchMarkImage();
const std::optional<QuirewellBrandImage>& wordmarkImage();

// The image "<name>.svg" from the first of `folders` that holds one that loads.
std::optional<QuirewellBrandImage> templateImage(const QString& name, const QStringList& folders);

// The resource folder beside the program, the second place looked in. The application sets it
// before the first image is read; unset, only the application's own resources are looked in.
void setPackageBundleLookup(std::function<std::optional<QString>()> lookup);

} // namespace QuirewellBrandAssets
