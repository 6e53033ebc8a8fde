/*
 * Seals a folder name into an envelope text and an index text, and reads the name back from the
 * envelope alone. Both directions take their key from key() and their context from
 * folderContext(), so a name opens only for the user and folder it was sealed for. seal() passes
 * errors on, while open() turns every failure into an empty optional.
 */
#include "crypto/documents/NativeSealedFolderName.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEFolderIndex.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"

#include <QStringDecoder>

namespace {

// The folder id takes the slot that document envelopes use for the document id; the kind keeps the
// two apart.
E2EEContext folderContext(const QString& userId, const QString& folderId)
{
    return E2EEContext{E2EEEnvelopeKind::folderName, userId, folderId, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

E2EEKey NativeSealedFolderName::key(const E2EEAccountKey& account)
{
    return account.derivedKey(E2EELabels::folderName);
}

std::expected<NativeSealedFolderName, E2EEError> NativeSealedFolderName::seal(const QString& name,
                                                                              const QString& folderId,
                                                                              const E2EEAccountKey& account,
                                                                              const QString& userId)
{
    auto sealed = E2EEEnvelope::seal(name.toUtf8(), key(account), folderContext(userId, folderId), false);
    if (!sealed)
        return std::unexpected(sealed.error());
    return NativeSealedFolderName{E2EEBytes::base64URL(*sealed),
                                  E2EEBytes::base64URL(E2EEFolderIndex::index(name, account))};
}

std::optional<QString> NativeSealedFolderName::open(QStringView nameCt, const QString& folderId,
                                                    const E2EEAccountKey& account, const QString& userId)
{
    const std::optional<QByteArray> bytes = E2EEBytes::data(nameCt);
    if (!bytes)
        return std::nullopt;
    const auto opened = E2EEEnvelope::open(*bytes, key(account), folderContext(userId, folderId));
    if (!opened)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of input to be continued.
    // ConvertInitialBom keeps a leading U+FEFF as part of the name, where the decoder would
    // otherwise drop it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() converts only when its result is assigned to a QString, so hasError() means
    // something only after this line; holding the result in auto would defeat the check.
    QString name = decoder.decode(*opened);
    if (decoder.hasError())
        return std::nullopt;
    return name;
}
