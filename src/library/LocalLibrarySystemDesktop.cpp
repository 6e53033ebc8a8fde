#include "library/LocalLibrarySystemDesktop.h"

#include "library/LibraryLog.h"
#include "library/LocalLibraryError.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

void LocalLibrarySystemDesktop::showError(const LocalLibraryError& error)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quirewell"), error.message(), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(error.detail());
    box.exec();
}

std::optional<QString> LocalLibrarySystemDesktop::chooseScriptFile()
{
    QFileDialog dialog(QApplication::activeWindow(),
                       QStringLiteral("Open a Quirewell, Final Draft, Fountain, PDF, or Word script."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Scripts (*.qwg *.loamfold *.fdx *.fountain *.txt *.pdf *.docx)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void LocalLibrarySystemDesktop::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void LocalLibrarySystemDesktop::revealFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asked without waiting: a file manager that is not running is started by the bus first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCInfo(lcLibrary) << "no file manager answered on the bus:" << watcher->error().message();
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    });
}
