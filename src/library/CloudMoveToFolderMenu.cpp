/*
 * Builds the submenu from the library's present state and starts the move for a chosen entry. Each
 * of the three library signals rebuilds the entries from scratch, and item() compares an entry's
 * folder with current() to decide its check mark.
 */
#include "library/CloudMoveToFolderMenu.h"

#include "cloud/library/CloudDocumentLibrary.h"

#include <QAction>
#include <QPointer>

namespace {

// The parameters are taken by value because they must outlive the caller once the coroutine
// suspends. QCoro starts the task at once, so the caller may drop the result.
QCoro::Task<void> moveScript(QPointer<CloudDocumentLibrary> library, QString documentId,
                             std::optional<QString> folderId)
{
    if (library)
        co_await library->moveScript(std::move(documentId), std::move(folderId));
}

} // namespace

CloudMoveToFolderMenu::CloudMoveToFolderMenu(QString documentId, CloudDocumentLibrary& cloudLibrary, QWidget* parent)
    : QMenu(QStringLiteral("Move to Folder"), parent)
    , m_documentId(std::move(documentId))
    , m_cloudLibrary(cloudLibrary)
{
    connect(&cloudLibrary, &CloudDocumentLibrary::documentsChanged, this, &CloudMoveToFolderMenu::rebuild);
    connect(&cloudLibrary, &CloudDocumentLibrary::folderRowsChanged, this, &CloudMoveToFolderMenu::rebuild);
    connect(&cloudLibrary, &CloudDocumentLibrary::rowsChanged, this, &CloudMoveToFolderMenu::rebuild);
    rebuild();
}

std::optional<QString> CloudMoveToFolderMenu::current() const
{
    for (const CloudLibraryDocument& document : m_cloudLibrary.documents()) {
        if (document.id == m_documentId)
            return document.folderId;
    }
    return std::nullopt;
}

void CloudMoveToFolderMenu::rebuild()
{
    // Deletes the old actions, which this menu owns, so no pointer to an entry may be kept across
    // a rebuild.
    clear();
    setEnabled(m_cloudLibrary.unlockKey().has_value());
    addAction(item(QStringLiteral("Unfiled"), std::nullopt, true));
    addSeparator();
    const QList<CloudLibraryFolderRow>& rows = m_cloudLibrary.folderRows();
    if (rows.isEmpty()) {
        QAction* none = addAction(QStringLiteral("No folders yet"));
        none->setEnabled(false);
    }
    for (const CloudLibraryFolderRow& row : rows) {
        const bool readable = row.content.isReadable();
        addAction(item(readable ? row.content.name : QStringLiteral("Locked folder"), row.folder.id, readable));
    }
}

QAction* CloudMoveToFolderMenu::item(const QString& title, const std::optional<QString>& folderId, bool isAvailable)
{
    auto* action = new QAction(title, this);
    action->setCheckable(true);
    // Two empty optionals compare equal, which checks Unfiled for a script without a folder.
    const bool isOn = current() == folderId;
    action->setChecked(isOn);
    action->setEnabled(isAvailable && !isOn);
    QPointer<CloudDocumentLibrary> library(&m_cloudLibrary);
    const QString documentId = m_documentId;
    // A checkable action toggles before it emits triggered, so choosing an unchecked entry arrives
    // with on = true. The lambda holds copies and a guarded pointer, and needs nothing from the
    // action itself.
    connect(action, &QAction::triggered, this, [library, documentId, folderId](bool on) {
        if (on)
            moveScript(library, documentId, folderId);
    });
    return action;
}
