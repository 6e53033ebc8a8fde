// Opening shared scripts: one session and one window per user and script however many ask at once, a
// private window of the script followed into its shared form, and windows stopped by a sign-out back when
// their account signs in again.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/coordinator/CloudSharedEngines.h"
#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/sharing/NativeSharingSteps.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "service/NativeSharedSyncError.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

// An open in flight. Whoever started it runs it; later callers of the same key wait for `finished` and
// read `result`.
struct NativeCloudSyncCoordinator::SharedOpen {
    int id = 0;
    NativeSharedLibraryRow row;
    std::optional<std::expected<SharedWindow, NativeAnyError>> result;
    QPromise<void> finished;
    // The window that shows the first page while the session opens.
    QPointer<ScreenplayDocument> firstPage;
};

namespace {

NativeAnyError documentGone()
{
    return NativeAnyError(NativeCancellationError{});
}

} // namespace

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::openShared(NativeSharedLibraryRow row)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    if (!m_collaboration.enabled)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::collaborationOff()));
    const std::optional<QString> userId = m_deps.sharedAccount ? m_deps.sharedAccount() : std::nullopt;
    if (!userId)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));

    if (ScreenplayDocument* shown = openSharedDocument(row.id, *userId)) {
        bringSharedForward(*shown);
        co_return {};
    }

    // Open as a private cloud script that has since become shared: that window follows.
    if (ScreenplayDocument* privateCopy = openDocument(row.id); privateCopy && !privateCopy->sharedWindow()) {
        auto following = followToShared(row.id, row);
        const QPointer<ScreenplayDocument> followed = co_await following;
        if (!self)
            co_return std::unexpected(documentGone());
        if (followed) {
            bringSharedForward(*followed);
            co_return {};
        }
        if (ScreenplayDocument* shown = openSharedDocument(row.id, *userId)) {
            bringSharedForward(*shown);
            co_return {};
        }
    }

    const std::pair<QString, QString> key{*userId, row.id};
    std::shared_ptr<SharedOpen> open = m_sharedOpens.value(key);
    if (open) {
        // Another call opens this script already: its outcome is this call's too. Only that call removes
        // the entry.
        QFuture<void> finishing = open->finished.future();
        co_await finishing;
    } else {
        // No wait between the look-up and the entry, so no two calls can both start.
        open = std::make_shared<SharedOpen>();
        open->id = ++m_sharedOpenCount;
        open->row = row;
        open->finished.start();
        m_sharedOpens.insert(key, open);
        open->result = co_await openSharedWindow(row, *userId, open);
        open->finished.finish();
        if (self) {
            const auto entry = m_sharedOpens.constFind(key);
            if (entry != m_sharedOpens.constEnd() && (*entry)->id == open->id)
                m_sharedOpens.erase(entry);
        }
    }

    if (!self)
        co_return std::unexpected(documentGone());
    if (!open->result)
        co_return std::unexpected(documentGone());
    if (!*open->result)
        co_return std::unexpected(open->result->error());
    const QPointer<ScreenplayDocument> document = (*open->result)->document;
    if (!document)
        co_return std::unexpected(documentGone());
    bringSharedForward(*document);
    co_return {};
}

QCoro::Task<std::expected<NativeCloudSyncCoordinator::SharedWindow, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedWindow(NativeSharedLibraryRow row, QString userId,
                                             std::shared_ptr<SharedOpen> open)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const std::shared_ptr<CloudSharedEngines> engines = m_deps.sharedEngines;
    const std::expected<CloudSharedSessionRef, NativeAnyError> opened = co_await engines->open(row, userId);
    if (!self)
        co_return std::unexpected(documentGone());
    // The window of the first page is the script's only if the session it waited for opened.
    const QPointer<ScreenplayDocument> firstPage = std::exchange(open->firstPage, nullptr);
    const std::shared_ptr<CloudSharedSessionControl> session = opened ? opened->session : nullptr;
    const bool firstPageKept =
        firstPage && !firstPage->isClosed() && session && engines->session(*firstPage) == session;
    if (firstPage && !firstPageKept && !firstPage->isClosed())
        firstPage->close();
    if (!opened)
        co_return std::unexpected(opened.error());
    if (!session)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::collaborationOff()));

    if (ScreenplayDocument* shown = openSharedDocument(row.id, userId);
        shown && shown != firstPage && engines->session(*shown) == session)
        co_return SharedWindow{shown};

    auto takingIn = takeInStranded(session);
    const std::optional<QString> notice = co_await takingIn;
    if (!self)
        co_return std::unexpected(documentGone());

    // Access, role and the opened model are known only to sessions that show their engine.
    const auto shared = std::dynamic_pointer_cast<CloudSharedSession>(session);
    if (shared)
        NativeSharingSteps::sendOpened(m_deps.analytics, *shared);
    // The window that showed the first page reads the opened script itself.
    if (firstPageKept && firstPage && !firstPage->isClosed()) {
        if (notice)
            firstPage->notices().setStorageNotice(notice);
        co_return SharedWindow{firstPage};
    }
    std::optional<NativeSharedOpened> start;
    if (shared) {
        if (const std::shared_ptr<CloudSharedEngine> engine = shared->engine()) {
            auto asking = engine->opened();
            auto answer = co_await asking;
            if (!self)
                co_return std::unexpected(documentGone());
            if (answer)
                start = std::move(*answer);
        }
    }

    if (!m_deps.documents)
        co_return std::unexpected(documentGone());
    ScreenplayDocument* document = m_deps.documents->makeDocument();
    if (!engines->bind(*document, session, row, start)) {
        document->close();
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::collaborationOff()));
    }
    if (notice)
        document->notices().setStorageNotice(notice);
    if (m_deps.presenter) {
        m_deps.presenter->prepareWindows(*document);
        NativeSharingSteps::observeWindow(*document);
    }
    co_return SharedWindow{document};
}

void NativeCloudSyncCoordinator::showSharedFirstPage(const std::shared_ptr<CloudSharedSessionControl>& session,
                                                     const ScreenplayElementList& lines)
{
    if (!session || !m_deps.documents || !m_deps.sharedEngines)
        return;
    const std::shared_ptr<SharedOpen> open = m_sharedOpens.value({session->userId(), session->documentId()});
    if (!open || open->result || open->firstPage)
        return;
    // Bound before its session has opened, the window takes no typing: it waits for the opened script,
    // which replaces these lines.
    ScreenplayDocument* document = m_deps.documents->makeDocument();
    if (!m_deps.sharedEngines->bind(*document, session, open->row, std::nullopt)) {
        document->close();
        return;
    }
    QuirewellDocumentModel shown = document->model();
    shown.elements = lines;
    document->storageHost().showSharedModel(std::move(shown));
    open->firstPage = document;
    if (m_deps.presenter) {
        m_deps.presenter->prepareWindows(*document);
        NativeSharingSteps::observeWindow(*document);
    }
}

QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedSession(NativeSharedLibraryRow row)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    auto opening = openShared(row);
    const std::expected<void, NativeAnyError> opened = co_await opening;
    if (!opened)
        co_return std::unexpected(opened.error());
    if (!self)
        co_return std::unexpected(documentGone());
    const std::optional<QString> userId = m_deps.sharedAccount ? m_deps.sharedAccount() : std::nullopt;
    if (!userId)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    ScreenplayDocument* document = openSharedDocument(row.id, *userId);
    co_return CloudSharedSessionRef{document ? m_deps.sharedEngines->session(*document) : nullptr};
}

void NativeCloudSyncCoordinator::sharedAccountSignedIn(const QString& userId)
{
    for (ScreenplayDocument* document : documents()) {
        if (!document->sharedWindow())
            continue;
        const std::shared_ptr<CloudSharedSessionControl> session = m_deps.sharedEngines->session(*document);
        if (!session || session->isClosed() || session->userId() != userId)
            continue;
        const std::optional<NativeSharedStop> stopped = session->stopped();
        if (!stopped)
            continue;
        switch (*stopped) {
        case NativeSharedStop::signedOut:
            session->reopen();
            break;
        case NativeSharedStop::sessionEnded:
            session->resume();
            break;
        case NativeSharedStop::removed:
        case NativeSharedStop::collaborationOff:
            break;
        }
    }
}
