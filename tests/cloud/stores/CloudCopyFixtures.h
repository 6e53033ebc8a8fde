#pragma once

#include "cloud/stores/NativeCloudCopy.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EERecoveryKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "model/QuirewellDocumentModel.h"
#include "service/encryption/NativeCloudCopyKeys.h"

#include <QDateTime>

// An account with its key, one recovery key and the recovery data a copy folder keeps for it, and copies
// sealed the way the sync engine seals a script.
struct CloudCopyAccount {
    QString userId;
    E2EEAccountKey key;
    QByteArray recoveryKey; // 16 bytes
    QString recoveryText;   // as the writer would type it

    static CloudCopyAccount make(const QString& userId)
    {
        const QByteArray recovery = E2EERandom::bytes(16);
        return {userId, *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)), recovery,
                *E2EERecoveryKey::format(recovery)};
    }

    QString wrap() const { return E2EEBytes::base64URL(*key.sealForRecovery(recoveryKey, userId)); }

    NativeCloudCopyKeys keys() const
    {
        return {userId, E2EEBytes::base64URL(key.check()), {QStringLiteral("method-1")}, {wrap()}};
    }

    // The copy of a script titled `title`; `meta` replaces the sealed meta JSON when given.
    NativeCloudCopy copy(const QString& documentId, const QString& title, qint64 revision = 3,
                         const QDateTime& savedAt = QDateTime::fromMSecsSinceEpoch(1766000000500, Qt::UTC),
                         std::optional<QByteArray> meta = std::nullopt,
                         std::optional<QString> scriptId = std::nullopt) const
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
        model.id = scriptId.value_or(documentId);
        const QByteArray content = *model.encoded({});
        const QByteArray metaJSON =
            meta.value_or(QStringLiteral(R"({"pages":1,"title":"%1","words":0})").arg(title).toUtf8());
        const NativeSealedDocument sealed =
            *NativeSealedDocument::seal(content, metaJSON, documentId, revision, key, userId);
        return {1, documentId, userId, savedAt, revision, sealed.wrappedDek, sealed.contentCt, sealed.metaCt};
    }
};
