/*
 * Assembles a member's keyring from a bundle of parts and hands it out by shared pointer. Key
 * lookups, whether immediate or as tasks, answer that no key is held, for any generation asked.
 */
#include "crypto/shared/keys/NativeMemberKeyring.h"

#include "shared/engine/NativeSharedLocalStore.h"

std::shared_ptr<NativeMemberKeyring> NativeMemberKeyring::make(Parts parts)
{
    return std::shared_ptr<NativeMemberKeyring>(new NativeMemberKeyring(std::move(parts)));
}

// Takes the bundle by value and moves each field out once, so the order in which the members are
// initialised does not matter.
NativeMemberKeyring::NativeMemberKeyring(Parts parts)
    : m_documentId(std::move(parts.documentId)), m_userId(std::move(parts.userId)), m_store(std::move(parts.store)),
      m_directory(std::move(parts.directory)), m_sealerRole(std::move(parts.sealerRole)),
      m_membership(std::move(parts.membership)), m_summary(std::move(parts.summary)),
      m_reportUnopenableWrap(std::move(parts.reportUnopenableWrap)), m_rotations(std::move(parts.rotations))
{
    // The identity belongs to m_state and not to a member of its own, so it is moved in once
    // m_state exists.
    m_state.identity = std::move(parts.identity);
}

auto NativeMemberKeyring::summaries(std::optional<NativeSharedLibraryRow>, QString, FetchRow) -> Summary { return {}; }
std::optional<NativeSharedDocumentKey> NativeMemberKeyring::heldCurrent() const { return std::nullopt; }
std::optional<NativeSharedDocumentKey> NativeMemberKeyring::opened(qint64) const { return std::nullopt; }
auto NativeMemberKeyring::refresh() -> Task<std::optional<NativeSharedDocumentKey>> { co_return std::nullopt; }
auto NativeMemberKeyring::forGeneration(qint64) -> Task<std::optional<NativeSharedDocumentKey>> { co_return std::nullopt; }
auto NativeMemberKeyring::confirm(qint64) -> Task<std::optional<NativeSharedDocumentKey>> { co_return std::nullopt; }
// Reports a missing key through NativeHeldKey's own notHeld() value, where the lookups above use
// nullopt.
QCoro::Task<NativeHeldKey> NativeMemberKeyring::heldKey(qint64) { co_return NativeHeldKey::notHeld(); }
void NativeMemberKeyring::letGoOfIdentity() {}
void NativeMemberKeyring::signOut() {}
bool NativeMemberKeyring::unreachable(const NativeAnyError&) { return false; }
bool NativeMemberKeyring::isValidGeneration(qint64) { return false; }
void NativeMemberKeyring::wipeLent(QByteArray&) {}
std::optional<NativeMemberKeyring::Payload> NativeMemberKeyring::currentPayload() const { return std::nullopt; }
