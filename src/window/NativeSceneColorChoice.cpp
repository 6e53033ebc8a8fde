/*
 * Turns the stored text of a scene's colour into a QColor and back. colorFor looks the text up in
 * the fixed list, hands a hit to color, which picks the shade for the palette, and otherwise reads
 * the text as a hexadecimal number. hex goes the other way for a picked colour. Only the list is
 * kept between calls, so one text can give different shades under different palettes.
 */
#include "window/NativeSceneColorChoice.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QString NativeSceneColorChoice::noneID = u"None"_s;
const QString NativeSceneColorChoice::customID = u"Custom\u2026"_s;

namespace {

NativeSceneColorChoice system(const QString& id, QColor light, QColor dark)
{
    return {id, NativeSceneColorChoice::Kind::System, light, dark};
}

// A lightness of exactly 0.5 counts as light. A window of QColor(30, 30, 30) has about 0.12 and
// takes the dark shades.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

const QList<NativeSceneColorChoice>& NativeSceneColorChoice::choices()
{
    // Built on the first call and then kept, so a reference to the list or an entry stays valid
    // between calls.
    static const QList<NativeSceneColorChoice> list = [] {
        const QColor olive = QColor::fromRgbF(0.62f, 0.58f, 0.2f, 1.0f);
        return QList<NativeSceneColorChoice>{
            {noneID, Kind::None, {}, {}},
            system(u"Pink"_s, QColor(255, 45, 85), QColor(255, 55, 95)),
            system(u"Red"_s, QColor(255, 59, 48), QColor(255, 69, 58)),
            system(u"Orange"_s, QColor(255, 149, 0), QColor(255, 159, 10)),
            system(u"Yellow"_s, QColor(255, 204, 0), QColor(255, 214, 10)),
            {u"Olive"_s, Kind::Fixed, olive, olive},
            system(u"Green"_s, QColor(52, 199, 89), QColor(48, 209, 88)),
            system(u"Mint"_s, QColor(0, 199, 190), QColor(99, 230, 226)),
            system(u"Blue"_s, QColor(0, 122, 255), QColor(10, 132, 255)),
            system(u"Violet"_s, QColor(88, 86, 214), QColor(94, 92, 230)),
            system(u"Purple"_s, QColor(175, 82, 222), QColor(191, 90, 242)),
            system(u"Brown"_s, QColor(162, 132, 94), QColor(172, 142, 104)),
            system(u"Gray"_s, QColor(142, 142, 147), QColor(152, 152, 157)),
            {customID, Kind::Accent, {}, {}},
        };
    }();
    return list;
}

QPalette NativeSceneColorChoice::defaultPalette()
{
    // Serves as the default argument of color and colorFor, which is evaluated at each call, so a
    // changed application palette counts from the next call on.
    return QGuiApplication::palette();
}

std::optional<QColor> NativeSceneColorChoice::color(const QPalette& palette) const
{
    switch (kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Accent:
        return palette.color(QPalette::Highlight);
    case Kind::System:
    case Kind::Fixed:
        // A fixed colour holds the same value in both shades, so it needs no branch of its own.
        return isDark(palette) ? dark : light;
    }
    return std::nullopt;
}

std::optional<QColor> NativeSceneColorChoice::colorFor(const std::optional<QString>& text, const QPalette& palette)
{
    if (!text)
        return std::nullopt;
    // No id starts with "#", so an id and a custom colour cannot be mistaken for each other.
    for (const NativeSceneColorChoice& choice : choices()) {
        if (choice.id == *text)
            return choice.color(palette);
    }
    if (text->size() == 7 && text->startsWith(u'#')) {
        bool ok = false;
        // Six digits fill 24 bits, so the number cannot overflow: "#8040FF" gives 0x8040FF, which
        // the shifts below split into 128, 64 and 255.
        const uint value = QStringView(*text).mid(1).toUInt(&ok, 16);
        // toUInt takes a leading sign or white space; a colour has six hexadecimal digits and nothing else.
        const bool digitsOnly = std::all_of(text->cbegin() + 1, text->cend(), [](QChar c) {
            return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        });
        if (ok && digitsOnly)
            return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    }
    return std::nullopt;
}

QString NativeSceneColorChoice::hex(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Channels outside 0…1 (an extended-range colour) are kept to it, so every written text reads back.
    auto channel = [](float value) { return std::clamp(int(std::round(double(value) * 255)), 0, 255); };
    // A channel of 0.5 becomes 127.5, rounds to 128 and is written "80"; one of 1.2 becomes 306
    // and is held at 255, "FF".
    return QString::asprintf("#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()));
}
