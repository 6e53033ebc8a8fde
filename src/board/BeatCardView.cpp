#include "board/BeatCardView.h"

#include "board/BeatBoardPalette.h"
#include "board/BeatCardFace.h"
#include "board/NativeBeatBoardMetrics.h"

#include <QCache>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace BeatCardView {

QString accessibleLabel(const NativeBeatCard& card, bool editing)
{
    return (editing ? u"Editing "_s : QString()) + card.typeLabel() + u": "_s + card.title;
}

const std::array<BeatCardColor, 5>& colors()
{
    static constexpr std::array<BeatCardColor, 5> all = Vocabulary::knownValues<BeatCardColor>();
    return all;
}

QString colorTitle(BeatCardColor color)
{
    switch (color) {
    case BeatCardColor::White:
        return u"White"_s;
    case BeatCardColor::Yellow:
        return u"Yellow"_s;
    case BeatCardColor::Green:
        return u"Green"_s;
    case BeatCardColor::Blue:
        return u"Blue"_s;
    case BeatCardColor::Purple:
        return u"Purple"_s;
    case BeatCardColor::Other:
        break;
    }
    return {};
}

QString colorSymbol(BeatCardColor color, const std::optional<BeatCardColorWord>& cardColor)
{
    return cardColor == color ? u"checkmark.circle.fill"_s : u"circle.fill"_s;
}

void paint(QPainter& painter, const NativeBeatCard& card, bool selected, bool editing, const QColor& accent)
{
    const QRectF box(0, 0, NativeBeatBoardMetrics::cardWidth, NativeBeatBoardMetrics::cardHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: a few widening translucent outlines below the card, heavier when selected.
    const double opacity = selected ? 0.34 : 0.22;
    const double radius = selected ? 5 : 2;
    const QPointF offset(0, selected ? 2 : 1);
    painter.setPen(Qt::NoPen);
    for (int ring = int(radius); ring >= 1; --ring) {
        QColor shade(Qt::black);
        shade.setAlphaF(float(opacity / radius));
        painter.setBrush(shade);
        painter.drawRoundedRect(box.translated(offset).adjusted(-ring, -ring, ring, ring), 2 + ring, 2 + ring);
    }
    painter.setBrush(BeatBoardPalette::surface(card.color.value()));
    painter.drawRoundedRect(box, 2, 2);
    if (!editing)
        BeatCardFace::paint(painter, card);
    painter.setBrush(Qt::NoBrush);
    if (selected)
        painter.setPen(QPen(accent, 2));
    else
        painter.setPen(QPen(BeatBoardPalette::cardBorder(), 0.75));
    painter.drawRoundedRect(box, 2, 2);
}

namespace {

// Room around the card for its shadow, in canvas points.
constexpr int margin = 8;
qint64 g_drawn = 0;

struct ImageKey {
    NativeBeatCard card;
    bool selected = false;
    bool editing = false;
    double scale = 1;
    QRgb accent = 0;
    qreal ratio = 1;
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

size_t qHash(const ImageKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.card, key.selected, key.editing, key.scale, key.accent, key.ratio);
}

// Images of about 64 MB at most; a screenful of cards at zoom 200 needs a tenth of it.
QCache<ImageKey, QPixmap>& images()
{
    static QCache<ImageKey, QPixmap> cache(64 * 1024 * 1024);
    return cache;
}

} // namespace

void paintCached(QPainter& painter, QPointF origin, double scale, const NativeBeatCard& card, bool selected,
                 bool editing, const QColor& accent)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ImageKey key{card, selected, editing, scale, accent.rgba(), ratio};
    QPixmap* image = images().object(key);
    if (!image) {
        ++g_drawn;
        const QSizeF size(NativeBeatBoardMetrics::cardWidth * scale + 2 * margin,
                          NativeBeatBoardMetrics::cardHeight * scale + 2 * margin);
        auto* made = new QPixmap((size * ratio).toSize());
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        QPainter drawing(made);
        drawing.translate(margin, margin);
        drawing.scale(scale, scale);
        paint(drawing, card, selected, editing, accent);
        drawing.end();
        const int cost = std::max(1, int(made->width()) * int(made->height()) * 4);
        images().insert(key, made, cost);
        image = images().object(key);
        if (!image) { // larger than the whole cache: drawn directly
            painter.save();
            painter.translate(origin);
            painter.scale(scale, scale);
            paint(painter, card, selected, editing, accent);
            painter.restore();
            return;
        }
    }
    painter.drawPixmap(QPointF(std::round(origin.x()) - margin, std::round(origin.y()) - margin), *image);
}

qint64 imagesDrawn()
{
    return g_drawn;
}

} // namespace BeatCardView
