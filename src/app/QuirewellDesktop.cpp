/*
 * Shows the application's questions and errors as message boxes, and passes quit replies, web
 * links and library requests on. The boxes use open(), which returns at once instead of running a
 * nested event loop; the close question therefore awaits its answer as a coroutine, and the error
 * box deletes itself. Without a gate or a library callback, those requests do nothing.
 */
#include "app/QuirewellDesktop.h"

#include "app/AppLog.h"
#include "app/QuirewellAppDelegate.h"
#include "app/QuirewellTerminationGate.h"
#include "app/QuirewellWindowActions.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

QuirewellDesktop::QuirewellDesktop(QObject* parent)
    : QObject(parent)
{}

void QuirewellDesktop::replyToApplicationShouldTerminate(bool quit)
{
    if (m_gate)
        m_gate->reply(quit);
}

QCoro::Task<bool> QuirewellDesktop::askCloseLosingSharedChanges()
{
    // QPointer turns null if the box is destroyed while the coroutine waits; the answer is then
    // false, as for Cancel.
    QPointer box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quirewell"),
                                   QStringLiteral("Some changes can't be kept by this computer. Close anyway?"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setObjectName(QStringLiteral("sharedCloseQuestion"));
    QPushButton* close = box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(close);
    // Escape counts as Cancel, while Return picks Close.
    box->setEscapeButton(cancel);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    const bool closeChosen = box && box->clickedButton() == close;
    // Deferred because the coroutine may resume inside the box's own finished signal.
    if (box)
        box->deleteLater();
    co_return closeChosen;
}

void QuirewellDesktop::presentError(const DocumentOpenFailure& failure)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quirewell"), failure.description);
    box->setInformativeText(failure.recoverySuggestion);
    // Once a button is added Qt no longer supplies its own OK, so this branch adds one.
    if (failure.browseEarlierVersions) {
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        QPushButton* browse = box->addButton(QStringLiteral("Browse Earlier Versions…"), QMessageBox::ActionRole);
        // The connection keeps its own copy of the handler, so failure need not outlive this call.
        QObject::connect(browse, &QPushButton::clicked, box, failure.browseEarlierVersions);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

void QuirewellDesktop::openInBrowser(const QUrl& url)
{
    if (!QuirewellAppDelegate::isBrowserLink(url))
        return;
    // A refusal is only logged, without the address.
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcApp) << "the desktop did not open a web link";
}

void QuirewellDesktop::hideLibraryWindow()
{
    if (QWidget* library = QuirewellWindowActions::libraryWindow())
        library->hide();
}

void QuirewellDesktop::showLibrary()
{
    if (m_showLibrary)
        m_showLibrary();
}
