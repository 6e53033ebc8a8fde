/*
 * Both ceremonies go through one gate, isAvailable(), which needs the compile-time flag and a
 * matching entry in the application's own list. With the flag false and the list empty, each
 * finishes with the `unavailable` error without suspending. errorDescription() turns such an error
 * into a sentence for the user.
 */
#include "platform/NativePlatformPasskeys.h"

QString NativePasskeyError::errorDescription() const
{
    switch (m_case) {
    case Case::unavailable:
        return QStringLiteral("Passkeys aren't available in this version of Quirewell on this computer.");
    case Case::prfUnsupported:
        return QStringLiteral("This passkey can't unlock scripts. Try another passkey or your recovery key.");
    case Case::canceled:
        return QStringLiteral("The passkey request was canceled.");
    // Leaves the switch for the general sentence below, which also covers a value outside the
    // enumerators.
    case Case::failed:
        break;
    }
    return QStringLiteral("The passkey couldn't be used. Try again, or use another way to unlock.");
}

QStringList NativePlatformPasskeys::associatedDomains()
{
    return {};
}

bool NativePlatformPasskeys::listsWebCredentials(const QStringList& domains, const QString& relyingParty)
{
    const QString wanted = QStringLiteral("webcredentials:") + relyingParty;
    for (const QString& domain : domains) {
        if (domain == wanted)
            return true;
    }
    return false;
}

bool NativePlatformPasskeys::isAvailable(const QString& relyingParty) const
{
    // The flag is tested first, so while it is false the list is not even built.
    return platformSupportsPasskeys && listsWebCredentials(associatedDomains(), relyingParty);
}

QCoro::Task<NativePasskeyAuthorizing::Result<NativePasskeyResult>>
NativePlatformPasskeys::registerPasskey(QString relyingParty, QString, QString, QByteArray)
{
    if (!isAvailable(relyingParty))
        co_return std::unexpected(NativePasskeyError::Case::unavailable);
    // Reached only when the gate passes; there is no ceremony behind it, so the result is still an
    // error.
    co_return std::unexpected(NativePasskeyError::Case::failed);
}

QCoro::Task<NativePasskeyAuthorizing::Result<NativePasskeyResult>>
NativePlatformPasskeys::authenticate(QString relyingParty, QHash<QByteArray, QByteArray>)
{
    if (!isAvailable(relyingParty))
        co_return std::unexpected(NativePasskeyError::Case::unavailable);
    co_return std::unexpected(NativePasskeyError::Case::failed);
}
