#pragma once

#include <QMenu>
#include <QString>

#include <optional>

class CloudDocumentLibrary;

// The "Move to Folder" submenu of a cloud script: "Unfiled", a divider, then each folder in the
// library's order ("Locked folder" for one whose name cannot be read, "No folders yet" when there are
// none). The script's current place is checked; it and locked folders cannot be chosen. Choosing an
// entry moves the script there; the library shows a failure itself. Disabled as a whole while the
// scripts are locked.
class CloudMoveToFolderMenu : public QMenu {
    Q_OBJECT

public:
    CloudMoveToFolderMenu(QString documentId, CloudDocumentLibrary& cloudLibrary, QWidget* parent = nullptr);

    QString documentId() const { return m_documentId; }
    // The script's folder now; none when unfiled or not listed.
    std::optional<QString> current() const;

private:
    void rebuild();
    QAction* item(const QString& title, const std::optional<QString>& folderId, bool isAvailable);

    QString m_documentId;
    CloudDocumentLibrary& m_cloudLibrary;
};
