#include "window/ScreenplayDocumentAlerts.h"

#include "document/NativeSharedCloseQuestion.h"
#include "document/ScreenplayDocument.h"
#include "platform/FileDialogFolder.h"

#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>

namespace {

// A message box shown as a sheet on `parent` (window-modal), or application-modal without one.
QMessageBox* messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& informative)
{
    auto* box = new QMessageBox(icon, QString(), text, QMessageBox::NoButton, parent);
    box->setInformativeText(informative);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

// Whether `window` shows a question or panel of its own already: a second would stack on it, covering
// what the writer is answering and taking the keyboard from it.
bool showsSheet(const QWidget* window)
{
    for (const QDialog* dialog : window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            return true;
    }
    return false;
}

// The button the writer pressed, or none when the box went unanswered.
QCoro::Task<QAbstractButton*> answerOf(QMessageBox* box)
{
    QPointer<QMessageBox> guard(box);
    auto answering = ScreenplayDocumentAlerts::resultOf(box);
    const std::optional<int> result = co_await answering;
    co_return result&& guard ? guard->clickedButton() : nullptr;
}

} // namespace

QCoro::Task<std::optional<int>> ScreenplayDocumentAlerts::resultOf(QDialog* dialog)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> answered = promise->future();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        if (!promise->future().isFinished()) {
            promise->addResult(result);
            promise->finish();
        }
    });
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    QPointer<QDialog> guard(dialog);
    dialog->open();
    co_await answered;
    if (guard)
        guard->deleteLater();
    if (answered.resultCount() == 0)
        co_return std::nullopt;
    co_return answered.result();
}

QCoro::Task<std::optional<QString>> ScreenplayDocumentAlerts::chooseSaveFile(QWidget* parent, QString title,
                                                                             QString nameFilter, QString suffix,
                                                                             QString suggestedName)
{
    const bool bareName = QFileInfo(suggestedName).fileName() == suggestedName;
    auto* dialog = new QFileDialog(parent, title, bareName ? FileDialogFolder::start() : QString());
    dialog->setObjectName(QStringLiteral("savePanel"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggestedName);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<QFileDialog> guard(dialog);
    auto answering = resultOf(dialog);
    const std::optional<int> result = co_await answering;
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    FileDialogFolder::remember(guard->selectedFiles().first());
    co_return guard->selectedFiles().first();
}

QWidget* ScreenplayDocumentAlerts::windowOf(const ScreenplayDocument* document)
{
    if (!document)
        return nullptr;
    for (QObject* window : document->windows().main()) {
        if (auto* widget = qobject_cast<QWidget*>(window); widget && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QCoro::Task<ScreenplayDocumentPrompts::SaveAnswer>
ScreenplayDocumentAlerts::askToSaveChanges(ScreenplayDocument& document)
{
    QMessageBox* box = messageBox(
        windowOf(&document), QMessageBox::Warning,
        QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(document.displayName()),
        QStringLiteral("Your changes will be lost if you don’t save them."));
    QPushButton* save = box->addButton(QStringLiteral("Save…"), QMessageBox::AcceptRole);
    QPushButton* dontSave = box->addButton(QStringLiteral("Don’t Save"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    if (!document.filePath().isEmpty())
        save->setText(QStringLiteral("Save"));
    box->setDefaultButton(save);
    QAbstractButton* answer = co_await answerOf(box);
    if (answer == save)
        co_return SaveAnswer::Save;
    if (answer == dontSave)
        co_return SaveAnswer::DontSave;
    co_return SaveAnswer::Cancel;
}

QCoro::Task<bool> ScreenplayDocumentAlerts::askToCloseAnyway(ScreenplayDocument& document)
{
    QMessageBox* box = messageBox(windowOf(&document), QMessageBox::Warning, NativeSharedCloseQuestion::message(), {});
    QPushButton* close = box->addButton(NativeSharedCloseQuestion::closeButton(), QMessageBox::DestructiveRole);
    box->addButton(NativeSharedCloseQuestion::cancelButton(), QMessageBox::RejectRole);
    QAbstractButton* answer = co_await answerOf(box);
    co_return answer == close;
}

QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer>
ScreenplayDocumentAlerts::askAboutChangeOnDisk(ScreenplayDocument& document)
{
    QMessageBox* box = messageBox(windowOf(&document), QMessageBox::Warning,
                                  QStringLiteral("“%1” was changed by another program.").arg(document.displayName()),
                                  QStringLiteral("This window has changes the file doesn’t have. Keep your version "
                                                 "to save it over the file, or use the version on disk (yours stays "
                                                 "in Earlier Versions)."));
    box->setObjectName(QStringLiteral("changedOnDiskQuestion"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep My Version"), QMessageBox::AcceptRole);
    QPushButton* take = box->addButton(QStringLiteral("Use Version on Disk"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    QAbstractButton* answer = co_await answerOf(box);
    if (answer == keep)
        co_return DiskAnswer::KeepMine;
    if (answer == take)
        co_return DiskAnswer::TakeDisk;
    co_return DiskAnswer::Cancel;
}

QString ScreenplayDocumentAlerts::proposedSavePath(const ScreenplayDocument& document)
{
    QString name = document.displayName();
    if (!name.endsWith(QStringLiteral(".qwg"), Qt::CaseInsensitive))
        name += QStringLiteral(".qwg");
    // An imported script stays apart from the file it came from: it is proposed in the screenplay folder,
    // under a name no file there has yet, since its name is often that of a script already made from the
    // same file, perhaps open in a window.
    if (document.importedSourcePath().isEmpty())
        return name;
    const QDir folder(FileDialogFolder::screenplayFolder());
    const QString base = QFileInfo(name).completeBaseName();
    QString candidate = name;
    for (int number = 2; QFileInfo::exists(folder.filePath(candidate)); ++number)
        candidate = base + QLatin1Char(' ') + QString::number(number) + QStringLiteral(".qwg");
    return folder.filePath(candidate);
}

QCoro::Task<std::optional<QString>> ScreenplayDocumentAlerts::chooseSaveLocation(ScreenplayDocument& document)
{
    auto choosing =
        chooseSaveFile(windowOf(&document), QStringLiteral("Save As"), QStringLiteral("Quirewell Screenplay (*.qwg)"),
                       QStringLiteral("qwg"), proposedSavePath(document));
    co_return co_await choosing;
}

void ScreenplayDocumentAlerts::presentError(ScreenplayDocument* document, const ScreenplayDocumentError& error)
{
    QMessageBox* box = messageBox(windowOf(document), QMessageBox::Warning, error.message, {});
    box->addButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QCoro::Task<bool> ScreenplayDocumentAlerts::offerSaveAs(ScreenplayDocument& document,
                                                        const ScreenplayDocumentError& error)
{
    // An autosave that fails while the writer answers the same message, or chooses where to save
    // instead, says nothing more: the script stays edited and the next one tries again.
    QWidget* window = windowOf(&document);
    if (window && showsSheet(window))
        co_return false;
    QMessageBox* box = messageBox(window, QMessageBox::Warning, error.message,
                                  QStringLiteral("Your changes are still in this window. Choose Save As… to save "
                                                 "them somewhere else."));
    QPushButton* saveAs = box->addButton(QStringLiteral("Save As…"), QMessageBox::AcceptRole);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    box->setDefaultButton(ok);
    // Escape answers OK: both buttons accept, so the box would otherwise have none for it.
    box->setEscapeButton(ok);
    // Saved meanwhile (a later autosave found room on the disk), the script has nothing left that only the
    // window holds: the message, no longer true, goes by itself, as if answered OK.
    QObject::connect(&document, &ScreenplayDocument::editedChanged, box, [box](bool edited) {
        if (!edited)
            box->reject();
    });
    QAbstractButton* answer = co_await answerOf(box);
    co_return answer == saveAs;
}
