// The AutoSave switch's two moves, the questions before them, and the library windows' move commands.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeAutoSaveConfirmation.h"
#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "reporting/support/NativeSupportLog.h"

#include <QFileInfo>

namespace {

// The text a failed move shows the writer.
QString failureText(const NativeAnyError& error)
{
    // The first type that matches wins, so a NativeCloudScriptSyncError gives its own description
    // before the document and cloud forms are tried.
    if (const auto* own = error.as<NativeCloudScriptSyncError>())
        return own->errorDescription();
    if (const auto* document = error.as<ScreenplayDocumentError>())
        return document->message;
    if (const auto cloud = error.cloudError())
        return cloud->errorDescription();
    // An error of none of these types still gets a sentence, with the name NativeSupportLog gives
    // it in brackets so the writer can quote it.
    return QStringLiteral("The script could not be moved. (%1)").arg(NativeSupportLog::name(error));
}

} // namespace

// The answer comes back through `then`, which may be empty. Without a presenter it runs with false
// before this method returns, so callers must be ready for an answer inside the call.
void NativeCloudSyncCoordinator::present(const NativeCloudAlert& alert, ScreenplayDocument* document,
                                         std::function<void(bool)> then)
{
    if (!m_deps.presenter) {
        // Without windows nobody can confirm.
        if (then)
            then(false);
        return;
    }
    m_deps.presenter->present(alert, document, std::move(then));
}

// An empty path stands for "no place chosen" and is also the answer when there is no presenter or
// no document. Callers treat it as a cancelled move.
void NativeCloudSyncCoordinator::chooseLocation(ScreenplayDocument* document,
                                                std::function<void(std::optional<QString>)> then)
{
    if (!m_deps.presenter || !document) {
        if (then)
            then(std::nullopt);
        return;
    }
    const QString title = document->model().meta.title;
    // The panel starts in the screenplay folder when one can be found.
    const std::optional<QString> suggested =
        m_deps.newFilePath ? m_deps.newFilePath(title, std::nullopt) : std::nullopt;
    const QString directory = suggested ? QFileInfo(*suggested).absolutePath() : QString();
    m_deps.presenter->chooseSaveLocation(NativeAutoSaveConfirmation::location(title, directory), document,
                                         std::move(then));
}

void NativeCloudSyncCoordinator::turnOnAutoSave(ScreenplayDocument& target)
{
    // Scripts already in the cloud and shared windows end here without a question. moveFile and
    // moveCloudScript rely on this, since they call in without checking the storage first.
    if (target.storage() != NativeScriptStorage::ThisComputer || target.sharedWindow())
        return;
    // The switch itself says why it cannot be used.
    if (autoSaveAvailability(NativeScriptStorage::ThisComputer).kind != NativeAutoSaveAvailability::Kind::Available)
        return;
    // The answer may come long after this call, when the window or the coordinator is gone, so the
    // callback holds guarded pointers and tests both.
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const QPointer<ScreenplayDocument> document(&target);
    // The second argument tells the confirmation whether the script has a file on disk, which
    // moveToCloud would put in the trash after the move.
    const NativeCloudAlert alert =
        NativeAutoSaveConfirmation::turningOn(target.model().meta.title, !target.filePath().isEmpty());
    present(alert, &target, [self, document](bool confirmed) {
        if (!confirmed || !self || !document)
            return;
        // The pointers are parameters and not captures: a coroutine keeps its parameters in its
        // own frame, while captures would die with the temporary lambda at the first wait.
        [](QPointer<NativeCloudSyncCoordinator> self, QPointer<ScreenplayDocument> document) -> QCoro::Task<void> {
            auto move = self->moveToCloud(document);
            const auto moved = co_await move;
            // A cancelled move stays silent. The coordinator is tested again because it may have
            // gone during the wait.
            if (!moved && !moved.error().isCancellation() && self && self->m_deps.presenter)
                self->m_deps.presenter->presentError(document, failureText(moved.error()));
        }(self, document);
    });
}

// Two answers are needed, the confirmation and then a place for the file. Nothing about the script
// changes until both are given, so a refusal at either step leaves it in the cloud.
void NativeCloudSyncCoordinator::turnOffAutoSave(ScreenplayDocument& target)
{
    if (target.storage() != NativeScriptStorage::Cloud)
        return;
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const QPointer<ScreenplayDocument> document(&target);
    present(NativeAutoSaveConfirmation::turningOff(target.model().meta.title), &target,
            [self, document](bool confirmed) {
                if (!confirmed || !self || !document)
                    return;
                self->chooseLocation(document, [self, document](std::optional<QString> path) {
                    if (!path || !self || !document)
                        return;
                    [](QPointer<NativeCloudSyncCoordinator> self, QPointer<ScreenplayDocument> document,
                       QString path) -> QCoro::Task<void> {
                        // With a destination given, moveToThisComputer does not look for a free
                        // file name, so the directory argument stays empty.
                        auto move = self->moveToThisComputer(document, path, std::nullopt);
                        const auto moved = co_await move;
                        if (!moved && !moved.error().isCancellation() && self && self->m_deps.presenter)
                            self->m_deps.presenter->presentError(document, failureText(moved.error()));
                    }(self, document, *path);
                });
            });
}

// Opens the script first and then takes the same path as the switch, so the writer is asked as
// usual. A file whose storage already matches the target is opened and nothing more happens.
void NativeCloudSyncCoordinator::moveFile(const QString& path, NativeScriptStorage target)
{
    if (!m_deps.documents)
        return;
    // The coroutine runs at once up to its first wait, so `self` and the documents controller
    // checked above can be used here without another test. After the wait `self` must be tested.
    [](QPointer<NativeCloudSyncCoordinator> self, QString path, NativeScriptStorage target) -> QCoro::Task<void> {
        auto opening = self->m_deps.documents->openDocument(path, true);
        const auto opened = co_await opening;
        if (!self)
            co_return;
        if (!opened) {
            // No document came of it, so the message belongs to no window.
            if (self->m_deps.presenter)
                self->m_deps.presenter->presentError(nullptr, opened.error().message);
            co_return;
        }
        ScreenplayDocument* document = opened->document;
        if (!document)
            co_return;
        if (target == NativeScriptStorage::ThisComputer)
            self->turnOffAutoSave(*document);
        else
            self->turnOnAutoSave(*document);
    }(this, path, target);
}

// The cloud counterpart of moveFile: the script is opened by id, and the switch's own guards and
// questions decide the rest.
void NativeCloudSyncCoordinator::moveCloudScript(const QString& documentId, NativeScriptStorage target)
{
    [](QPointer<NativeCloudSyncCoordinator> self, QString documentId, NativeScriptStorage target) -> QCoro::Task<void> {
        auto opening = self->open(documentId);
        const auto opened = co_await opening;
        if (!self)
            co_return;
        if (!opened) {
            // A cancelled opening ends without a message; other failures are shown with no window
            // to belong to.
            if (!opened.error().isCancellation() && self->m_deps.presenter)
                self->m_deps.presenter->presentError(nullptr, failureText(opened.error()));
            co_return;
        }
        // The result of the opening is used only for success or failure; the document is looked up
        // by its id, and without one there is nothing to move.
        ScreenplayDocument* document = self->openDocument(documentId);
        if (!document)
            co_return;
        if (target == NativeScriptStorage::ThisComputer)
            self->turnOffAutoSave(*document);
        else
            self->turnOnAutoSave(*document);
    }(this, documentId, target);
}
