/*
 * Connects the local library to the document controller: opening requests go in, and the
 * controller's refresh signal comes back out as a library notification. The controller is held
 * through a QPointer, so each call checks that it still exists and otherwise fails or does
 * nothing.
 */
#include "library/LocalDocumentControllerOpening.h"

#include "library/LibraryLog.h"
#include "library/LibraryNotifications.h"
#include "document/ScreenplayDocumentController.h"

namespace {

// Takes its arguments by value because the coroutine can outlive the call that started it. Nobody
// awaits the result, so a failure is only logged.
QCoro::Task<void> openCreated(QPointer<ScreenplayDocumentController> controller, QString path)
{
    if (!controller)
        co_return;
    auto opening = controller->openDocument(path, true);
    const auto opened = co_await std::move(opening);
    if (!opened)
        qCWarning(lcLibrary) << "the new script" << path << "did not open:" << opened.error().detail;
}

} // namespace

LocalDocumentControllerOpening::LocalDocumentControllerOpening(ScreenplayDocumentController& controller,
                                                               LibraryNotifications& notifications)
    : m_controller(&controller)
{
    // Both are the application's; the notifications outlive the controller's signals to them.
    QObject::connect(&controller, &ScreenplayDocumentController::localLibraryNeedsRefresh, &notifications,
                     [notifications = &notifications] {
                         notifications->post(QString::fromLatin1(LibraryNotifications::localLibraryNeedsRefresh));
                     });
}

QCoro::Task<std::expected<void, LocalLibraryError>> LocalDocumentControllerOpening::open(QString path)
{
    // A controller that is gone gives an open error with an empty reason; a failed opening below
    // carries the controller's own message.
    if (!m_controller)
        co_return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::open, path, {}});
    auto opening = m_controller->openDocument(path, true);
    const auto opened = co_await std::move(opening);
    if (!opened)
        co_return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::open, path, opened.error().message});
    co_return {};
}

void LocalDocumentControllerOpening::showCreated(const QString& path, const QuirewellDocumentModel&)
{
    // Not awaited: the caller goes on while the script is still opening.
    openCreated(m_controller, path);
}

QStringList LocalDocumentControllerOpening::recentDocumentPaths() const
{
    return m_controller ? m_controller->recentDocumentPaths() : QStringList();
}

void LocalDocumentControllerOpening::noteRecentDocument(const QString& path)
{
    if (m_controller)
        m_controller->noteNewRecentDocument(path);
}
