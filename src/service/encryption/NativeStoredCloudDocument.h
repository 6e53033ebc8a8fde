#pragma once

#include "errors/NativeAnyError.h"

#include <QByteArray>
#include <QString>

#include <expected>

class E2EEAccountKey;

// A cloud script as the service stores it: in the clear (its JSON object as bytes) or sealed (the three
// base64url texts of a sealed document), with its current revision.
struct NativeStoredCloudDocument {
    enum class Kind {
        plaintext,
        sealed
    };

    Kind kind = Kind::plaintext;
    qint64 revision = 0;
    QByteArray plaintextJSON; // plaintext only
    QString wrappedDek;       // sealed only, and the two below
    QString contentCt;
    QString metaCt; // empty when the service sent none

    static NativeStoredCloudDocument plaintext(QByteArray json, qint64 revision)
    {
        return {Kind::plaintext, revision, std::move(json), {}, {}, {}};
    }
    static NativeStoredCloudDocument sealed(qint64 revision, QString wrappedDek, QString contentCt, QString metaCt)
    {
        return {Kind::sealed, revision, {}, std::move(wrappedDek), std::move(contentCt), std::move(metaCt)};
    }
    bool isSealed() const { return kind == Kind::sealed; }

    friend bool operator==(const NativeStoredCloudDocument&, const NativeStoredCloudDocument&) = default;

    // The script's JSON bytes: the plaintext unchanged, or the sealed content opened at the stored revision
    // (the meta is not needed). Undecodable texts are invalidResponse; envelope failures are E2EEErrors.
    std::expected<QByteArray, NativeAnyError> json(const E2EEAccountKey& account, const QString& userId,
                                                   const QString& documentId) const;
};
