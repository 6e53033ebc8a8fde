/*
 * Loads SVG files as shapes and paints them in a given colour. The two brand images are read on
 * first use and kept for the life of the process, from the built-in resources first and then from
 * the folder the installed lookup names, so the lookup has to be set before an image is first
 * asked for. The SVG is rendered anew for each pixmap.
 */
#include "library/QuirewellBrandAssets.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

// Stands outside any namespace, as Q_INIT_RESOURCE requires.
static void initBrandResources()
{
    Q_INIT_RESOURCE(brand);
}

namespace {

QMutex lookupMutex;
std::function<std::optional<QString>()> packageBundleLookup;

QStringList searchFolders()
{
    static std::once_flag once;
    std::call_once(once, initBrandResources);
    QStringList folders{QStringLiteral(":/brand")};
    // Copied under the lock but called without it: QMutex is not recursive, so a lookup that
    // itself set a new one would otherwise deadlock.
    std::function<std::optional<QString>()> lookup;
    {
        QMutexLocker locker(&lookupMutex);
        lookup = packageBundleLookup;
    }
    if (lookup) {
        if (const std::optional<QString> bundle = lookup())
            folders.append(*bundle);
    }
    return folders;
}

} // namespace

std::optional<QuirewellBrandImage> QuirewellBrandImage::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QuirewellBrandImage image;
    image.m_svg = file.readAll();
    QSvgRenderer renderer(image.m_svg);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return std::nullopt;
    // The view box keeps fractions that the whole-number defaultSize() would lose.
    image.m_defaultSize = renderer.viewBoxF().size();
    return image;
}

// The pixmap has size × ratio device pixels, 72 × 72 for 36 × 36 at ratio 2, while painting is
// done in the 36 × 36 units. A 200 × 50 drawing in 100 × 100 is fitted to 100 × 25 and starts at y
// = 37.5.
QPixmap QuirewellBrandImage::pixmap(QSize size, const QColor& color, qreal devicePixelRatio) const
{
    if (size.isEmpty())
        return {};
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QSvgRenderer renderer(m_svg);
    const QSizeF fitted = m_defaultSize.scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    // SourceIn lays the colour only where the drawing is, scaled by its alpha, so the SVG's own
    // colours vanish and smooth edges stay.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    return result;
}

namespace QuirewellBrandAssets {

std::optional<QuirewellBrandImage> templateImage(const QString& name, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".svg"));
        if (!QFile::exists(path))
            continue;
        // A file that is there but does not load ends the search, as a missing one in the last place would.
        return QuirewellBrandImage::fromFile(path);
    }
    return std::nullopt;
}

const std::optional<QuirewellBrandImage>& launchMarkImage()
{
    // Initialised once, even with several threads calling; a missing image is remembered too and
    // not looked for again.
    static const std::optional<QuirewellBrandImage> image =
        templateImage(QStringLiteral("QuirewellLaunchMark"), searchFolders());
    return image;
}

const std::optional<QuirewellBrandImage>& wordmarkImage()
{
    static const std::optional<QuirewellBrandImage> image =
        templateImage(QStringLiteral("QuirewellWordmark"), searchFolders());
    return image;
}

void setPackageBundleLookup(std::function<std::optional<QString>()> lookup)
{
    QMutexLocker locker(&lookupMutex);
    packageBundleLookup = std::move(lookup);
}

} // namespace QuirewellBrandAssets
