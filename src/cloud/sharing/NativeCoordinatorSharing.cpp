/*
 * Attaches the share operations to a sync coordinator. The operations live as a direct child
 * object of the coordinator and reach it through a host that forwards their calls. Both public
 * functions go through the same lookup, which creates the pair on first use, so they may be called
 * in either order and meet the same objects. Once the coordinator has gone, the host answers with
 * null, false or an empty value.
 */
#include "cloud/sharing/NativeCoordinatorSharing.h"

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sync/NativeCloudScriptSync.h"

namespace {

// The coordinator as the share operations' host.
class CoordinatorHost final : public CloudSharingHost {
public:
    explicit CoordinatorHost(NativeCloudSyncCoordinator& coordinator)
        : m_coordinator(&coordinator)
    {
        // Stays null when the coordinator's shared engines are missing or of another type; the
        // operations test for that.
        m_services.sessions = std::dynamic_pointer_cast<CloudSharedSessions>(coordinator.dependencies().sharedEngines);
    }

    void install(CloudSharingServices services)
    {
        // Services are replaced as a whole, except that sessions taken from the coordinator are
        // kept when the new set brings none.
        if (!services.sessions)
            services.sessions = m_services.sessions;
        m_services = std::move(services);
    }

    std::optional<Account> account() override
    {
        if (!m_coordinator)
            return std::nullopt;
        const std::optional<NativeCloudAccountContext> context = m_coordinator->account();
        if (!context)
            return std::nullopt;
        return Account{context->userId, context->store, context->copies};
    }
    std::shared_ptr<NativeCloudScriptSync> sync(const QString& documentId) override
    {
        return m_coordinator ? m_coordinator->sync(documentId) : nullptr;
    }
    void forgetSync(const QString& documentId) override
    {
        // Without a host and with nothing waiting, the coordinator's next idle sweep lets it go.
        if (!m_coordinator)
            return;
        const auto& syncs = m_coordinator->syncs();
        const auto found = syncs.constFind(documentId);
        if (found != syncs.constEnd() && *found)
            (*found)->setHost(nullptr);
    }
    void refreshQueueDepth() override
    {
        if (m_coordinator)
            m_coordinator->refreshQueueDepth();
    }
    void updateLive() override
    {
        if (m_coordinator)
            m_coordinator->updateLive();
    }
    bool collaborationEnabled() const override { return m_coordinator && m_coordinator->collaboration().enabled; }
    NativeAnalytics* analytics() const override
    {
        return m_coordinator ? m_coordinator->dependencies().analytics : nullptr;
    }
    const CloudSharingServices& services() const override { return m_services; }
    ScreenplayDocument* openDocument(const QString& documentId) override
    {
        return m_coordinator ? m_coordinator->openDocument(documentId) : nullptr;
    }
    ScreenplayDocument* openSharedDocument(const QString& documentId, const QString& userId) override
    {
        return m_coordinator ? m_coordinator->openSharedDocument(documentId, userId) : nullptr;
    }
    void bringSharedForward(ScreenplayDocument& document) override
    {
        if (m_coordinator)
            m_coordinator->bringSharedForward(document);
    }
    QCoro::Task<std::expected<void, NativeAnyError>> moveToCloud(ScreenplayDocument& document) override
    {
        // A missing coordinator is reported as a cancellation, which shareNow treats like any
        // other failed move.
        const QPointer<NativeCloudSyncCoordinator> coordinator = m_coordinator;
        if (!coordinator)
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        auto moving = coordinator->moveToCloud(&document);
        std::expected<void, NativeAnyError> moved = co_await moving;
        co_return moved;
    }

private:
    // Becomes null by itself when the coordinator is destroyed, which matters because the host is
    // shared and may outlive it.
    QPointer<NativeCloudSyncCoordinator> m_coordinator;
    CloudSharingServices m_services;
};

struct Installed {
    NativeCloudSharing* sharing = nullptr;
    std::shared_ptr<CoordinatorHost> host;
};

Installed find(NativeCloudSyncCoordinator& coordinator)
{
    // The child object itself serves as the record of what is installed, so no separate table has
    // to be kept in step with the coordinator's lifetime.
    auto* sharing = coordinator.findChild<NativeCloudSharing*>(QString(), Qt::FindDirectChildrenOnly);
    // The static cast relies on this child having been created below with a CoordinatorHost. A
    // NativeCloudSharing with another host must not be made a direct child of the coordinator.
    if (sharing)
        return {sharing, std::static_pointer_cast<CoordinatorHost>(sharing->host())};
    auto host = std::make_shared<CoordinatorHost>(coordinator);
    // The coordinator is the parent and deletes this object with itself.
    sharing = new NativeCloudSharing(host, &coordinator);
    // Passes both signals on, so listeners need to know only the coordinator. They are connected
    // once, at creation, and not on later lookups.
    QObject::connect(sharing, &NativeCloudSharing::cloudLibraryNeedsRefresh, &coordinator,
                     &NativeCloudSyncCoordinator::cloudLibraryNeedsRefresh);
    QObject::connect(sharing, &NativeCloudSharing::documentReidentified, &coordinator,
                     &NativeCloudSyncCoordinator::documentsReidentified);
    return {sharing, host};
}

} // namespace

void NativeCoordinatorSharing::install(NativeCloudSyncCoordinator& coordinator, CloudSharingServices services)
{
    find(coordinator).host->install(std::move(services));
}

// The reference is valid for as long as the coordinator lives.
NativeCloudSharing& NativeCoordinatorSharing::of(NativeCloudSyncCoordinator& coordinator)
{
    return *find(coordinator).sharing;
}
