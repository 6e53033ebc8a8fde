/*
 * Puts the library's errors, its file choice and its requests to the file manager in front of the
 * writer. The error box and the file dialog take the active window as parent and hold the caller
 * in exec until they are answered, while revealing a file waits for no reply. The class has no
 * fields; a chosen file is handed to FileDialogFolder, which also gives the next dialog its
 * starting folder.
 */
#include "library/LocalLibrarySystemDesktop.h"

#include "library/LibraryLog.h"
#include "library/LocalLibraryError.h"
#include "platform/FileDialogFolder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

void LocalLibrarySystemDesktop::showError(const LocalLibraryError& error)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quirewell"), error.message(), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(error.detail());
    box.exec();
}

namespace {

// A window title is a name, so the dialog's sentence goes inside it, above the files, where the dialog is
// the toolkit's own; a desktop's own dialog shows the title alone.
void showMessage(QFileDialog& dialog, const QString& message)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    // The dialog is the label's parent and deletes it, so nothing here has to.
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setWordWrap(true);
    // The grid holds the dialog's rows; the message takes a row of its own above them.
    QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
    // Taking an item out shifts the rest down, so index 0 is always the next one. Its position is
    // read first, because the grid forgets it once the item is taken.
    while (grid->count() > 0) {
        int row, col, rowSpan, colSpan;
        grid->getItemPosition(0, &row, &col, &rowSpan, &colSpan);
        items.append({grid->takeAt(0), row, col, rowSpan, colSpan});
    }
    // A column span of -1 reaches to the grid's right edge, however many columns the dialog has.
    // An item that was at row 0, column 2 comes back at row 1, column 2.
    grid->addWidget(label, 0, 0, 1, -1);
    for (const auto& [item, row, col, rowSpan, colSpan] : items)
        grid->addItem(item, row + 1, col, rowSpan, colSpan);
}

} // namespace

std::optional<QString> LocalLibrarySystemDesktop::chooseScriptFile()
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Open"), FileDialogFolder::start());
    dialog.setObjectName(QStringLiteral("openPanel"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Scripts (*.qwg *.loamfold *.fdx *.fountain *.txt *.pdf *.docx)"));
    showMessage(dialog, QStringLiteral("Open a Quirewell, Final Draft, Fountain, PDF, or Word script."));
    // A cancelled dialog gives no path and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogFolder::remember(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

void LocalLibrarySystemDesktop::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void LocalLibrarySystemDesktop::revealFile(const QString& path)
{
    // For "/home/a/My Script.fdx" this is "/home/a", the folder opened when the file itself can't
    // be shown.
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id. Full encoding makes a valid URI of a path
    // with spaces: "My Script.fdx" ends as "My%20Script.fdx".
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asked without waiting: a file manager that is not running is started by the bus first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    // The reply comes after this function has returned, so the folder is captured by value. The
    // watcher frees itself on success and on failure alike.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCInfo(lcLibrary) << "no file manager answered on the bus:" << watcher->error().message();
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    });
}
