#pragma once

#include <QString>

#include <optional>

class CloudDocumentLibrary;
class LibraryNotifications;
class NativeEncryptionController;
class QMenu;
class QWidget;
struct CloudLibraryCoordination;
struct CloudLibraryRow;

// What the library window does with a cloud script, for every list that shows one: its context menu,
// its open action, and a new cloud script in a folder. Stateless: each call gets what it needs.
namespace CloudLibraryActions {

struct Context {
    CloudDocumentLibrary& library;
    NativeEncryptionController* encryption = nullptr; // none: nothing to unlock
    const CloudLibraryCoordination& coordination;
    LibraryNotifications* notifications = nullptr; // where the sign-in sheet is asked for; none: nowhere
};

// "Open", a divider, "Move to Folder" and "Move to This Computer…" for a readable row; "Unlock…" for a locked
// one while there is something to unlock; none for any other, so no menu opens.
QMenu* menu(const CloudLibraryRow& row, const Context& context, QWidget* parent);

// Opens a readable script, asks to unlock a locked one, starts an update check for one that needs a
// newer version (when a check can start); nothing for an unreadable one.
void open(const CloudLibraryRow& row, const Context& context);

// A new "Untitled Screenplay" in the folder (none: Unfiled), or the unlock or sign-in sheet first.
void newScript(const std::optional<QString>& folderId, const Context& context);

// Shows the unlock sheet while the scripts are locked.
void presentUnlock(const Context& context);

} // namespace CloudLibraryActions
