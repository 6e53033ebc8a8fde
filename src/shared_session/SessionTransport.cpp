/*
 * Passes document calls on to another transport and looks at each result on the way back. Every
 * call awaits the base, then sends the result through told(), which reports two kinds of error to
 * a callback and returns the result as it came. The callback therefore runs before the caller sees
 * the error.
 */
#include "shared_session/SessionTransport.h"

SessionTransport::SessionTransport(std::shared_ptr<NativeSharedTransport> base,
                                   std::function<void(const NativeSharedSyncError&)> heard)
    : m_base(std::move(base))
    , m_heard(std::move(heard))
{}

template<typename T> NativeCollaborationResult<T> SessionTransport::told(NativeCollaborationResult<T> result) const
{
    // Only the answers that end the session's right to collaborate are told; the engine gets every error.
    if (!result) {
        // An error of another type is not reported, only returned.
        if (const auto* error = result.error().template as<NativeSharedSyncError>()) {
            const auto kind = error->kind();
            if ((kind == NativeSharedSyncError::Kind::collaborationOff
                 || kind == NativeSharedSyncError::Kind::signedOut)
                && m_heard)
                m_heard(*error);
        }
    }
    return result;
}

// The arguments are moved into the base call before the first wait. told() runs after it and reads
// m_heard, so this transport must outlive the task.
auto SessionTransport::snapshot(QString documentId) const -> Task<std::optional<NativeSharedSnapshotRow>>
{
    auto call = m_base->snapshot(std::move(documentId));
    co_return told(co_await call);
}

auto SessionTransport::changes(QString documentId, qint64 after) const -> Task<NativeSharedChangesPage>
{
    auto call = m_base->changes(std::move(documentId), after);
    co_return told(co_await call);
}

auto SessionTransport::postChange(QString documentId, NativeSharedChangeUpload upload) const -> Task<NativePostedChange>
{
    auto call = m_base->postChange(std::move(documentId), std::move(upload));
    co_return told(co_await call);
}

auto SessionTransport::putSnapshot(QString documentId, NativeSharedSnapshotUpload upload) const -> Task<void>
{
    auto call = m_base->putSnapshot(std::move(documentId), std::move(upload));
    co_return told(co_await call);
}

auto SessionTransport::rotate(QString documentId, NativeRotationUpload upload) const -> Task<void>
{
    auto call = m_base->rotate(std::move(documentId), std::move(upload));
    co_return told(co_await call);
}
