/*
 * Turns a raw pairing code into two forms, a grouped one to read and a spelled one to hear;
 * setCode() derives both from the same string, so they cannot drift apart.
 */
#include "crypto_screens/PairingCodeText.h"

#include "crypto_screens/EncryptionScreenStyle.h"

#include <QCoreApplication>

PairingCodeText::PairingCodeText(const QString& code, QWidget* parent)
    : QLabel(parent)
{
    setFont(EncryptionScreenStyle::monospaced(40, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCode(code);
}

void PairingCodeText::setCode(const QString& code)
{
    setText(grouped(code));
    setAccessibleName(accessibleNameOf(code));
}

QString PairingCodeText::accessibleNameOf(const QString& code)
{
    // The characters one by one, not the grouped form, so that a screen reader spells them.
    QStringList characters;
    for (const QChar character : code)
        characters << QString(character);
    // "AB12" becomes "Code A B 1 2"; an empty code leaves just the prefix.
    return QCoreApplication::translate("PairingCodeText", "Code ") + characters.join(u' ');
}

QString PairingCodeText::grouped(const QString& code)
{
    if (code.size() != 6)
        return code;
    // left(3) and mid(3) split "123456" into "123" and "456".
    return code.left(3) + u' ' + code.mid(3);
}
