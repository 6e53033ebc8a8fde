#pragma once

#include <QString>

// Where the application's file dialogs start: the folder the writer last chose a file in, while it still
// exists, so that one export after another lands side by side; before any choice, the screenplay folder;
// failing that, the Documents folder. Kept for the session only. Main thread.
namespace FileDialogFolder {

QString start();
// Notes the folder of a file (or the folder itself) the writer chose in a dialog.
void remember(const QString& chosenPath);
// The screenplay folder, once the library knows it.
void setScreenplayFolder(const QString& folder);
// The screenplay folder while it exists, else where the dialogs start.
QString screenplayFolder();
// Forgets the last choice and the screenplay folder (tests).
void reset();

} // namespace FileDialogFolder
