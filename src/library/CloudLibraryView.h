#pragma once

#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryFilter.h"
#include "library/CloudLibraryActions.h"
#include "library/CloudLibraryCoordination.h"
#include "library/CloudLibraryParts.h"
#include "library/LibraryRowModel.h"
#include "library/SharedWithYouSource.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class LibraryNotifications;
class NativeAccessController;
class NativeCloudCopiesSection;
struct NativeEncryptionAccount;
class NativeEncryptionController;
class NativeSharedClock;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The library window's detail column for the cloud sources: browser sign-in progress, the invitation
// to connect, loading, a failure with its support code, or (loaded) the source's scripts with a header,
// the encryption notices, an empty state and a line for the library's last inline failure. It keeps
// nothing of its own: it redraws from the cloud library, the access controller and the encryption
// controller whenever they publish, and every button is a call into one of them.
class CloudLibraryView : public QWidget {
    Q_OBJECT

public:
    // One entry of the merged list: a cloud script or a script shared with the writer.
    struct Item {
        std::variant<CloudLibraryRow, SharedWithYouSource::Entry> value;

        // "cloud:" or "shared:" followed by the document's id.
        QString id() const;
        const CloudLibraryRow* cloud() const { return std::get_if<CloudLibraryRow>(&value); }
        const SharedWithYouSource::Entry* shared() const { return std::get_if<SharedWithYouSource::Entry>(&value); }
    };

    // What the pane shows, first match wins: the access controller connecting or failed, then the
    // cloud library connecting, failed, disconnected, loading, loaded.
    enum class Shows {
        signInProgress,
        accessFailure,
        libraryFailure,
        connect,
        loading,
        documents
    };

    // `notifications` are its library window's: a new script asks there for the sign-in sheet.
    CloudLibraryView(CloudDocumentLibrary& cloudLibrary, SharedWithYouSource& shared,
                     LibraryNotifications& notifications, NativeAccessController* access,
                     NativeEncryptionController* encryption, CloudLibraryCoordination coordination,
                     CloudLibraryParts parts, std::shared_ptr<NativeSharedClock> clock, QWidget* parent = nullptr);
    ~CloudLibraryView() override;

    void setFilter(const CloudLibraryFilter& filter);
    const CloudLibraryFilter& filter() const { return m_filter; }
    // The encryption banner and older-scripts card, under the loaded header.
    void setNotices(QWidget* notices);
    // The local copies of cloud scripts: below the invitation to connect and below a failure, rescanned
    // each time the pane comes into view.
    void setCopies(NativeCloudCopiesSection* copies);
    NativeCloudCopiesSection* copies() const { return m_copies; }

    // ---- Derived values, computed afresh on each read.
    static QList<CloudLibraryRow> visibleRows(const QList<CloudLibraryRow>& rows, const CloudLibraryFilter& filter);
    static QList<SharedWithYouSource::Entry> visibleShared(bool enabled,
                                                           const QList<SharedWithYouSource::Entry>& entries,
                                                           const QList<SharedWithYouSource::Entry>& trashed,
                                                           const CloudLibraryFilter& filter);
    // A shared entry's `updatedAt`, with or without fractional seconds; the distant past when unreadable.
    static QDateTime sharedDate(const QString& updatedAt);
    // Earlier than any real date.
    static QDateTime distantPast();
    // Both inputs newest first; a cloud row comes before a shared entry of the same time.
    static QList<Item> visibleItems(const QList<CloudLibraryRow>& rows,
                                    const QList<SharedWithYouSource::Entry>& shared);
    static QString title(const CloudLibraryFilter& filter, const CloudDocumentLibrary& library);
    static QString description(const CloudLibraryFilter& filter);
    static int readableDocuments(const QList<CloudLibraryDocument>& documents);
    static int readableFolders(const QList<CloudLibraryFolder>& folders);
    static bool marksNotEncrypted(const CloudLibraryDocument& document,
                                  const std::optional<NativeEncryptionAccount>& account);

    QList<Item> visibleItems() const;
    QString title() const { return title(m_filter, m_cloudLibrary); }
    Shows shows() const { return m_shows; }

    // ---- What is on screen, for tests.
    QLabel* progressTitle() const { return m_progressTitle; }
    QLabel* progressDetail() const { return m_progressDetail; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* connectButton() const { return m_connect; }
    QLabel* failureMessage() const { return m_failureMessage; }
    // The support-code line under the failure, while one shows.
    QWidget* failureSupportCode() const { return m_failureCode; }
    QPushButton* reconnectButton() const { return m_reconnect; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QPushButton* checkForUpdatesButton() const { return m_checkForUpdates; }
    QLabel* headerTitle() const { return m_headerTitle; }
    QLabel* headerDescription() const { return m_headerDescription; }
    QPushButton* refreshButton() const { return m_refresh; }
    QWidget* refreshIndicator() const { return m_refreshing; }
    QPushButton* signOutButton() const { return m_signOut; }
    QPushButton* newScreenplayButton() const { return m_newScreenplay; }
    // The rows as the list shows them, one for each listed item, and the list.
    const LibraryRowModel& rows() const { return *m_rows; }
    QListView* list() const { return m_list; }
    bool showsEmptyState() const;
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyDescription() const { return m_emptyDescription; }
    // The shared notice lines (shown under "all" only) and the failed opening's sentence, when the shared
    // library makes them.
    QWidget* sharedNotices() const { return m_sharedNotices; }
    QWidget* sharedOpenMessage() const { return m_sharedOpenMessage; }
    QWidget* footer() const { return m_footer; }
    QLabel* footerMessage() const { return m_footerMessage; }
    QWidget* footerSupportCode() const { return m_footerCode; }

    // The context menu of the cloud row at `index` of the list; none for a row that has no menu.
    QMenu* makeContextMenu(int index, QWidget* parent);
    // A click on the list row at `index`.
    void activate(int index);
    // The Restore button of the list row at `index`: a trashed shared script is asked back.
    void restore(int index);

    // What a screen reader hears of a trashed shared script's row besides its title.
    static inline const QString restoreDescription = QStringLiteral("In the trash. Return or Space restores it.");

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeProgressPage();
    QWidget* makeConnectPage();
    QWidget* makeFailurePage();
    QWidget* makeDocumentsPage();
    QWidget* makeDocumentsHeader(QWidget* parent);
    QWidget* makeEmptyState(QWidget* parent);
    LibraryRowModel::Row cloudRow(const CloudLibraryRow& row) const;
    // The row of a script shared with the writer, as the shared library describes it; none lists no row.
    std::optional<LibraryRowModel::Row> sharedRow(const SharedWithYouSource::Entry& entry) const;
    // A shared script whose key is not open here while encryption on this computer is locked.
    bool waitsForUnlock(const SharedWithYouSource::Entry& entry) const;
    std::optional<QString> sharedFolderLabel(const SharedWithYouSource::Entry& entry) const;
    CloudLibraryActions::Context actionContext() const;

    void render();
    void renderState();
    void renderDocuments();
    void renderList();
    // Replaces the support-code line held in `line` within `slot`.
    void placeSupportCode(QVBoxLayout* slot, QWidget*& line, const std::optional<QString>& code,
                          Qt::Alignment alignment);
    void cancel();
    void signOut();

    CloudDocumentLibrary& m_cloudLibrary;
    SharedWithYouSource& m_shared;
    LibraryNotifications& m_notifications;
    NativeAccessController* m_access = nullptr;
    NativeEncryptionController* m_encryption = nullptr;
    CloudLibraryCoordination m_coordination;
    CloudLibraryParts m_parts;
    std::shared_ptr<NativeSharedClock> m_clock;
    CloudLibraryFilter m_filter;
    Shows m_shows = Shows::connect;
    // The listed items, one for each row of the list.
    QList<Item> m_items;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_progressPage = nullptr;
    QWidget* m_connectPage = nullptr;
    QWidget* m_failurePage = nullptr;
    QWidget* m_documentsPage = nullptr;
    QLabel* m_progressTitle = nullptr;
    QLabel* m_progressDetail = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_failureMessage = nullptr;
    QVBoxLayout* m_failureCodeSlot = nullptr;
    QWidget* m_failureCode = nullptr;
    QWidget* m_failureActions = nullptr;
    QPushButton* m_reconnect = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QPushButton* m_checkForUpdates = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_headerDescription = nullptr;
    QPushButton* m_refresh = nullptr;
    QWidget* m_refreshing = nullptr;
    QPushButton* m_signOut = nullptr;
    QPushButton* m_newScreenplay = nullptr;
    QVBoxLayout* m_noticesSlot = nullptr;
    NativeCloudCopiesSection* m_copies = nullptr;
    QVBoxLayout* m_connectCopiesSlot = nullptr;
    QVBoxLayout* m_failureCopiesSlot = nullptr;
    // Holds the shared notice lines, which hide themselves while they have none.
    QWidget* m_sharedNotices = nullptr;
    QWidget* m_sharedOpenMessage = nullptr;
    QStackedWidget* m_content = nullptr;
    LibraryRowModel* m_rows = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDescription = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_footerMessage = nullptr;
    QVBoxLayout* m_footerCodeSlot = nullptr;
    QWidget* m_footerCode = nullptr;
};
