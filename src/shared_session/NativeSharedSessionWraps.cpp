// Key wraps: the session's wrap scheduler, its run body's view of the membership record, and each
// finished run taken into the state.

#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapMembership.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "platform/NativeAnalytics.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionWrapRun.h"

#include <algorithm>

namespace {

// Key-wrap runs follow one another at this interval at the latest.
constexpr double WrapInterval = 120;
constexpr qint64 LargestCount = 1'000'000;

} // namespace

std::shared_ptr<NativeWrapScheduler> NativeSharedSession::makeScheduler()
{
    const SessionWrapRun body{
        m_userId, m_documentId, m_directory, std::dynamic_pointer_cast<NativeMemberKeyring>(m_keyring),
        m_shared, m_store,      m_api,       m_token,
        m_holdLog};
    std::shared_ptr<NativeWrapScheduler> scheduler = NativeWrapScheduler::make(
        m_userId, m_clock, WrapInterval, [body]() { return body.run(); }, m_wrapRuns);

    // The analytics are the application's: read through the session, which holds them weakly and lets go
    // of them as it leaves the application.
    scheduler->addListener([weak = weak_from_this()](const NativeWrapRun& run) {
        if (run.wrapped < 1)
            return;
        MainThread::post([weak, wrapped = run.wrapped] {
            const std::shared_ptr<NativeSharedSession> session = weak.lock();
            if (const std::shared_ptr<NativeAnalytics> analytics = session ? session->m_analytics.lock() : nullptr)
                analytics->capture(
                    QStringLiteral("shared_wraps_sealed"),
                    {{QStringLiteral("count"), NativeAnalyticsValue::count(std::min(wrapped, LargestCount))}});
        });
    });
    scheduler->addListener([weak = weak_from_this()](const NativeWrapRun& run) {
        MainThread::post([weak, run] {
            if (const std::shared_ptr<NativeSharedSession> session = weak.lock())
                session->wrapsRan(run);
        });
    });
    return scheduler;
}

QCoro::Task<std::expected<NativeWrapMembership, NativeAnyError>>
NativeSharedSession::wrapMembership(std::shared_ptr<SessionShared> shared, QString documentId, QString asked)
{
    if (asked != documentId)
        co_return NativeWrapMembership::unreadable();
    const std::shared_ptr<NativeSharedDocumentEngine> engine = shared->engine();
    if (!engine)
        co_return NativeWrapMembership::unreadable();
    if (engine->removed() || !engine->isReadable())
        co_return NativeWrapMembership::unreadable();
    auto reading = engine->heads();
    const AutomergeHeads heads = co_await reading;
    // Nothing loaded yet: what the script records cannot be told.
    if (heads.isEmpty())
        co_return NativeWrapMembership::unreadable();

    auto read = std::make_shared<std::optional<SharedResult<std::optional<NativeSharedMembership>>>>();
    auto opening =
        engine->reading([read](AutomergeDocument& doc) { *read = NativeSharedScriptModel::membership(doc); });
    // Not readable any more since the first look.
    if (!co_await opening || !*read)
        co_return NativeWrapMembership::unreadable();
    const SharedResult<std::optional<NativeSharedMembership>>& record = **read;
    if (!record)
        co_return std::unexpected(NativeAnyError(record.error()));
    if (!*record)
        co_return NativeWrapMembership::noRecord();
    co_return NativeWrapMembership::record(**record);
}

void NativeSharedSession::wrapsRan(const NativeWrapRun& run)
{
    if (m_closed || m_state.stopped)
        return;
    setState([&](NativeSharedSessionState& state) { state.held = run.held; });
    // A key the run found reset or held shows among the key changes.
    auto reading = [](std::shared_ptr<NativeSharedSession> session) -> QCoro::Task<void> {
        auto changes = session->readKeyChanges();
        co_await changes;
    };
    reading(shared_from_this());
}
