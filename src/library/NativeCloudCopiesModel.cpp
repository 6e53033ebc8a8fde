/*
 * Lists the cloud copies kept on this computer and opens them as unsaved documents. reload scans
 * the account stores on a pool thread and publishes the entries on the main thread. open looks for
 * a key in order: the one in use, the one kept for that user, then a recovery key asked from the
 * writer, which comes back through the second open.
 */
#include "library/NativeCloudCopiesModel.h"

#include "cloud/stores/NativeCloudCopyOpening.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "recovery/RecoveryDocument.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

using namespace Qt::StringLiterals;

// Empty providers are replaced by ones that return nothing, so m_key and m_keychainKey can be
// called without a check. The documents may be null.
NativeCloudCopiesModel::NativeCloudCopiesModel(QString root, KeyProvider key, KeychainKeyProvider keychainKey,
                                               std::shared_ptr<RecoveryDocumentOpening> documents, QObject* parent)
    : QObject(parent)
    , m_root(std::move(root))
    , m_key(key ? std::move(key) : KeyProvider([] { return std::optional<CloudLibraryDecryptionKey>(); }))
    , m_keychainKey(keychainKey ? std::move(keychainKey)
                                : KeychainKeyProvider([](const QString&) { return std::optional<E2EEAccountKey>(); }))
    , m_documents(std::move(documents))
{}

NativeCloudCopiesModel::~NativeCloudCopiesModel() = default;

// Static and given all it needs, so it can run off the main thread without touching the model.
QList<NativeCloudCopiesModel::Entry> NativeCloudCopiesModel::scan(const QString& root,
                                                                  const std::optional<CloudLibraryDecryptionKey>& key)
{
    QList<Entry> entries;
    for (const auto& store : NativeCloudCopyStore::accounts(root)) {
        for (NativeCloudCopy& copy : store->copies()) {
            std::optional<QString> title;
            // The key fits one user's copies. Those of other accounts are still listed, but
            // without a title.
            if (key && key->account && key->userId == copy.userId)
                title = NativeCloudCopyOpening::title(copy, *key->account);
            entries.append({std::move(copy), store->directory(), std::move(title)});
        }
    }
    // Newest first; copies saved at the same moment keep the order in which they were read.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.copy.savedAt > b.copy.savedAt; });
    return entries;
}

void NativeCloudCopiesModel::reload()
{
    // The provider is called here, on the caller's thread, and the worker receives just its
    // result.
    const std::optional<CloudLibraryDecryptionKey> key = m_key();
    QPointer<NativeCloudCopiesModel> self(this);
    QThreadPool::globalInstance()->start([self, root = m_root, key] {
        QList<Entry> entries = scan(root, key);
        // Back on the main thread; a model that has gone by then is left alone.
        QMetaObject::invokeMethod(
            qApp,
            [self, entries = std::move(entries)]() mutable {
                if (!self)
                    return;
                self->m_entries = std::move(entries);
                Q_EMIT self->entriesChanged();
            },
            Qt::QueuedConnection);
    });
}

void NativeCloudCopiesModel::open(const Entry& entry)
{
    if (const std::optional<CloudLibraryDecryptionKey> key = m_key();
        key && key->account && key->userId == entry.copy.userId) {
        // Shares ownership of the key, so it is still there if the opener fails later, even when
        // the library has dropped it by then.
        const std::shared_ptr<const E2EEAccountKey> account = key->account;
        if (!m_cloudScriptOpener) {
            openAsUnsaved(entry, *account);
            return;
        }
        // The cloud script itself; its copy only when that fails, with no message.
        QCoro::connect(m_cloudScriptOpener(entry.copy.documentId), this, [this, entry, account](bool opened) {
            if (!opened)
                openAsUnsaved(entry, *account);
        });
        return;
    }
    if (const std::optional<E2EEAccountKey> kept = m_keychainKey(entry.copy.userId)) {
        openAsUnsaved(entry, *kept);
        return;
    }
    // Cleared before asking, so the prompt does not start with the error from an earlier attempt.
    setRecoveryError(std::nullopt);
    setAsking(entry);
}

void NativeCloudCopiesModel::open(const Entry& entry, const QString& recoveryKey)
{
    const std::optional<NativeCloudCopyKeys> keys = NativeCloudCopyStore(entry.directory).keys();
    auto account = NativeCloudCopyOpening::accountKey(recoveryKey, keys);
    if (!account) {
        // The pending entry is left in place, so the prompt stays up and another key can be tried.
        setRecoveryError(NativeCloudCopyOpening::description(account.error()));
        return;
    }
    setAsking(std::nullopt);
    openAsUnsaved(entry, *account);
}

void NativeCloudCopiesModel::dismissRecoveryKey()
{
    setAsking(std::nullopt);
}

void NativeCloudCopiesModel::openAsUnsaved(const Entry& entry, const E2EEAccountKey& account)
{
    auto model = NativeCloudCopyOpening::open(entry.copy, account);
    if (!model) {
        const QString description = NativeCloudCopyOpening::description(model.error());
        // A presenter, when set, takes the place of the message box.
        if (m_presentError)
            m_presentError(description);
        else
            QMessageBox::warning(QApplication::activeWindow(), QString(), description);
        return;
    }
    const QString name = model->meta.title + u" (copy from this computer)"_s;
    if (m_documents)
        m_documents->openUntitled(*model, name);
}

void NativeCloudCopiesModel::setAsking(std::optional<Entry> entry)
{
    // Asking again for the same entry emits nothing, so a prompt already showing is not disturbed.
    if (m_askingForRecoveryKey == entry)
        return;
    m_askingForRecoveryKey = std::move(entry);
    Q_EMIT askingForRecoveryKeyChanged();
}

void NativeCloudCopiesModel::setRecoveryError(std::optional<QString> error)
{
    if (m_recoveryError == error)
        return;
    m_recoveryError = std::move(error);
    Q_EMIT recoveryErrorChanged();
}
