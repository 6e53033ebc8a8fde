#pragma once

#include "cloud/library/CloudFolderChange.h"
#include "cloud/library/CloudLibraryFolderRow.h"
#include "cloud/library/CloudLibraryRow.h"
#include "cloud/library/CloudLibraryState.h"
#include "document/NativeAutoSaveAvailability.h"
#include "service/CloudLibraryDocument.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeCloudCredentialStoring;
class NativeCloudDocumentLineage;
class NativeCloudLibraryAPI;

// What the library needs of the application around it: `credentials` (the session token's store) always.
// Without `libraryAPI` it calls the service through the default client; an empty hook does nothing (or:
// system time, AutoSave hidden, nothing to open with).
struct CloudDocumentLibraryServices {
    using OpenResult = std::expected<void, NativeAnyError>;
    // Opens a listed private script in its window (the coordinator's open by document id).
    using ScriptOpener = std::function<QCoro::Task<OpenResult>(QString documentId)>;

    std::shared_ptr<NativeCloudLibraryAPI> libraryAPI;
    std::shared_ptr<NativeCloudCredentialStoring> credentials;
    std::function<QDateTime()> now;
    // Whether new folders may be made: the coordinator's AutoSave availability for a script on this computer.
    std::function<NativeAutoSaveAvailability()> newFolderAvailability;
    ScriptOpener openScript;
    // The lineage index kept in step with the listing; none leaves lineage alone.
    std::shared_ptr<NativeCloudDocumentLineage> lineage;
    // The title this computer last knew of a script (CloudLibraryKeptTitle), for a row this build cannot
    // read; none shows it without one.
    std::function<std::optional<QString>(const QString& documentId, const CloudLibraryDecryption::Key& key)> keptTitle;

    // The shared-with-you library and the Listen audio cache.
    std::function<void()> refreshShared;
    std::function<void()> sharedSignedOut;
    // A shared sign-out under way: its end to wait for; an empty function when none runs.
    std::function<std::function<QCoro::Task<void>()>()> runningSharedSignOut;
    std::function<void()> emptyListenCache;
};

// The signed-in account's private cloud scripts and folders, as the library window shows them: it loads
// the listing, opens sealed titles and folder names with the account key (off the main thread whenever
// anything must be decrypted), reports what to show (state, inline messages, support codes), opens a
// listed script one at a time, and creates, renames, deletes and fills folders.
//
// Main thread only. Its work runs as coroutines that hold it weakly: a library that is gone ends them
// without effect. Each published property has its signal, emitted after the change.
class CloudDocumentLibrary final : public QObject {
    Q_OBJECT

public:
    using Key = CloudLibraryDecryption::Key;

    explicit CloudDocumentLibrary(CloudDocumentLibraryServices services, QObject* parent = nullptr);
    ~CloudDocumentLibrary() override;

    // Published state.
    const QList<CloudLibraryDocument>& documents() const { return m_documents; } // active, newest first
    const QList<CloudLibraryFolder>& folders() const { return m_folders; }
    const QList<CloudLibraryFolderRow>& folderRows() const { return m_folderRows; }
    const QList<CloudLibraryRow>& rows() const { return m_rows; }
    const std::optional<QString>& openingDocumentID() const { return m_openingDocumentID; }
    const std::optional<QString>& inlineMessage() const { return m_inlineMessage; }
    const std::optional<QString>& inlineSupportCode() const { return m_inlineSupportCode; }
    bool isRefreshing() const { return m_isRefreshing; }
    const CloudLibraryState& state() const { return m_state; }
    const std::optional<QString>& failureSupportCode() const { return m_failureSupportCode; }
    bool sharedEnabled() const { return m_sharedEnabled; }

    // Every listed script, archived ones included, in the service's order.
    const QList<CloudLibraryDocument>& allDocuments() const { return m_allDocuments; }
    const std::optional<QDateTime>& lastLoadedAt() const { return m_lastLoadedAt; }
    const std::optional<Key>& unlockKey() const { return m_unlockKey; }
    // Rows whose content is anything but readable.
    int unreadableCount() const;
    // The folder row with that id; nothing without an id or when there is none.
    std::optional<CloudLibraryFolderRow> folderRow(const std::optional<QString>& id) const;

    // Loads the listing now, unless a load runs.
    void refresh();
    // Loads unless a sign-in shows, a load runs, no token is stored, or the last load is under 60 s old.
    void refreshIfConnected();
    // Stops a running load (its answer, even one already on its way, is dropped) and shows disconnected.
    void cancelConnection();
    // Forgets the listing and the account's session token.
    void disconnect();
    // The key rows and folder names open with: present only with both the account key and the user id.
    void useAccountKey(std::shared_ptr<const E2EEAccountKey> account, std::optional<QString> userId);
    // Opens a listed script in its window, one at a time; `opener` replaces the services' one.
    void openScript(const CloudLibraryDocument& document, CloudDocumentLibraryServices::ScriptOpener opener = {});
    // What the shared-with-you library last said of collaboration for the account.
    void setSharedEnabled(bool enabled);

    // Folder operations; they never fail, and change the published lists in memory only.
    QCoro::Task<CloudFolderChange> createFolder(QString name);
    QCoro::Task<CloudFolderChange> renameFolder(QString id, QString name);
    QCoro::Task<CloudFolderChange> deleteFolder(QString id);
    QCoro::Task<CloudFolderChange> moveScript(QString documentId, std::optional<QString> folderId);

    // The services, for a window that opens with the coordinator.
    const CloudDocumentLibraryServices& services() const { return m_services; }

Q_SIGNALS:
    void documentsChanged();
    void foldersChanged();
    void folderRowsChanged();
    void rowsChanged();
    void openingDocumentIDChanged();
    void inlineMessageChanged(); // message and support code
    void isRefreshingChanged();
    void stateChanged(); // state and failure support code
    void sharedEnabledChanged();
    // A load started by refresh() ended: loaded, failed, refused, or cancelled.
    void loadFinished();
    // The newest row opening has set `rows`.
    void rowsOpened();

private:
    // The library's own tasks hold it weakly.
    static QCoro::Task<void> load(QPointer<CloudDocumentLibrary> self, quint64 loadNumber);
    static QCoro::Task<void> openRowsInBackground(QPointer<CloudDocumentLibrary> self, quint64 generation,
                                                  QList<CloudLibraryDocument> documents, std::optional<Key> key,
                                                  std::optional<QString> identity);
    static QCoro::Task<void> open(QPointer<CloudDocumentLibrary> self, QString documentId,
                                  CloudDocumentLibraryServices::ScriptOpener opener);
    static QCoro::Task<void> deleteTokenAfter(QPointer<CloudDocumentLibrary> self,
                                              std::function<QCoro::Task<void>()> sharedSignOut);
    void loadFailed(const NativeAnyError& error);
    void endLoad();

    void setDocuments(QList<CloudLibraryDocument> documents);
    void setFolders(QList<CloudLibraryFolder> folders);
    void setRows(QList<CloudLibraryRow> rows);
    void setFolderRows(QList<CloudLibraryFolderRow> rows);
    void setState(CloudLibraryState state, std::optional<QString> failureSupportCode = std::nullopt);
    void setRefreshing(bool refreshing);
    void setOpeningDocumentID(std::optional<QString> id);
    void setInline(std::optional<QString> message, std::optional<QString> supportCode);

    void openRows();
    void clearDocuments();
    void updateLineage();
    void fail(const NativeAnyError& error);
    void showInline(const QString& message, const NativeAnyError& error);
    bool deleteSessionToken();
    // The sign-out's end of the session: the token read, its end sent to the service, then the token deleted.
    std::expected<void, NativeCloudError> endSession();
    // Nothing when none is stored or it can't be read.
    std::optional<QString> sessionToken();
    QDateTime now() const;

    CloudFolderChange folderFailure(const NativeAnyError& error);
    void forgetFolder(const QString& id);
    void setFolder(const std::optional<QString>& folderId, const QString& documentId);

    CloudDocumentLibraryServices m_services;

    QList<CloudLibraryDocument> m_allDocuments;
    QList<CloudLibraryDocument> m_documents;
    QList<CloudLibraryFolder> m_folders;
    QList<CloudLibraryFolderRow> m_folderRows;
    QList<CloudLibraryRow> m_rows;
    std::optional<QString> m_openingDocumentID;
    std::optional<QString> m_inlineMessage;
    std::optional<QString> m_inlineSupportCode;
    bool m_isRefreshing = false;
    CloudLibraryState m_state;
    std::optional<QString> m_failureSupportCode;
    bool m_sharedEnabled = false;

    quint64 m_rowsGeneration = 0;
    bool m_rowsOpening = false; // a background row opening runs whose result will be taken
    std::optional<QString> m_rowsKeyIdentity;
    std::optional<QDateTime> m_lastLoadedAt;
    // The running load's number; a load whose number is no longer current was cancelled.
    quint64 m_loadNumber = 0;
    std::optional<Key> m_unlockKey;
};
