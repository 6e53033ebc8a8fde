#include "icons/SystemSymbol.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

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
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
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
