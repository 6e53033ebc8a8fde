/*
 * Builds a small row of a lock symbol and a text, and decides from a script's stored fields and
 * the account state whether a row should carry it.
 */
#include "crypto_screens/NotEncryptedYetLabel.h"

#include "crypto_screens/EncryptionScreenControls.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

NotEncryptedYetLabel::NotEncryptedYetLabel(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QColor color = palette().color(QPalette::WindowText);
    // pointSize() is -1 for a font sized in pixels, so the symbol then falls back to 11.
    row->addWidget(new EncryptionSymbol(QStringLiteral("lock.open"), font().pointSize() > 0 ? font().pointSize() : 11,
                                        color, this));
    m_text = new QLabel(QCoreApplication::translate("NotEncryptedYetLabel", "Not encrypted yet"), this);
    row->addWidget(m_text);
    setToolTip(QCoreApplication::translate(
        "NotEncryptedYetLabel",
        "Saved before encryption. It’s encrypted the next time you save it, or from the card above."));
    setAccessibleName(m_text->text());
}

bool NotEncryptedYetLabel::marks(const NativeEncryptionController& controller, bool hasEncVersion, bool hasWrappedDek,
                                 bool hasMetaCt)
{
    const auto& account = controller.account();
    // One encryption field is enough to rule the label out, and so is a controller without an
    // account.
    return !hasEncVersion && !hasWrappedDek && !hasMetaCt && account
        && account->state == NativeEncryptionAccount::State::migrating;
}
