/*
 * Shows or hides a caption depending on whether the code handed in validates, so the label starts
 * hidden and each call decides its visibility afresh.
 */
#include "crypto_screens/SupportCodeLine.h"

#include "crypto_screens/EncryptionScreenStyle.h"
#include "reporting/support/NativeSupportCode.h"

SupportCodeLine::SupportCodeLine(QWidget* parent)
    : QLabel(parent)
{
    setFont(EncryptionScreenStyle::font(EncryptionScreenStyle::TextStyle::caption));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    EncryptionScreenStyle::setTextColor(*this, EncryptionScreenStyle::secondary(*this));
    hide();
}

void SupportCodeLine::setCode(const std::optional<QString>& code, Qt::Alignment alignment)
{
    // Replaced before the branch, so a rejected code also drops the one shown earlier and code()
    // answers empty.
    m_code = NativeSupportCode::validated(code);
    setAlignment(alignment | Qt::AlignVCenter);
    if (!m_code) {
        clear();
        hide();
        return;
    }
    // A valid code is Crockford base-32 and a hyphen: nothing in it needs escaping.
    setText(tr("Support code ") + QStringLiteral("<span style=\"font-family: monospace\">%1</span>").arg(*m_code));
    // The spaces make a screen reader spell the code: "AB-1" becomes "A B - 1", hyphen included.
    QStringList characters;
    for (const QChar character : *m_code)
        characters << QString(character);
    setAccessibleName(tr("Support code ") + characters.join(u' '));
    show();
}
