/*
 * Translates between the coordinator's abstract sessions and the application's registry of real
 * ones. Sessions going out are wrapped in a new adapter, and a session coming in is cast back to
 * that adapter to reach the one it wraps. A missing registry yields null or does nothing.
 */
#include "app/QuirewellSharedRegistry.h"

#include "app/QuirewellSharedSession.h"
#include "shared_session/NativeSharedEngines.h"

QuirewellSharedRegistry::QuirewellSharedRegistry(std::shared_ptr<NativeSharedEngines> registry)
    : m_registry(std::move(registry))
{}

QCoro::Task<std::shared_ptr<CloudSharedSession>> QuirewellSharedRegistry::open(NativeSharedLibraryRow row,
                                                                               QString userId)
{
    const std::shared_ptr<NativeSharedEngines> registry = m_registry;
    if (!registry)
        co_return std::shared_ptr<CloudSharedSession>();
    auto opening = registry->openSession(std::move(row), std::move(userId));
    const NativeSharedEngines::Result opened = co_await opening;
    // A failed opening and one without a session both come back as null, so the caller doesn't
    // learn the reason.
    if (!opened || !opened->session)
        co_return std::shared_ptr<CloudSharedSession>();
    co_return std::make_shared<QuirewellSharedSession>(opened->session);
}

void QuirewellSharedRegistry::becomeShared(ScreenplayDocument& document, std::shared_ptr<CloudSharedSession> session,
                                           const NativeSharedLibraryRow& row,
                                           std::optional<CloudSharedEngine::Opened> opened)
{
    // Only a session wrapped by this application's adapter can be bound; null or another
    // implementation leaves the document as it was.
    const auto own = std::dynamic_pointer_cast<QuirewellSharedSession>(session);
    if (!m_registry || !own)
        return;
    // The registry's binding gives the document its shared window.
    m_registry->bind(document, own->session(), row, opened);
}

std::shared_ptr<CloudSharedSession> QuirewellSharedRegistry::sessionOf(const ScreenplayDocument& document) const
{
    if (!m_registry)
        return nullptr;
    auto session = std::dynamic_pointer_cast<NativeSharedSession>(m_registry->session(document));
    if (!session)
        return nullptr;
    // Each call makes a new wrapper, so two results for one document differ as pointers while
    // sharing the same session.
    return std::make_shared<QuirewellSharedSession>(std::move(session));
}
