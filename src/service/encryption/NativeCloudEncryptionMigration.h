#pragma once

#include "crypto/documents/NativeSealedDocument.h"
#include "service/encryption/NativeEncryptionMigration.h"

#include <QStringList>

// The migration of an existing plaintext cloud library: every plaintext folder name is sealed, checked
// before it is sent and read back after; every plaintext script is sealed, checked before it is sent (so
// nothing unreadable leaves this computer), saved over its plaintext revision and read back (so nothing
// unreadable stays at the service), with one repair at the next revision; then the account is finalized.
// When it cannot be sure what the service holds for a script it stops and hands back the plaintext it
// started from, for the caller to keep. One request at a time; nothing is undone on failure, and a new
// run skips what the listing marks encrypted.
class NativeCloudEncryptionMigration final : public NativeEncryptionMigration {
public:
    // Seals a script's JSON bytes for a document id and revision.
    using Seal = std::function<std::expected<NativeSealedDocument, NativeAnyError>(
        const QByteArray& json, const QString& documentId, qint64 revision, const E2EEAccountKey& account,
        const QString& userId)>;

    // `seal` defaults to sealAsSaved.
    explicit NativeCloudEncryptionMigration(Seal seal = {});

    // The bytes read as a JSON object (invalidResponse for another value, the reader's error for no JSON)
    // sealed as every cloud save is.
    static std::expected<NativeSealedDocument, NativeAnyError> sealAsSaved(const QByteArray& json,
                                                                           const QString& documentId, qint64 revision,
                                                                           const E2EEAccountKey& account,
                                                                           const QString& userId);

    QCoro::Task<std::expected<Outcome, NativeAnyError>> run(std::shared_ptr<const E2EEAccountKey> account,
                                                            QString userId, std::shared_ptr<NativeMigrationAPI> api,
                                                            QString token, std::function<void(Readable)> onStart,
                                                            std::function<void(Progress)> onProgress,
                                                            std::function<bool()> isCancelled = {}) override;

    QString message(const Failure& failure, const std::optional<QUrl>& keptAt) const override;

    // The failure with its description: its text for a copy kept in the Downloads folder.
    static Failure failure(Failure::Kind kind, std::optional<QByteArray> original = {}, QString title = {});
    static QString text(const Failure& failure, const std::optional<QUrl>& keptAt);
    // The user's Downloads folder, when the system names one.
    static std::optional<QString> downloads();

private:
    struct Expected;
    struct Context;

    QCoro::Task<std::expected<void, NativeAnyError>> encrypt(const Context& context, QString id);
    QCoro::Task<std::expected<void, NativeAnyError>> readBack(const Context& context, QString id, Expected expected,
                                                              qint64 target);
    QCoro::Task<std::expected<void, NativeAnyError>> checkFolderNames(const Context& context,
                                                                      QHash<QString, QStringList> recorded);
    bool opensAsExpected(const Context& context, const NativeSealedDocument& sealed, const QString& id, qint64 revision,
                         const Expected& expected) const;

    Seal m_seal;
};
