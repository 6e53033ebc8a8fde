#pragma once

#include "library/LocalDocumentItem.h"
#include "library/LocalLibraryError.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class LibraryNotifications;
class LocalDocumentOpening;
class LocalLibraryDesktop;

// The scripts on this computer: the script files of the screenplay folder ("Quirewell" in the
// writer's Documents folder) and the script files opened recently from anywhere, newest first. It
// creates new scripts (in the cloud when the coordinator takes them, else in the screenplay folder), opens scripts through the document controller, and
// keeps the recent list. One per application, made by the application object; main thread only.
//
// The folder is listed off the main thread. Refreshes may overlap: each takes the next generation
// number, and only the newest one publishes its result; older results are dropped when they arrive.
class LocalDocumentLibrary : public QObject {
    Q_OBJECT

public:
    struct ScanResult {
        std::optional<QString> folder; // the screenplay folder, none when it could not be made
        QList<LocalDocumentItem> items;
    };
    using ScanJob = std::function<ScanResult()>;
    // Runs a scan off the main thread and hands back its result.
    using ScanRunner = std::function<QCoro::Task<ScanResult>(ScanJob)>;
    // The cloud sync coordinator's new script: makes the script in the cloud (in the folder, when one is
    // given) and opens its window when the cloud takes it, and says whether it did.
    using CloudScriptMaker = std::function<bool(const QString& title, const std::optional<QString>& folderId)>;

    struct Services {
        Defaults* defaults = nullptr;            // holds the recent list; the standard defaults when null
        LocalDocumentOpening* opening = nullptr; // the document controller; nothing opens while null
        LocalLibraryDesktop* desktop = nullptr;  // alerts, open panel, file manager; the real desktop when null
        QString documentsFolder;                 // the writer's Documents folder when empty
        ScanRunner runScan;                      // a thread of the global pool when empty
        CloudScriptMaker createCloudScript;      // new scripts are always files here when empty
        // What its library window follows (rescans, the cloud list, the sign-in sheet); one of its own when null.
        LibraryNotifications* notifications = nullptr;
    };

    explicit LocalDocumentLibrary(Services services, QObject* parent = nullptr);
    ~LocalDocumentLibrary() override;

    // The items of the newest completed refresh, in display order; empty at first.
    const QList<LocalDocumentItem>& documents() const { return m_documents; }
    // The screenplay folder as the newest completed refresh found it; none before the first one
    // completes and when it could not be made.
    const std::optional<QString>& libraryPath() const { return m_libraryPath; }

    LocalLibraryDesktop& desktop() const { return *m_desktop; }
    LibraryNotifications& notifications() const { return *m_notifications; }

    // The cloud folder new scripts go into: the library window sets it to the folder selected in its
    // sidebar, and clears it for any other selection. Publishes nothing.
    const std::optional<QString>& cloudFolderForNewScripts() const { return m_cloudFolderForNewScripts; }
    void setCloudFolderForNewScripts(std::optional<QString> folderId)
    {
        m_cloudFolderForNewScripts = std::move(folderId);
    }

    // Starts a rescan and returns at once; the result arrives through documentsChanged().
    void refresh();
    // Creates a script with this title and opens it: in the cloud when the cloud sync coordinator takes
    // it (a folder is given, or new scripts start in the cloud, and the writer is signed in with the key
    // at hand), else as a new file in the screenplay folder. The file name is made from the title; the
    // script keeps the title as given.
    void createDocument(const QString& title, const std::optional<QString>& cloudFolderId = std::nullopt);
    // Opens the script file in its window.
    void open(const QString& path);
    // Asks the writer for a script file and opens it.
    void chooseAndOpenDocument();
    // Shows the screenplay folder in the file manager; nothing before it has been found.
    void showLibraryFolder();

    // --- Files; safe from any thread ---

    // The screenplay folder inside `documentsFolder` (the writer's Documents folder when empty),
    // made when missing.
    static std::expected<QString, LocalLibraryError> ensureLibraryDirectory(const QString& documentsFolder = {});
    // A ".qwg" path in `directory` (the screenplay folder when none) that names no file, for a
    // script titled `title`; makes the folder when missing, creates no file.
    static std::expected<QString, LocalLibraryError>
    newFilePath(const QString& title, const std::optional<QString>& directory = std::nullopt);
    // The file name, without extension, made from a title: "/", ":" and control characters become
    // "-", surrounding white space and leading dots go, and an empty result is "Untitled Screenplay".
    static QString fileNameBase(const QString& title);
    // A free ".qwg" path in `directory`: "Pilot.qwg", then "Pilot 2.qwg", "Pilot 3.qwg" and so on,
    // each name kept within the 255 bytes a file name may have.
    static QString uniqueDocumentPath(const QString& title, const QString& directory);
    // Writes `contents` as a new script file at a free name for `title` in `directory`, whole or not
    // at all, and never over a file: a name taken meanwhile moves on to the next free one.
    static std::expected<QString, LocalLibraryError> writeNewScript(const QString& title, const QString& directory,
                                                                    const QByteArray& contents);

    // The listed items: the script files of `directory` (when given) and those of `recentPaths`
    // (standardized, newest first) that exist, recent ones first by recency, then the rest by
    // modification time, newest first, then by title.
    static QList<LocalDocumentItem> scan(const std::optional<QString>& directory, const QStringList& recentPaths);
    // Each path standardized, repeats dropped, in the order given.
    static QStringList uniquedPaths(const QStringList& paths);

Q_SIGNALS:
    // A refresh published its result (documents() and libraryPath()), changed or not.
    void documentsChanged();

private:
    QCoro::Task<void> runRefresh(quint64 generation, QStringList recentPaths);
    QCoro::Task<void> runCreate(QString title);
    QCoro::Task<void> runOpen(QString path);
    void noteOpened(const QString& path);

    Defaults& m_defaults;
    LocalDocumentOpening* m_opening = nullptr;
    std::unique_ptr<LocalLibraryDesktop> m_ownDesktop;
    LocalLibraryDesktop* m_desktop = nullptr;
    std::unique_ptr<LibraryNotifications> m_ownNotifications;
    LibraryNotifications* m_notifications = nullptr;
    QString m_documentsFolder;
    ScanRunner m_runScan;
    CloudScriptMaker m_createCloudScript;

    QList<LocalDocumentItem> m_documents;
    std::optional<QString> m_libraryPath;
    quint64 m_refreshGeneration = 0;
    std::optional<QString> m_cloudFolderForNewScripts;
};
