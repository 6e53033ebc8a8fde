#pragma once

#include "crypto/E2EEContext.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>

class E2EEAccountKey;
class E2EEKey;

// A private cloud script as the service stores it: the script's JSON and its small meta JSON, each sealed
// under a document key of its own, and that key wrapped under the account key. Three envelopes as base64url
// texts without padding. The wrap is bound to the document but not to a revision, so one wrapped key serves
// every revision; content and meta are bound to the revision they were sealed for, so an envelope taken
// from one revision never opens as another.
struct NativeSealedDocument {
    static constexpr qint64 currentVersion = 1;
    // The document key's id followed by its key.
    static constexpr qsizetype wrappedKeyLength = 48;

    qint64 encVersion = currentVersion;
    QString wrappedDek;
    QString contentCt;
    QString metaCt;

    friend bool operator==(const NativeSealedDocument&, const NativeSealedDocument&) = default;

    // What a sealed document opens to: the content and meta JSON exactly as they were sealed.
    struct Opened {
        QByteArray content;
        QByteArray meta;
    };

    // Seals content and meta JSON, already serialised, under a document key drawn fresh for this call.
    // Content is compressed, meta is not; both are padded by their kind. Context failures (an empty id or
    // one holding ":", a negative revision) pass through.
    static std::expected<NativeSealedDocument, E2EEError> seal(QByteArrayView content, QByteArrayView meta,
                                                               const QString& documentId, qint64 revision,
                                                               const E2EEAccountKey& account, const QString& userId);

    // The opening rule every reader and check follows: all three texts decode, the wrap opens to exactly 48
    // bytes, content and meta open at `revision`.
    std::expected<Opened, E2EEError> open(qint64 revision, const E2EEAccountKey& account, const QString& userId,
                                          const QString& documentId) const;

    // The key that wraps document keys: derived from the account key, carrying its id.
    static E2EEKey wrappingKey(const E2EEAccountKey& account);
    // Opens a wrapped document key (envelope bytes); reason malformed unless it holds exactly 48 bytes.
    static std::expected<E2EEKey, E2EEError> documentKey(QByteArrayView wrappedDek, const E2EEAccountKey& account,
                                                         const QString& userId, const QString& documentId);
    // The context of the document's envelopes: the wrap has no revision, content and meta have one.
    static E2EEContext context(E2EEEnvelopeKind kind, const QString& userId, const QString& documentId,
                               std::optional<qint64> revision = std::nullopt);
};
