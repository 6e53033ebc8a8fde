#pragma once

#include "cloud/library/CloudLibraryRow.h"
#include "library/CloudLibraryActions.h"
#include "library/LibraryRowModel.h"
#include "library/LocalDocumentItem.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <variant>

class CloudDocumentLibrary;
class LibraryRowModel;
class LocalDocumentLibrary;
class NativeAccessController;
class NativeEncryptionController;
struct CloudLibraryCoordination;
class NativeSharedClock;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

// The recent list: every script on this computer the library lists and, while the cloud library is
// loaded, the cloud scripts, newest modification first, each marked by where it lives; with a header
// ("Open…", "New Screenplay"), an empty state, and a footer that shows the screenplay folder. A click on
// a row opens its script; a row's context menu offers what suits its kind of script. It keeps no state:
// everything it shows comes from the libraries, and everything it does is a call into them.
class LocalLibraryPane : public QWidget {
    Q_OBJECT

public:
    static constexpr auto newScriptTitle = "Untitled Screenplay";

    LocalLibraryPane(LocalDocumentLibrary& library, std::shared_ptr<NativeSharedClock> clock,
                     QWidget* parent = nullptr);
    ~LocalLibraryPane() override;

    // One row: a script file on this computer or a cloud script.
    struct RecentEntry {
        std::variant<LocalDocumentItem, CloudLibraryRow> value;

        // "file:" and the file's path, or "cloud:" and the document's id.
        QString id() const;
        QDateTime modifiedAt() const;
        const LocalDocumentItem* file() const { return std::get_if<LocalDocumentItem>(&value); }
        const CloudLibraryRow* cloud() const { return std::get_if<CloudLibraryRow>(&value); }
    };

    // The rows in display order: the files, then the cloud rows, sorted by modification time, newest
    // first; entries of equal time keep that order (files before cloud scripts).
    static QList<RecentEntry> recentEntries(const QList<LocalDocumentItem>& documents,
                                            const QList<CloudLibraryRow>& cloudRows = {});

    // The cloud half: cloud rows join while the library is loaded, files may move to the cloud while
    // the writer is signed in.
    void setCloud(CloudDocumentLibrary& cloudLibrary, NativeAccessController* access,
                  NativeEncryptionController* encryption, const CloudLibraryCoordination& coordination);

    const QList<RecentEntry>& entries() const { return m_entries; }
    // The rows as the list shows them, one for each entry, and the list.
    const LibraryRowModel& rows() const { return *m_rows; }
    QListView* list() const { return m_list; }
    bool showsEmptyState() const;
    QString subtitle() const;
    QPushButton* openButton() const { return m_open; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* showFolderButton() const { return m_showFolder; }

    // The context menu of one file row.
    QMenu* makeContextMenu(const LocalDocumentItem& item, QWidget* parent);
    // The context menu of the row at `index`; none for a row without one.
    QMenu* makeContextMenu(int index, QWidget* parent);
    // A click on the row at `index`.
    void activate(int index);

    void createScreenplay();

private:
    void rebuild();
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeFooter();

    LocalDocumentLibrary& m_library;
    std::shared_ptr<NativeSharedClock> m_clock;
    bool cloudLoaded() const;
    bool signedIn() const;
    LibraryRowModel::Row fileRow(const LocalDocumentItem& item) const;
    LibraryRowModel::Row cloudRow(const CloudLibraryRow& row) const;

    QList<RecentEntry> m_entries;
    CloudDocumentLibrary* m_cloudLibrary = nullptr;
    NativeAccessController* m_access = nullptr;
    NativeEncryptionController* m_encryption = nullptr;
    std::unique_ptr<CloudLibraryCoordination> m_coordination;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_showFolder = nullptr;
    QStackedWidget* m_content = nullptr;
    LibraryRowModel* m_rows = nullptr;
    QListView* m_list = nullptr;
};
