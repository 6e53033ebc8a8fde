#include "board/BeatCardFace.h"

#include "board/BeatBoardPalette.h"
#include "board/NativeBeatBoardMetrics.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr double padX = 10, padY = 8, spacing = 4;
constexpr int noteLines = 3;
qint64 g_layouts = 0;

struct Cached {
    std::shared_ptr<const BeatCardFace::Layout> layout;
    QPicture picture;
};

QCache<NativeBeatCard, Cached>& cache()
{
    static QCache<NativeBeatCard, Cached> faces(4096);
    return faces;
}

QStringList wrapped(const QString& text, const QFont& font, double width)
{
    QStringList lines;
    // Explicit line breaks end lines; each paragraph wraps at word boundaries.
    const QStringList paragraphs = text.split(QChar(u'\n'));
    const QFontMetricsF metrics(font);
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
            if (lines.size() > noteLines)
                break;
        }
        layout.endLayout();
        if (paragraph.isEmpty() && lines.size() <= noteLines && layout.lineCount() == 0)
            lines.append(QString());
        if (lines.size() > noteLines)
            break;
    }
    if (lines.size() > noteLines) {
        // The third line shows that more follows.
        lines = lines.mid(0, noteLines);
        lines.back() = metrics.elidedText(lines.back() + u"\u2026"_s, Qt::ElideRight, width);
    }
    for (QString& line : lines) {
        while (line.endsWith(QChar(u' ')) || line.endsWith(QChar(u'\n')))
            line.chop(1);
    }
    return lines;
}

} // namespace

QFont BeatCardFace::titleFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont BeatCardFace::noteFont()
{
    QFont font;
    font.setPixelSize(10);
    return font;
}

qint64 BeatCardFace::layoutsMade()
{
    return g_layouts;
}

static Cached* cachedFace(const NativeBeatCard& card)
{
    if (Cached* found = cache().object(card))
        return found;
    ++g_layouts;
    auto layout = std::make_shared<BeatCardFace::Layout>();
    const double width = NativeBeatBoardMetrics::cardWidth - 2 * padX;
    const QFont title = BeatCardFace::titleFont();
    const QFont note = BeatCardFace::noteFont();
    layout->title = card.title.isEmpty()
        ? u"Beat Title"_s
        : QFontMetricsF(title).elidedText(QString(card.title).replace(u'\n', u' '), Qt::ElideRight, width);
    layout->note = wrapped(card.note.isEmpty() ? u"Body"_s : card.note, note, width);
    layout->textColor = BeatBoardPalette::text(card.color.value());
    layout->noteColor = layout->textColor;
    layout->noteColor.setAlphaF(layout->textColor.alphaF() * 0.84f);

    auto* entry = new Cached;
    entry->layout = layout;
    QPainter painter(&entry->picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF titleMetrics(title), noteMetrics(note);
    double y = padY;
    painter.setFont(title);
    painter.setPen(layout->textColor);
    painter.drawText(QPointF(padX, y + titleMetrics.ascent()), layout->title);
    y += titleMetrics.height() + spacing;
    painter.setFont(note);
    painter.setPen(layout->noteColor);
    for (const QString& line : layout->note) {
        if (y + noteMetrics.height() > NativeBeatBoardMetrics::cardHeight - padY + 1)
            break;
        painter.drawText(QPointF(padX, y + noteMetrics.ascent()), line);
        y += noteMetrics.lineSpacing();
    }
    painter.end();
    cache().insert(card, entry);
    return entry;
}

std::shared_ptr<const BeatCardFace::Layout> BeatCardFace::layout(const NativeBeatCard& card)
{
    return cachedFace(card)->layout;
}

void BeatCardFace::paint(QPainter& painter, const NativeBeatCard& card)
{
    cachedFace(card)->picture.play(&painter);
}
