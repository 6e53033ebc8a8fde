/*
 * Seals and opens the account key under a passkey's PRF output: both directions check the output's
 * length, then hand over to E2EEAccountKeyWrap with the same label and object id.
 */
#include "crypto/E2EEPasskeyWrap.h"

#include "crypto/E2EEAccountKeyWrap.h"
#include "crypto/E2EELabels.h"

using namespace Qt::StringLiterals;

namespace E2EEPasskeyWrap {

namespace {

// Shared by seal and open, so that both name the same object.
const QString objectId = u"passkey"_s;

E2EEError wrongLength()
{
    return E2EEError{E2EEError::Reason::key, u"A passkey's PRF output is 32 bytes."_s};
}

} // namespace

std::expected<QByteArray, E2EEError> seal(const E2EEAccountKey& accountKey, QByteArrayView prfOutput,
                                          const QString& userId)
{
    if (prfOutput.size() != PrfOutputLength)
        return std::unexpected(wrongLength());
    return E2EEAccountKeyWrap::seal(accountKey, prfOutput, userId, E2EELabels::passkeyWrap, objectId);
}

std::expected<E2EEAccountKey, E2EEError> open(QByteArrayView wrap, QByteArrayView prfOutput, const QString& userId,
                                              QByteArrayView accountCheck)
{
    // A wrong length is refused before the wrap is looked at, so it is reported as such whatever
    // the wrap holds.
    if (prfOutput.size() != PrfOutputLength)
        return std::unexpected(wrongLength());
    return E2EEAccountKeyWrap::open(wrap, prfOutput, userId, E2EELabels::passkeyWrap, objectId, accountCheck);
}

} // namespace E2EEPasskeyWrap
