/*
 * Builds the shared block behind a key pair and turns it into text; the debug operator goes
 * through description(), so a logged pair shows no more than that text does.
 */
#include "shared_keys/NativeIdentityKeyPair.h"

#include "crypto/E2EEBytes.h"

#include <QDebug>

NativeIdentityKeyPair::NativeIdentityKeyPair(QString userId, QByteArray publicKey, QByteArray keyId,
                                             E2EEX25519::PrivateKey privateKey, qint64 version)
    : m_data(std::make_shared<const Data>(
        Data{std::move(userId), std::move(publicKey), std::move(keyId), std::move(privateKey), version}))
{}

QString NativeIdentityKeyPair::description() const
{
    return QStringLiteral("NativeIdentityKeyPair(keyId: ") + E2EEBytes::base64URL(keyId())
        + QStringLiteral(", version: ") + QString::number(version()) + QLatin1Char(')');
}

QDebug operator<<(QDebug debug, const NativeIdentityKeyPair& pair)
{
    // Puts the stream's quoting and spacing settings back when the operator returns.
    const QDebugStateSaver saver(debug);
    debug.noquote().nospace() << pair.description();
    return debug;
}
