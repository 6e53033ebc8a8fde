#pragma once

#include "library/CloudLibraryCoordination.h"
#include "library/CloudLibraryParts.h"
#include "library/LibrarySource.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AutosaveOnboardingView;
class AutosavePreferences;
class CloudDocumentLibrary;
class CloudFolderNameSheet;
class CloudLibraryView;
class LocalDocumentLibrary;
class NativeAccessController;
class NativeCloudNotifications;
class NativeEncryptionController;
class QMessageBox;
class QMenu;
class QStackedWidget;
class SharedWithYouSource;
struct CloudLibraryFolderRow;
class LocalLibraryFolderWatch;
class LocalLibraryPane;
class NativeCloudCopiesSection;
class NativeSharedClock;
class QLabel;
class QListWidget;
class QSplitter;
class QVBoxLayout;

// The content of the library window: a sidebar of script sources under the wordmark ("Recent",
// "Quirewell Cloud", the scripts shared with the writer, and the cloud folders while the cloud library
// is loaded), and the chosen source's list beside it. Without a cloud half the one source is "Recent".
// The places and the folders are two lists, with the folder section's title and New Folder button
// between them, so that Tab and screen readers reach the button and hear no title as a row.
//
// Each time it comes on screen it rescans the local library, lists the cloud library again unless that
// is fresh, refreshes the encryption status, hands the account key to the cloud library and, until the
// first-run auto-save question has been answered, asks it in a sheet. While it is on screen it follows
// activation, sign-in, the encryption status and the library notifications. It owns the folder-name
// sheet, the folder delete confirmation and the request for the sign-in sheet.
class LocalLibraryView : public QWidget {
    Q_OBJECT

public:
    LocalLibraryView(LocalDocumentLibrary& library, AutosavePreferences& autosavePreferences,
                     std::shared_ptr<NativeSharedClock> clock, QWidget* parent = nullptr);
    ~LocalLibraryView() override;

    bool showsAutosaveSetup() const { return m_showsAutosaveSetup; }
    // The first-run sheet while it is up.
    AutosaveOnboardingView* autosaveSheet() const;

    // The places ("Recent", "Quirewell Cloud", "Shared with you") and the folders ("Unfiled" first).
    QListWidget* sidebar() const { return m_sidebar; }
    QListWidget* folderList() const { return m_folderList; }
    LocalLibraryPane* localPane() const { return m_localPane; }
    QSplitter* splitter() const { return m_splitter; }
    // Watches the screenplay folder while the window is on screen.
    const LocalLibraryFolderWatch& folderWatch() const { return *m_folderWatch; }

    // What the cloud column shows above its scripts (the encryption banner and card); until the cloud
    // sources arrive it heads the detail side, and it hides itself while it has nothing to say.
    void setCloudNotices(QWidget* notices);
    // The local encrypted copies of cloud scripts: the cloud column's, which rescans them each time it
    // comes into view; without a cloud half, below the notices, rescanned as the view comes on screen.
    void setCloudCopies(NativeCloudCopiesSection* copies);
    NativeCloudCopiesSection* cloudCopies() const;

    // The cloud half of the window, given once.
    struct Cloud {
        CloudDocumentLibrary* library = nullptr;
        SharedWithYouSource* shared = nullptr; // none: nothing is shared with the writer
        NativeAccessController* access = nullptr;
        NativeEncryptionController* encryption = nullptr;
        CloudLibraryCoordination coordination;
        CloudLibraryParts parts;
        // The application's cloud notifications: the list reloads when they say the cloud library changed or
        // a lineage is needed; none, it follows its own refreshes only.
        NativeCloudNotifications* notifications = nullptr;
    };
    void setCloud(Cloud cloud);
    CloudLibraryView* cloudPane() const { return m_cloudPane; }

    // ---- Sidebar and selection.
    const std::optional<LibrarySource>& selection() const { return m_selection; }
    // As the writer's click on a sidebar row does.
    void select(const std::optional<LibrarySource>& source);
    // The sources of the sidebar's rows, top to bottom.
    QList<LibrarySource> sidebarSources() const;
    bool showsSharedWithYou() const;
    bool showsFolderSection() const;
    // The folder section's header button.
    QWidget* newFolderButton() const;
    // The folder line shown when there are no folders.
    bool showsNoFoldersLine() const;

    // ---- Folders.
    // Asks the availability, then shows the folder-name sheet, the unlock sheet or the sign-in sheet.
    void newFolder();
    QMenu* folderMenu(const CloudLibraryFolderRow& row, QWidget* parent);
    void confirmDelete(const CloudLibraryFolderRow& row);
    void renameFolder(const QString& id, const QString& name);
    CloudFolderNameSheet* folderSheet() const;
    QMessageBox* deleteConfirmation() const;
    QMessageBox* deleteFailure() const;

    // The sign-in sheet is asked for (signed out, or "ZedireverIzovUvozar").
    bool showsAccessSetup() const { return m_showsAccessSetup; }
    // The sign-in sheet was answered.
    void accessSetupCompleted();

Q_SIGNALS:
    // The first-run sheet came or went: sheets held back for it may show now.
    void autosaveSetupChanged(bool shows);
    // The sign-in sheet is asked for, or no longer.
    void accessSetupChanged(bool shows);
    void selectionChanged();
    // A delete of a folder ended, with or without an alert.
    void folderDeleteFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeSidebar();
    QListWidget* makeSourceList(const QString& name, QWidget* parent);
    QWidget* makeFolderHeader(QWidget* parent);
    void comeOnScreen();
    void leaveScreen();
    void setShowsAutosaveSetup(bool shows);
    void setShowsAccessSetup(bool shows);

    void rebuildSidebar();
    void syncSidebarSelection();
    void addFolderSection();
    void showDetail();
    void folderRowsChanged();
    void handOverKey();
    void refreshEncryption();
    void setLibraryShowsShared(bool shows);
    void notified(const QString& name);
    void presentUnlock();
    void showFolderSheet(bool creates, const QString& id, const QString& name);
    void closeFolderSheet();
    int folderCount(const std::optional<QString>& folderId) const;
    bool isChangeable(const CloudLibraryFolderRow& row) const;

    LocalDocumentLibrary& m_library;
    AutosavePreferences& m_autosavePreferences;
    QSplitter* m_splitter = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QListWidget* m_sidebar = nullptr;
    QListWidget* m_folderList = nullptr;
    QWidget* m_folderHeader = nullptr;
    QLabel* m_noFoldersLine = nullptr;
    LocalLibraryPane* m_localPane = nullptr;
    bool m_onScreen = false;
    LocalLibraryFolderWatch* m_folderWatch = nullptr;
    bool m_showsAutosaveSetup = false;
    QPointer<AutosaveOnboardingView> m_autosaveSheet;
    QPointer<NativeCloudCopiesSection> m_cloudCopies;

    std::shared_ptr<NativeSharedClock> m_clock;
    std::optional<Cloud> m_cloud;
    std::unique_ptr<SharedWithYouSource> m_noShared;
    QStackedWidget* m_details = nullptr;
    CloudLibraryView* m_cloudPane = nullptr;
    QWidget* m_sharedPane = nullptr;
    std::optional<LibrarySource> m_selection = LibrarySource::local();
    bool m_rebuildingSidebar = false;
    bool m_showsAccessSetup = false;
    bool m_libraryShowsShared = false;
    bool m_signedIn = false;
    QPointer<CloudFolderNameSheet> m_folderSheet;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_deleteFailure;
    QPointer<QWidget> m_newFolderButton;
};
