#pragma once

#include "app/QuirewellServices.h"
#include "library/SharedWithYouSource.h"

#include <QTimer>

#include <memory>

class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeIdentityRequests;
class NativeKeyDirectories;
class NativeShareSheetRequests;
class NativeSharedLibrary;
class NativeSharedOpener;
class NativeSupportLog;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
class QuirewellAccount;
class QuirewellAnalytics;
class QuirewellCloudSync;
class QuirewellEncryption;

// The application's shared-with-you library (made with the cloud library, kept by the assembly), as the
// library window lists it and as the link opener finds its rows. Its status goes to the coordinator and
// to the cloud library, whose sidebar shows the shared source only while collaboration is on.
class QuirewellSharedLibrary final : public SharedWithYouSource, public SharedLibraryService {
    Q_OBJECT

public:
    // What the library is made over; each outlives it (the identity requests and analytics may be none).
    struct Parts {
        QuirewellCloudSync& cloud;
        QuirewellEncryption& encryption;
        QuirewellAccount& account;
        QuirewellAnalytics* analytics = nullptr;
        NativeIdentityRequests* identities = nullptr;
        // Where a notice line's "Review" asks for the script's share sheet.
        NativeShareSheetRequests* shareSheets = nullptr;
        // The held key wraps reported and the key-wrap run queue, shared with the shared sessions.
        std::weak_ptr<NativeWrapHoldLog> holdLog;
        std::shared_ptr<NativeWrapRunQueue> wrapRuns;
        // Where the library's service client keeps its failures.
        NativeSupportLog* supportLog = nullptr;
        // The users' key directories, shared with the shared sessions.
        NativeKeyDirectories* keyDirectories = nullptr;
        // Where the library's service client posts what the service says of the account.
        NativeCloudNotifications* notifications = nullptr;
        // The session token's store.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
    };

    // Makes the cloud sync's coordinator first: the library's observers follow its live connection and
    // library signal, and its registry of shared sessions says who is signed in and what is open.
    explicit QuirewellSharedLibrary(Parts parts);
    ~QuirewellSharedLibrary() override;

    NativeSharedLibrary& library() { return *m_library; }

    // SharedWithYouSource
    bool enabled() const override;
    QList<Entry> entries() const override;
    QList<Entry> trashed() const override;
    std::optional<QString> openingId() const override;
    void setShowing(bool showing) override;
    void open(const Entry& entry) override;
    void restore(const QString& documentId) override;
    std::optional<Row> entryRow(const Entry& entry, const std::optional<QString>& folderLabel) const override;
    QWidget* makePane(QWidget* parent) override;
    QWidget* makeSidebarLabel(QWidget* parent) override;
    QWidget* makeNoticeLines(QWidget* parent) override;
    QWidget* makeOpenMessage(QWidget* parent) override;

    // SharedLibraryService
    bool hasLibrary() const override;
    std::optional<NativeSharedLibraryRow> row(const QString& documentId) const override;
    QCoro::Task<void> refreshNow() override;

private:
    // Once the list has been asked for, a newly signed-in writer has it fetched.
    void followAccount();
    // The library window shows the shared source while collaboration is on, or while the scripts this
    // computer holds stand in for a listing the service could not give.
    void showSource();

    QuirewellCloudSync& m_cloud;
    QuirewellAccount& m_account;
    std::unique_ptr<NativeSharedLibrary> m_library;
    std::shared_ptr<NativeSharedOpener> m_opener;
    QTimer m_changed;
    bool m_shown = false;
    // The signed-in writer as last seen.
    std::optional<QString> m_user;
};
