/*
 * Builds the member key ring of one row and reads the membership that the script's kept record
 * holds. The ring gets its answers through callbacks: a sealer's role from the member list, the
 * membership from the local store, and the row, wrap reports and rotations from the service with a
 * token. The ring and its membership callback need each other, so the callback captures a holder
 * that is filled once the ring exists. Both membership readers load the record, find the key of
 * its generation and open the snapshot with it; they differ in how finely they tell failures
 * apart.
 */
#include "shared_library/NativeSharedRows.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_library/NativeKeyringHolder.h"
#include "shared_library/NativeLibraryMemberList.h"
#include "shared_library/NativeLibraryOnce.h"
#include "shared_library/NativeLibraryTrusted.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared_session/SessionWithToken.h"

namespace NativeSharedRows {

namespace {

using SessionWithToken::withToken;

// Looks in the list, refetches it at most once per ring, then looks again. A failed look-up counts
// as no role, so the caller gets no error from here. With two unknown sealers in turn, the first
// costs a refresh and the second ends at once with none.
QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>>
sealerRole(std::shared_ptr<NativeLibraryMemberList> list, std::shared_ptr<NativeLibraryOnce> once, QString userId)
{
    auto first = list->role(userId);
    if (const auto role = co_await first; role && *role)
        co_return *role;
    // One refetch per key ring, for the first look-up that finds nothing.
    if (once->value())
        co_return std::optional<NativeSharedRole>();
    // Set before the wait, so a look-up that starts while the refresh is under way does not start
    // a second one.
    once->set();
    auto refreshing = list->refresh();
    // The refresh's own result is dropped: the second look-up shows whether it helped.
    co_await refreshing;
    auto again = list->role(userId);
    const auto role = co_await again;
    co_return role ? *role : std::optional<NativeSharedRole>();
}

} // namespace

std::shared_ptr<NativeMemberKeyring>
keyring(const NativeSharedLibraryRow& row, const QString& userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
        std::shared_ptr<NativeSharedLocalStore> store, std::shared_ptr<NativeKeyDirectory> directory,
        std::shared_ptr<NativeLibraryMemberList> list, std::shared_ptr<const NativeCollaborationAPI> api,
        NativeLibraryToken token)
{
    const auto holder = std::make_shared<NativeKeyringHolder>();
    const auto once = std::make_shared<NativeLibraryOnce>();
    const QString documentId = row.id;

    NativeMemberKeyring::Parts parts;
    parts.documentId = documentId;
    parts.userId = userId;
    parts.identity = std::move(identity);
    // Copied, not moved, because the membership callback below takes the same store.
    parts.store = store;
    parts.directory = std::make_shared<NativeLibraryTrusted>(std::move(directory));
    parts.sealerRole = [list, once](QString sealer) { return sealerRole(list, once, std::move(sealer)); };
    parts.membership = recordMembership(store, documentId, userId, [holder] { return holder->get(); });
    parts.summary = NativeMemberKeyring::summaries(row, documentId, [api, token, documentId] {
        return withToken<NativeSharedLibraryRow>(
            token, [api, documentId](const QString& answer) { return api->sharedRow(documentId, answer); });
    });
    parts.reportUnopenableWrap = [api, token, documentId](QString wrappedKey) {
        return withToken<void>(token, [api, documentId, wrappedKey = std::move(wrappedKey)](const QString& answer) {
            return api->reportUnopenableWrap(documentId, wrappedKey, answer);
        });
    };
    parts.rotations = [api, token, documentId] {
        return withToken<NativeRotationHistory>(
            token, [api, documentId](const QString& answer) { return api->rotationHistory(documentId, answer); });
    };
    std::shared_ptr<NativeMemberKeyring> made = NativeMemberKeyring::make(std::move(parts));
    // The holder can be filled only after the ring is made. A membership question that finds no
    // ring in it answers unreadable.
    holder->set(made);
    return made;
}

MembershipQuestion recordMembership(std::shared_ptr<NativeSharedLocalStore> store, QString documentId, QString userId,
                                    std::function<std::shared_ptr<NativeMemberKeyring>()> keyring)
{
    return [store, documentId, userId, keyring]() -> QCoro::Task<std::expected<MembershipAnswer, NativeAnyError>> {
        // The outer optional is set and the inner one empty: a record is there but cannot be read.
        // A plain MembershipAnswer() leaves the outer one empty, which says nothing about a
        // record.
        const MembershipAnswer unreadable{std::optional<NativeSharedMembership>()};
        auto loading = store->load(documentId);
        const auto loaded = co_await loading;
        // A record file that does not read is no record here: the script's opening sets it aside.
        if (!loaded && loaded.error().kind == NativeSharedStoreError::Kind::unreadable)
            co_return MembershipAnswer();
        // Any other load failure leaves open whether a record exists, so it must not pass for an
        // absent one.
        if (!loaded)
            co_return unreadable;
        if (!*loaded)
            co_return MembershipAnswer();
        const std::shared_ptr<NativeMemberKeyring> ring = keyring();
        if (!ring)
            co_return unreadable;
        // The key asked for is that of the record's generation, which need not be the ring's
        // current one.
        auto asking = ring->heldKey((*loaded)->generation);
        const NativeHeldKey held = co_await asking;
        switch (held.kind) {
        case NativeHeldKey::Kind::key:
            // A record whose snapshot does not read is there but unreadable.
            co_return MembershipAnswer(membership(**loaded, *held.value, documentId, userId));
        case NativeHeldKey::Kind::unopenable:
            co_return unreadable;
        // A key that is not held leaves the question open, while one that cannot be opened makes
        // the record unreadable.
        case NativeHeldKey::Kind::notHeld:
            break;
        }
        co_return MembershipAnswer();
    };
}

// Each miss on the way gives the same answer, unreadable: no key ring, a failed load, no record,
// no key for its generation, or a snapshot that does not read. Only a membership actually read
// becomes a record.
QCoro::Task<NativeWrapMembership> wrapMembership(std::shared_ptr<NativeSharedLocalStore> store, QString documentId,
                                                 QString userId, std::shared_ptr<NativeSharedKeyring> keyring)
{
    if (!keyring)
        co_return NativeWrapMembership::unreadable();
    auto loading = store->load(documentId);
    const auto loaded = co_await loading;
    if (!loaded || !*loaded)
        co_return NativeWrapMembership::unreadable();
    auto opening = keyring->forGeneration((*loaded)->generation);
    const auto key = co_await opening;
    if (!key || !*key)
        co_return NativeWrapMembership::unreadable();
    std::optional<NativeSharedMembership> read = membership(**loaded, **key, documentId, userId);
    if (!read)
        co_return NativeWrapMembership::unreadable();
    co_return NativeWrapMembership::record(std::move(*read));
}

} // namespace NativeSharedRows
