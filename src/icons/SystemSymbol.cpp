#include "icons/SystemSymbol.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <algorithm>
#include <mutex>

// The resources of a static library are registered by hand: nothing else pulls their object in.
// Outside any namespace, as the registration macro requires.
static void initSystemSymbolResources()
{
    Q_INIT_RESOURCE(system_symbols);
}

namespace {

void registerSymbols()
{
    static std::once_flag once;
    std::call_once(once, initSystemSymbolResources);
}

QString resourcePath(const QString& name)
{
    registerSymbols();
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// A symbol's drawing before it is coloured, for one name, size and pixel ratio. Buttons and status labels
// draw their symbols at every paint, and reading and drawing the SVG again each time cost more than the
// rest of the paint; the colour is laid over a copy of the kept drawing, as it was over a fresh one.
QPixmap coverage(const QString& name, QSize size, qreal devicePixelRatio)
{
    // The cost is in pixels: a few hundred symbols of toolbar size.
    static QCache<QString, QPixmap> kept(1024 * 1024);
    static QMutex guard;
    const QString key = name + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@'
        + QString::number(devicePixelRatio, 'g', 17);
    const QMutexLocker locked(&guard);
    if (const QPixmap* found = kept.object(key))
        return *found;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    QPixmap drawn(size * devicePixelRatio);
    drawn.setDevicePixelRatio(devicePixelRatio);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    const qsizetype pixels = qsizetype(drawn.width()) * drawn.height();
    kept.insert(key, new QPixmap(drawn), std::max<qsizetype>(1, pixels));
    return drawn;
}

} // namespace

namespace SystemSymbol {

bool exists(const QString& name)
{
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio)
{
    if (!exists(name) || size.isEmpty())
        return {};
    const QPixmap drawn = coverage(name, size, devicePixelRatio);
    if (drawn.isNull())
        return {};
    // A copy of its own: painting on one that shares the kept pixels would change them for every caller.
    QPixmap result = drawn.copy();
    result.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing's own colour is ignored: only its coverage counts, filled with the caller's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    return result;
}

QIcon icon(const QString& name)
{
    if (!exists(name))
        return {};
    const QPalette palette = QGuiApplication::palette();
    QIcon result;
    for (const int side : {16, 24, 32, 48}) {
        const QSize size(side, side);
        result.addPixmap(pixmap(name, size, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
        result.addPixmap(pixmap(name, size, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    }
    return result;
}

} // namespace SystemSymbol
