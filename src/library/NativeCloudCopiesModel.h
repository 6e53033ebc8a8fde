#pragma once

#include "cloud/stores/NativeCloudCopy.h"
#include "crypto/E2EEAccountKey.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class RecoveryDocumentOpening;
struct QuirewellDocumentModel;

// The local encrypted copies of cloud scripts as the library window lists them, and how one opens: with
// the account key unlocked here, else the one in the keyring, else the recovery key the writer types
// (the sheet). A copy opens as a new untitled, changed document "<title> (copy from this computer)"; a
// copy of the unlocked account first tries the cloud script itself, through the cloud-script opener when
// one is set. Main thread only.
class NativeCloudCopiesModel : public QObject {
    Q_OBJECT

public:
    struct Entry {
        NativeCloudCopy copy;
        // The account folder the copy was found in; its recovery data lies there too.
        QString directory;
        // Decrypted at the rescan; none for another account's copy, when nothing is unlocked, or when the
        // title cannot be read.
        std::optional<QString> title;

        // The same script kept for two accounts gives two entries.
        QString id() const { return copy.userId + u'/' + copy.documentId; }

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The account key unlocked on this computer with its user id, or none.
    using KeyProvider = std::function<std::optional<CloudLibraryDecryptionKey>()>;
    // The account key of a user kept in the keyring, or none (a refused read counts as none).
    using KeychainKeyProvider = std::function<std::optional<E2EEAccountKey>(const QString& userId)>;
    // Opens the private cloud script itself or brings its window forward; false when it could not.
    using CloudScriptOpener = std::function<QCoro::Task<bool>(QString documentId)>;
    // The application's standard error alert.
    using ErrorPresenter = std::function<void(const QString& description)>;

    // At most this many copies are listed.
    static constexpr int shownCopies = 6;

    // An empty `key` or `keychainKey` provider gives none.
    NativeCloudCopiesModel(QString root, KeyProvider key, KeychainKeyProvider keychainKey,
                           std::shared_ptr<RecoveryDocumentOpening> documents, QObject* parent = nullptr);
    ~NativeCloudCopiesModel() override;

    // Without one, a copy of the unlocked account opens as a copy at once.
    void setCloudScriptOpener(CloudScriptOpener opener) { m_cloudScriptOpener = std::move(opener); }
    // Without one, errors show in a warning box.
    void setErrorPresenter(ErrorPresenter presenter) { m_presentError = std::move(presenter); }

    const QString& root() const { return m_root; }
    // Newest first; empty until the first rescan ends.
    const QList<Entry>& entries() const { return m_entries; }
    // While set, the recovery-key sheet is up for that entry.
    const std::optional<Entry>& askingForRecoveryKey() const { return m_askingForRecoveryKey; }
    const std::optional<QString>& recoveryError() const { return m_recoveryError; }

    // Rescans every account's copies off the main thread and replaces the entries when done; returns at once.
    void reload();
    // A row's button.
    void open(const Entry& entry);
    // The sheet's "Open": the text exactly as typed.
    void open(const Entry& entry, const QString& recoveryKey);
    // The sheet's "Cancel", Escape or any dismissal.
    void dismissRecoveryKey();

    // The scan itself: every copy of every account folder under `root`, newest first, with titles for the
    // copies of `key`'s account. Blocks on the disk.
    static QList<Entry> scan(const QString& root, const std::optional<CloudLibraryDecryptionKey>& key);

Q_SIGNALS:
    // After every rescan, even when the list stayed the same.
    void entriesChanged();
    void askingForRecoveryKeyChanged();
    void recoveryErrorChanged();

private:
    void openAsUnsaved(const Entry& entry, const E2EEAccountKey& account);
    void setAsking(std::optional<Entry> entry);
    void setRecoveryError(std::optional<QString> error);

    const QString m_root;
    KeyProvider m_key;
    KeychainKeyProvider m_keychainKey;
    std::shared_ptr<RecoveryDocumentOpening> m_documents;
    CloudScriptOpener m_cloudScriptOpener;
    ErrorPresenter m_presentError;
    QList<Entry> m_entries;
    std::optional<Entry> m_askingForRecoveryKey;
    std::optional<QString> m_recoveryError;
};
