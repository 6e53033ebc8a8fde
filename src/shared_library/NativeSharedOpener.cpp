/*
 * Passes the library's wishes to open a script, show its share sheet or unlock encryption on to
 * three application objects, all held weakly. A coordinator that is gone turns an opening into a
 * signed-out error, while a missing share-sheet book or encryption controller makes the call do
 * nothing or answer false. Opening with a session goes one step further: it wraps the session in
 * an answerer, a callback the caller can keep and use later to approve or refuse access requests.
 */
#include "shared_library/NativeSharedOpener.h"

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/sharing/NativeShareSheetRequests.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_session/NativeSharedSession.h"

#include <QPointer>

namespace {

class CoordinatorOpener final : public NativeSharedOpener {
public:
    CoordinatorOpener(NativeCloudSyncCoordinator* coordinator, NativeShareSheetRequests* shareSheets,
                      NativeEncryptionController* encryption)
        : m_coordinator(coordinator)
        , m_shareSheets(shareSheets)
        , m_encryption(encryption)
    {}

    QCoro::Task<std::expected<void, NativeAnyError>> openShared(NativeSharedLibraryRow row) override
    {
        const QPointer<NativeCloudSyncCoordinator> coordinator = m_coordinator;
        if (!coordinator)
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
        auto opening = coordinator->openShared(std::move(row));
        co_return co_await opening;
    }

    QCoro::Task<std::expected<NativeSharedLibrary::OpenedSession, NativeAnyError>>
    openSharedSession(NativeSharedLibraryRow row) override
    {
        using Answer = NativeSharedLibrary::OpenedSession;
        const QPointer<NativeCloudSyncCoordinator> coordinator = m_coordinator;
        if (!coordinator)
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
        auto opening = coordinator->openSharedSession(std::move(row));
        const auto opened = co_await opening;
        if (!opened)
            co_return std::unexpected(opened.error());
        // A null session and one of another kind both fail this cast. The caller then gets an
        // empty answer, which is a success without an answerer and not an error.
        const auto session = std::dynamic_pointer_cast<NativeSharedSession>(opened->session);
        if (!session)
            co_return Answer();
        // The shared pointer in the capture keeps the session alive as long as the answerer.
        // Captures belong to the closure and not to the coroutine's frame, so the answerer must
        // outlive any task it has returned.
        NativeSharedLibrary::Answerer answer =
            [session](NativeAccessRequest request, bool approve) -> QCoro::Task<std::expected<void, NativeAnyError>> {
            auto answering = session->answer(std::move(request), approve);
            const auto answered = co_await answering;
            if (!answered)
                co_return std::unexpected(NativeAnyError(answered.error()));
            co_return std::expected<void, NativeAnyError>();
        };
        co_return Answer{std::move(answer)};
    }

    void requestShareSheet(const QString& documentId) override
    {
        if (m_shareSheets)
            m_shareSheets->request(documentId);
    }

    bool encryptionLocked() const override
    {
        // Without an encryption controller the answer is false, the same as for one that is not
        // locked.
        return m_encryption && m_encryption->status().is(NativeEncryptionController::Status::Kind::locked);
    }

    void presentUnlock() override
    {
        if (m_encryption)
            m_encryption->presentUnlock();
    }

private:
    QPointer<NativeCloudSyncCoordinator> m_coordinator;
    QPointer<NativeShareSheetRequests> m_shareSheets;
    QPointer<NativeEncryptionController> m_encryption;
};

} // namespace

std::shared_ptr<NativeSharedOpener> NativeSharedOpener::of(NativeCloudSyncCoordinator* coordinator,
                                                           NativeShareSheetRequests* shareSheets,
                                                           NativeEncryptionController* encryption)
{
    return std::make_shared<CoordinatorOpener>(coordinator, shareSheets, encryption);
}
