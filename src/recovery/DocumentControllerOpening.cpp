/*
 * Opens scripts for the recovery area through a document controller that it does not own and that
 * may disappear first. openFile() answers through a callback run by a coroutine, openUntitled()
 * through its return value. Both wrap the document with ScreenplayDocumentLink and give null when
 * the controller is gone.
 */
#include "recovery/DocumentControllerOpening.h"

#include "document/ScreenplayDocumentController.h"
#include "recovery/RecoveryLog.h"
#include "recovery/ScreenplayDocumentLink.h"

namespace {

// The parameters are taken by value because the coroutine may outlive the caller's path. Each way
// out calls done once, with null on failure.
QCoro::Task<void> openAndReport(QPointer<ScreenplayDocumentController> controller, QString path,
                                RecoveryDocumentOpening::Opened done)
{
    if (!controller) {
        done(nullptr);
        co_return;
    }
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto opening = controller->openDocument(path, true);
    const auto opened = co_await opening;
    if (!opened) {
        qCInfo(lcRecovery) << "a script with unsaved work could not be opened:" << opened.error().detail;
        done(nullptr);
        co_return;
    }
    done(ScreenplayDocumentLink::of(opened->document));
}

} // namespace

DocumentControllerOpening::DocumentControllerOpening(ScreenplayDocumentController* controller)
    : m_controller(controller)
{}

void DocumentControllerOpening::openFile(const QString& path, Opened done)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    openAndReport(m_controller, path, std::move(done));
}

std::shared_ptr<RecoveryDocument> DocumentControllerOpening::openUntitled(const QuirewellDocumentModel& model,
                                                                          const QString& displayName)
{
    if (!m_controller)
        return nullptr;
    return ScreenplayDocumentLink::of(m_controller->openUntitled(model, displayName));
}
