#include "crypto_screens/PairingCodeText.h"

#include "crypto_screens/EncryptionScreenStyle.h"

#include <QCoreApplication>

PairingCodeText::PairingCodeText(const QString& code, QWidget* parent)
    : QLabel(parent)
{
    setFont(EncryptionScreenStyle::monospaced(28, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCode(code);
}

void PairingCodeText::setCode(const QString& code)
{
    setText(grouped(code));
    QStringList digits;
    for (const QChar character : code)
        digits << QString(character);
    setAccessibleName(QCoreApplication::translate("PairingCodeText", "Pairing code ") + digits.join(u' '));
}

QString PairingCodeText::grouped(const QString& code)
{
    if (code.size() != 6)
        return code;
    for (const QChar character : code)
        if (character < u'0' || character > u'9')
            return code;
    return code.left(3) + u' ' + code.mid(3);
}
