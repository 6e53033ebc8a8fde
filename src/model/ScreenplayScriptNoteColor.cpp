// The colours of script notes: one canonical form, the named choices and the FDX form.
#include "model/ScreenplayScriptNote.h"

namespace {

// True for an empty text; callers check the length first.
bool allHex(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

// Twelve digits hold four per channel, of which the upper two are kept: "#EBEB62627B7B" becomes
// "#eb627b". A "#" is dropped wherever it stands.
QString ScreenplayScriptNote::normalizedColor(const QString& color)
{
    QString digits = color.trimmed();
    digits.remove(u'#');
    // Only hexadecimal digits make a colour; anything else, in either form, gives the default.
    if (digits.size() == 12 && allHex(digits))
        return u'#' + (digits.mid(0, 2) + digits.mid(4, 2) + digits.mid(8, 2)).toLower();
    if (digits.size() == 6 && allHex(digits))
        return u'#' + digits.toLower();
    return QString::fromUtf16(defaultColor);
}

// Matching is by exact text, so the listed colours must be in canonical form. An unreadable colour
// normalises to the default and is thus named "Red", not "Custom".
QString ScreenplayScriptNote::colorName(const QString& color)
{
    const QString hex = normalizedColor(color);
    for (const ScreenplayScriptNoteColorChoice& choice : colorChoices()) {
        if (choice.hex == hex)
            return choice.name;
    }
    return QStringLiteral("Custom");
}

// Built once and shared. The default colour is listed as "Red", and `colorName()` finds it only
// while the two agree.
const QList<ScreenplayScriptNoteColorChoice>& ScreenplayScriptNote::colorChoices()
{
    static const QList<ScreenplayScriptNoteColorChoice> choices{
        {QStringLiteral("Pink"), QStringLiteral("#f08ab0")},   {QStringLiteral("Red"), QStringLiteral("#eb627b")},
        {QStringLiteral("Orange"), QStringLiteral("#f4ad49")}, {QStringLiteral("Yellow"), QStringLiteral("#f2dc5d")},
        {QStringLiteral("Olive"), QStringLiteral("#a8a94a")},  {QStringLiteral("Green"), QStringLiteral("#5fcf80")},
        {QStringLiteral("Mint"), QStringLiteral("#65d8c0")},   {QStringLiteral("Blue"), QStringLiteral("#55b8e8")},
        {QStringLiteral("Violet"), QStringLiteral("#7d88f4")}, {QStringLiteral("Purple"), QStringLiteral("#b47be8")},
        {QStringLiteral("Brown"), QStringLiteral("#a87855")},  {QStringLiteral("Gray"), QStringLiteral("#9b9b9b")},
    };
    return choices;
}

// Normalises first, because `setColor()` stores its text as given. Each pair is then doubled,
// "eb627b" giving "#EBEB62627B7B", which `normalizedColor()` turns back into the same colour.
QString ScreenplayScriptNote::finalDraftColor() const
{
    const QString digits = normalizedColor(m_color).mid(1).toUpper();
    QString result(1, u'#');
    for (int i = 0; i < 6; i += 2)
        result += digits.mid(i, 2) + digits.mid(i, 2);
    return result;
}
