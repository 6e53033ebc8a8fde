/*
 * Runs a member key ring against a reference service over the real client. One account signs in,
 * gets an identity key pair, seals a script key to itself and shares the script, so the service
 * holds a wrap to hand back. Two rings then read it: one fetches the row itself, the other starts
 * from a damaged copy of the row and has to report it. The service's request log shows what each
 * refresh sent, so the log is cleared just before the calls being counted.
 */
#include "KeyringSupport.h"

#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeKeyDirectory.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "crypto/E2EEAccountKey.h"
#include "service/NativeCloudAPIClient.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Doc = u"quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_qs;

// Puts the finished result inside an optional, so the caller strips the wait's layer with one
// dereference and can still test the result itself for an error.
QCoro::Task<std::optional<NativeIdentityRequests::Result>>
settledRequest(QCoro::Task<NativeIdentityRequests::Result> task)
{
    NativeIdentityRequests::Result result = co_await std::move(task);
    co_return std::optional(std::move(result));
}

// A free coroutine taking its arguments by value keeps the client and token in its own frame. A
// coroutine lambda would reach its captures through the lambda object, which may be gone when the
// task resumes. The two helpers below follow the same pattern.
NativeSharedKeyring::Task<NativeSharedLibraryRow> fetchRow(std::shared_ptr<const NativeCollaborationAPI> api,
                                                           QString token)
{
    auto asking = api->sharedRow(Doc, token);
    co_return co_await std::move(asking);
}

NativeSharedKeyring::Task<void> reportWrap(std::shared_ptr<const NativeCollaborationAPI> api, QString token,
                                           QString wrappedKey)
{
    auto reporting = api->reportUnopenableWrap(Doc, std::move(wrappedKey), token);
    co_return co_await std::move(reporting);
}

NativeSharedKeyring::Task<NativeRotationHistory> history(std::shared_ptr<const NativeCollaborationAPI> api,
                                                         QString token)
{
    auto asking = api->rotationHistory(Doc, token);
    co_return co_await std::move(asking);
}

NativeSharedKeyring::Task<std::optional<NativeSharedRole>> rootRole(QString)
{
    co_return NativeSharedRole::root;
}

// The outer empty optional means the membership could not be learned; an outer value holding an
// empty inner one would mean that there is no record.
NativeSharedKeyring::Task<std::optional<std::optional<NativeSharedMembership>>> cannotTell()
{
    co_return std::nullopt;
}

} // namespace

// The writer who shared a script opens the key the service holds for them, through the real client: the
// row's wrap is the box the writer sealed to its own identity key, and a wrap that cannot open is reported
// with its text.
TEST(MemberKeyringService, TheSharerOpensTheWrapTheServiceHoldsAndReportsOneThatCannotOpen)
{
    ReferenceService service;
    const auto ada = service.signIn(u"ada@example.com"_qs, u"Ada"_qs);
    ASSERT_EQ(service.enrollEncryption(ada.token), 201);
    QTemporaryDir folder;
    auto store = std::make_shared<NativeSharedFileStore>(folder.path());
    std::shared_ptr<const NativeCollaborationAPI> api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
    const auto account =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
    NativeIdentityRequests requests;
    const auto token = [t = ada.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return t; };
    const auto identity = *waitForTask(settledRequest(requests.identity(ada.userId, account, api, token, store)));
    ASSERT_TRUE(identity);
    const auto pair = std::make_shared<const NativeIdentityKeyPair>(*identity);

    const E2EEKey scriptKey = freshScriptKey();
    // Sealer and recipient are the same user here, so one key pair supplies both the private and
    // the public half.
    const QByteArray own =
        *E2EEMemberKey::seal(scriptKey, pair->privateKey(), pair->publicKey(), ada.userId, ada.userId, Doc, 1);
    ASSERT_TRUE(waitForTask(
        api->share({Doc, 0, E2EEBytes::base64URL(own), u"snapshot"_qs, u"meta"_qs, std::nullopt}, ada.token)));

    // `first` is the row the ring's first summary comes from, if given, and `on` is where it keeps
    // boxes. The key directory stays on `store` for both rings.
    const auto makeRing = [&](std::optional<NativeSharedLibraryRow> first, std::shared_ptr<NativeSharedFileStore> on) {
        return NativeMemberKeyring::make({
            Doc,
            ada.userId,
            pair,
            on,
            std::make_shared<NativeKeyDirectory>(store),
            [](QString userId) { return rootRole(std::move(userId)); },
            [] { return cannotTell(); },
            NativeMemberKeyring::summaries(std::move(first), Doc, [api, t = ada.token] { return fetchRow(api, t); }),
            [api, t = ada.token](QString wrappedKey) { return reportWrap(api, t, std::move(wrappedKey)); },
            [api, t = ada.token] { return history(api, t); },
        });
    };

    service.clearLog();
    const auto ring = makeRing(std::nullopt, store);
    EXPECT_TRUE(sameKey(*waitForTask(ring->refresh()), scriptKey));
    // With no first row the ring has to ask for one, so the refresh costs exactly one GET.
    ASSERT_EQ(service.requestLog().size(), 1);
    EXPECT_EQ(service.requestLog()[0].method, "GET");
    EXPECT_EQ(waitForTask(store->keys(Doc))->boxes.size(), 1);

    // A row whose wrap was damaged on the way, on a computer that keeps no box yet: reported, and the service
    // keeps the wrap it holds.
    QTemporaryDir elsewhere;
    // This fetch comes before the log is cleared, which leaves the DELETE as the only request
    // counted below.
    NativeSharedLibraryRow damaged = *waitForTask(api->sharedRow(Doc, ada.token));
    QByteArray bytes = *E2EEBytes::data(*damaged.wrappedKey);
    bytes[130] = char(bytes[130] ^ 0x20);
    damaged.wrappedKey = E2EEBytes::base64URL(bytes);
    service.clearLog();
    const auto second = makeRing(damaged, std::make_shared<NativeSharedFileStore>(elsewhere.path()));
    // The dereference needs a result without an error: a wrap that cannot open is an answer
    // holding no key, not a failed refresh.
    EXPECT_FALSE(*waitForTask(second->refresh()));
    const auto log = service.requestLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(log[0].path, "/api/shared-documents/" + Doc.toLatin1() + "/wraps/mine");
    EXPECT_TRUE(sameKey(*waitForTask(second->refresh()), scriptKey)); // the next summary is the service's
    // The log was not cleared in between, so this counts the DELETE and the GET that followed it.
    EXPECT_EQ(service.requestLog().size(), 2);
}
