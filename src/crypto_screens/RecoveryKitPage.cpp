/*
 * Paints the recovery kit as a single page from the top down. In paint(), `y` is the running top
 * edge: each block measures its font on the painter's device, draws itself, then moves `y` on by
 * its height and a gap. The footer alone is placed from the bottom. The helpers above paint()
 * supply the fonts, the wrapped text and the wording that depends on the platform, while the key,
 * address and date come from the page's own members.
 */
#include "crypto_screens/RecoveryKitPage.h"

#include "icons/SystemSymbol.h"
#include "library/QuirewellBrandAssets.h"
#include "recovery/ScreenplayCalendar.h"
#include "platform/NativeKeychainBackend.h"
#include "platform/NativePlatformPasskeys.h"
#include "service/NativeCloudAPIClient.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// In the painter's logical units, like every position in paint(); `inset` is the margin on all
// four sides.
constexpr double inset = 56;
constexpr double gap = 22;

const QColor black(0, 0, 0);
// The secondary shade of black, opaque so printers need no transparency.
const QColor secondaryBlack(0x6e, 0x6e, 0x73);

QString tr(const char* text)
{
    return QCoreApplication::translate("RecoveryKitPage", text);
}

// Starts from the application's font, so the page keeps its family and changes only size and
// weight.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Draws `text` wrapped to `width` from `top`; returns the height used.
double drawWrapped(QPainter& painter, const QString& text, const QFont& font, double left, double top, double width)
{
    // Given the painter's device, the layout breaks lines by that device's metrics; screen metrics
    // could wrap differently from what is drawn on paper.
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // createLine() returns an invalid line once the text is used up. The width must be set before
    // height() is read, as it decides what the line holds. Three lines of 15 sit at 0, 15 and 30,
    // and 45 is returned.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(left, top));
    return y;
}

double lineHeight(QPainter& painter, const QFont& font)
{
    return QFontMetricsF(font, painter.device()).height();
}

// The product's public web domain: the production service's host without its "api." label.
QString webAddress()
{
    QString host = NativeCloudAPIClient::productionBaseURL().host();
    // 4 is the length of "api."; a host without that label is returned unchanged.
    if (host.startsWith(QLatin1String("api.")))
        host.remove(0, 4);
    return host;
}

// A null `body` marks text chosen at paint time: paint() then calls whatItsFor() in its place. A
// second entry with a null body would repeat that same text.
struct Paragraph {
    const char* title;
    const char* body;
};

const Paragraph paragraphs[] = {
    {"What it's for", nullptr},
    {"Keep it safe",
     "Print this page and keep it somewhere safe, or save the key in your password manager. Anyone with this key "
     "and your Quirewell sign-in could read your scripts."},
    {"If you make a new one", "Making a new recovery key in Settings replaces this one, and this key stops working."},
    {"Your files", "Scripts saved on your own devices are never affected by encryption or by losing this key."},
};

// The first paragraph names the passkey and the synchronised keyring only where this computer has them:
// a kit that sends the writer to a facility the platform lacks would mislead them on the day they need it.
QString whatItsFor(bool keyringSynchronizes)
{
    if (NativePlatformPasskeys::platformSupportsPasskeys || keyringSynchronizes)
        return tr("Your scripts in Quirewell Cloud are encrypted so only you can read them. Not even Quirewell "
                  "can. This key unlocks them on a new device if you can't approve it from one you already use, "
                  "or use your passkey or iCloud Keychain.");
    return tr("Your scripts in Quirewell Cloud are encrypted so only you can read them. Not even Quirewell can. "
              "This key unlocks them on a new device if you can't approve it from one you already use.");
}

} // namespace

QString RecoveryKitPage::madeLine() const
{
    // Uses the stored `made`, not the time of painting, so printing the page again keeps its date.
    return tr("Made on %1").arg(ScreenplayCalendar::current().format(made, QStringLiteral("yMMMMd")));
}

void RecoveryKitPage::paint(QPainter& painter) const
{
    // Paired with restore() at the end, so the caller gets its pen, brush, font and hints back; an
    // early return in between would break the pair.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    const double column = width - 2 * inset;
    double y = inset;

    // Title row: the brand mark in a 30-point square, then the title, centred on one another.
    const QFont titleFont = systemFont(26, QFont::DemiBold);
    // The row is as high as the taller of mark and title. With a title line of 36 the mark starts
    // 3 lower; with one of 24 the row stays 30 and the mark starts at its top.
    const double titleHeight = std::max(30.0, lineHeight(painter, titleFont));
    const QRectF markRect(inset, y + (titleHeight - 30) / 2, 30, 30);
    // Four pixels for each unit of the 30-unit square, so the mark keeps its detail when printed.
    const QSize markPixels(120, 120);
    const QPixmap mark = QuirewellBrandAssets::launchMarkImage()
        ? QuirewellBrandAssets::launchMarkImage()->pixmap(markPixels, black)
        : SystemSymbol::pixmap(QStringLiteral("doc.text"), markPixels, black);
    painter.drawPixmap(markRect, mark, QRectF(mark.rect()));
    painter.setPen(black);
    painter.setFont(titleFont);
    // 40 is the 30-unit mark and a space of 10; the width shrinks by the same amount, so the right
    // edge stays on the column.
    painter.drawText(QRectF(inset + 40, y, column - 40, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Quirewell Recovery Kit"));
    y += titleHeight + gap;

    // Account lines.
    const QFont accountFont = systemFont(13);
    painter.setFont(accountFont);
    painter.setPen(secondaryBlack);
    const double accountLine = lineHeight(painter, accountFont);
    painter.drawText(QRectF(inset, y, column, accountLine), Qt::AlignLeft | Qt::AlignVCenter, tr("For %1").arg(email));
    y += accountLine + 4;
    painter.drawText(QRectF(inset, y, column, accountLine), Qt::AlignLeft | Qt::AlignVCenter, madeLine());
    y += accountLine + gap;

    // Key block: the caption, then the key on one line in a framed box, never cut: a key too wide for
    // the box at 20 points is drawn smaller instead.
    const QFont captionFont = systemFont(13, QFont::DemiBold);
    painter.setFont(captionFont);
    painter.setPen(secondaryBlack);
    const double captionLine = lineHeight(painter, captionFont);
    painter.drawText(QRectF(inset, y, column, captionLine), Qt::AlignLeft | Qt::AlignVCenter, tr("Your recovery key"));
    y += captionLine + 8;
    QFont keyFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    keyFont.setPointSizeF(20);
    keyFont.setWeight(QFont::DemiBold);
    // Leaves 12 free on each side. With a column of 500 the room is 476, and a key 595 wide is
    // drawn at 20 * 476 / 595 = 16 points.
    const double keyRoom = column - 24;
    const double keyWidth = QFontMetricsF(keyFont, painter.device()).horizontalAdvance(recoveryKey);
    if (keyWidth > keyRoom)
        keyFont.setPointSizeF(20 * keyRoom / keyWidth);
    // Measured after the size is final, so the box shrinks with the key; the added 32 is 16 above
    // and 16 below.
    const double keyLine = lineHeight(painter, keyFont);
    const QRectF box(inset, y, column, keyLine + 32);
    QColor border = black;
    border.setAlphaF(0.35f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, which keeps the whole stroke inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.setPen(black);
    painter.setFont(keyFont);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, recoveryKey);
    y += box.height() + gap;

    // Explanation.
    const QFont paragraphTitle = systemFont(13, QFont::DemiBold);
    const QFont paragraphBody = systemFont(12);
    bool first = true;
    for (const Paragraph& paragraph : paragraphs) {
        // The space goes between paragraphs only; the gap after the key box already separates the
        // first one.
        if (!first)
            y += 12;
        first = false;
        // Set on each pass; the body drawn by drawWrapped() takes this pen too, as the layout
        // carries a font but no colour.
        painter.setPen(black);
        painter.setFont(paragraphTitle);
        const double titleLine = lineHeight(painter, paragraphTitle);
        painter.drawText(QRectF(inset, y, column, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(paragraph.title));
        y += titleLine + 3;
        y += drawWrapped(painter, paragraph.body ? tr(paragraph.body) : whatItsFor(keyringSynchronizes), paragraphBody,
                         inset, y, column);
    }

    // Footer at the foot of the inset area.
    const QFont footerFont = systemFont(11);
    painter.setFont(footerFont);
    painter.setPen(secondaryBlack);
    const double footerLine = lineHeight(painter, footerFont);
    painter.drawText(QRectF(inset, height - inset - footerLine, column, footerLine), Qt::AlignLeft | Qt::AlignVCenter,
                     webAddress());
    painter.restore();
}
