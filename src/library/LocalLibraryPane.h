#pragma once

#include "library/LocalDocumentItem.h"

#include <QList>
#include <QWidget>

#include <memory>

class LocalDocumentLibrary;
class NativeSharedClock;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;

// The recent list: every script on this computer the library lists, newest modification first, with
// a header ("Open…", "New Screenplay"), an empty state, and a footer that shows the screenplay
// folder. A click on a row opens its script; a row's context menu offers "Open" and showing the file
// in the file manager. It keeps no state: everything it shows comes from the library, and
// everything it does is a call into it.
class LocalLibraryPane : public QWidget {
    Q_OBJECT

public:
    static constexpr auto newScriptTitle = "Untitled Screenplay";

    LocalLibraryPane(LocalDocumentLibrary& library, std::shared_ptr<NativeSharedClock> clock,
                     QWidget* parent = nullptr);

    // The rows in display order: the library's items sorted by modification time, newest first; items
    // of equal time keep the library's order.
    static QList<LocalDocumentItem> recentEntries(const QList<LocalDocumentItem>& documents);

    const QList<LocalDocumentItem>& entries() const { return m_entries; }
    QListWidget* list() const { return m_list; }
    bool showsEmptyState() const;
    QString subtitle() const;
    QPushButton* openButton() const { return m_open; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* showFolderButton() const { return m_showFolder; }

    // The context menu of one row.
    QMenu* makeContextMenu(const LocalDocumentItem& item, QWidget* parent);

    void createScreenplay();

private:
    void rebuild();
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeFooter();

    LocalDocumentLibrary& m_library;
    std::shared_ptr<NativeSharedClock> m_clock;
    QList<LocalDocumentItem> m_entries;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_showFolder = nullptr;
    QStackedWidget* m_content = nullptr;
    QListWidget* m_list = nullptr;
};
