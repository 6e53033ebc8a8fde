/*
 * Turns a cloud script's row, or the wish for a new script, into calls on the library, the
 * encryption controller and the coordination hooks. Both menu() and open() branch on the kind of
 * content the row has, and the menu's "Open" goes through open() itself. No state is kept between
 * calls: what a menu action needs later is captured by its lambda when the menu is built.
 */
#include "library/CloudLibraryActions.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "library/CloudLibraryCoordination.h"
#include "library/CloudMoveToFolderMenu.h"
#include "library/LibraryNotifications.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QMenu>

namespace CloudLibraryActions {

namespace {
constexpr auto newScriptTitle = "Untitled Screenplay";
}

QMenu* menu(const CloudLibraryRow& row, const Context& context, QWidget* parent)
{
    // The lambdas below run after this call has returned, when `context` may be gone. They hold
    // the library and the encryption controller as plain pointers, so both must outlive the menu.
    // The coordination is copied, because the Context rebuilt inside each lambda only refers to
    // it.
    CloudDocumentLibrary* library = &context.library;
    NativeEncryptionController* encryption = context.encryption;
    const CloudLibraryCoordination coordination = context.coordination;
    if (row.content.kind == CloudLibraryRow::Content::Kind::locked) {
        // A locked script's one action, as a click on it: the unlock sheet.
        if (!encryption)
            return nullptr;
        auto* menu = new QMenu(parent);
        QObject::connect(menu->addAction(QStringLiteral("Unlock…")), &QAction::triggered, menu,
                         [library, encryption, coordination] {
                             presentUnlock({*library, encryption, coordination});
                         });
        return menu;
    }
    if (row.content.kind != CloudLibraryRow::Content::Kind::readable)
        return nullptr;
    auto* menu = new QMenu(parent);
    // `row` belongs to the caller; the copy lets "Open" act on the row as it was when the menu was
    // built.
    const CloudLibraryRow kept = row;
    QObject::connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, menu,
                     [library, encryption, coordination, kept] {
                         open(kept, {*library, encryption, coordination});
                     });
    menu->addSeparator();
    menu->addMenu(new CloudMoveToFolderMenu(row.document.id, context.library, menu));
    const QString documentId = row.document.id;
    QObject::connect(menu->addAction(QStringLiteral("Move to This Computer…")), &QAction::triggered, menu,
                     [coordination, documentId] {
                         if (coordination.moveCloudScriptToThisComputer)
                             coordination.moveCloudScriptToThisComputer(documentId);
                     });
    return menu;
}

void open(const CloudLibraryRow& row, const Context& context)
{
    switch (row.content.kind) {
    case CloudLibraryRow::Content::Kind::readable:
    case CloudLibraryRow::Content::Kind::needsUpdate:
        // A newer client's row opens from this computer's copy; the window says why it does not sync.
        context.library.openScript(row.document);
        break;
    case CloudLibraryRow::Content::Kind::locked:
        presentUnlock(context);
        break;
    case CloudLibraryRow::Content::Kind::unreadable:
        break;
    }
}

void newScript(const std::optional<QString>& folderId, const Context& context)
{
    // An empty availability hook reads as Hidden, so without a coordinator this asks for the
    // sign-in sheet and makes no script.
    const NativeAutoSaveAvailability availability = context.coordination.availability();
    switch (availability.kind) {
    case NativeAutoSaveAvailability::Kind::Unavailable:
        presentUnlock(context);
        return;
    case NativeAutoSaveAvailability::Kind::Hidden:
        if (context.notifications)
            context.notifications->post(QString::fromLatin1(LibraryNotifications::signInRequested));
        return;
    case NativeAutoSaveAvailability::Kind::Available:
        if (context.coordination.createScript)
            context.coordination.createScript(QString::fromLatin1(newScriptTitle), folderId);
        return;
    }
}

// Does nothing without an encryption controller, which lets open() and newScript() call it
// unchecked.
void presentUnlock(const Context& context)
{
    if (context.encryption)
        context.encryption->presentUnlock();
}

} // namespace CloudLibraryActions
