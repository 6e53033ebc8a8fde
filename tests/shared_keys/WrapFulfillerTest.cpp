/*
 * Runs the wrap fulfiller end to end against a reference service. The setup enrols two accounts,
 * lets Ada share a script and has Ben join it without a wrapped key. Each test then makes a run as
 * Ada and reads Ben's row back with his own token, comparing both the run's counts and what the
 * service now holds. The local membership record mirrors the one set up on the service, and tests
 * change it to make a run refuse Ben.
 */
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapFulfiller.h"
#include "shared_keys/NativeWrapHoldLog.h"

#include "WrapWriters.h"

#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template<typename T> T wrapFulfillerWait(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// An error value with no content, for a token source that fails.
struct NoToken {};

// Ada shares a script and invites Ben; Ada's wrap runs serve Ben through the reference service.
class WrapFulfillerTest : public ::testing::Test {
public:
    // The steps depend on each other: both identity keys are published first, then Ada creates the
    // share, invites Ben by address, and Ben's fetch makes him a member. Ben has no wrapped key at
    // the end, which is the state the runs start from.
    void SetUp() override
    {
        for (const auto& [account, writer] : {std::pair{&adaAccount, &ada}, std::pair{&benAccount, &ben}}) {
            ASSERT_EQ(service.enrollEncryption(account->token), 201);
            const NativeListedKey key = writer->listed();
            ASSERT_EQ(service
                          .sendJson("POST", "/api/encryption/identity-key",
                                    {{u"publicKey"_s, key.publicKey},
                                     {u"keyId"_s, key.keyId},
                                     {u"sealedPrivateKey"_s, u"sealed"_s}},
                                    account->token)
                          .status,
                      200);
        }
        // Ada seals the script key to herself. The document id and generation 1 are the same
        // values the share below is posted with.
        const auto own = NativeWrapFulfiller::box(scriptKey, ada.identity->publicKey(), ada.userId, *ada.identity,
                                                  ada.userId, docId, 1);
        ASSERT_TRUE(own);
        const QJsonObject share{{u"documentId"_s, docId},
                                {u"fromRevision"_s, 1},
                                {u"generation"_s, 1},
                                {u"wrappedKey"_s, E2EEBytes::base64URL(*own)},
                                {u"snapshotCt"_s, u"snapshot"_s},
                                {u"metaCt"_s, u"meta"_s},
                                {u"folderId"_s, QJsonValue::Null}};
        ASSERT_EQ(service.sendJson("POST", "/api/shared-documents", share, adaAccount.token).status, 200);
        ASSERT_EQ(service
                      .sendJson("POST", "/api/shared-documents/" + docId.toUtf8() + "/members",
                                {{u"emails"_s, QJsonArray{ben.email}}, {u"role"_s, u"editor"_s}}, adaAccount.token)
                      .status,
                  200);
        // Ben joins with his first fetch of the row.
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents/" + docId.toUtf8(), {}, benAccount.token).status, 200);
        // Must agree with the members just set up on the service, since the keyring and the runs
        // are answered from this copy.
        record.members = {{ada.userId, {NativeMembershipRole::Owner, ada.userId, ada.email}},
                          {ben.userId, {NativeMembershipRole::Editor, ada.userId, ben.email}}};
    }

    // Makes a new keyring on every call. The script key isn't passed in: the ring has only Ada's
    // identity and the row fetched with her token, so a run has to get the key from what the
    // service stores. The callbacks capture the fixture and read its members when called, so the
    // ring must not outlive it.
    std::shared_ptr<NativeMemberKeyring> ring()
    {
        NativeMemberKeyring::Parts parts;
        parts.documentId = docId;
        parts.userId = ada.userId;
        parts.identity = ada.identity;
        parts.store = store;
        parts.directory = directory;
        parts.sealerRole = [](QString) -> NativeMemberKeyring::Task<std::optional<NativeSharedRole>> {
            co_return std::optional(NativeSharedRole::root);
        };
        // Both layers of the optional are filled, and the record is read at the time of the call,
        // so a change made by a test is seen.
        parts.membership = [this]() -> NativeMemberKeyring::Task<std::optional<std::optional<NativeSharedMembership>>> {
            co_return std::optional(std::optional(record));
        };
        parts.summary = NativeMemberKeyring::summaries(std::nullopt, docId,
                                                       [this] { return api->sharedRow(docId, adaAccount.token); });
        return NativeMemberKeyring::make(std::move(parts));
    }

    // Without a membership the run is answered with the fixture's record as it stands at this
    // call, so changes to it must come first. A membership given here replaces only the answer the
    // fulfiller gets; the keyring goes on using the fixture's record. With `token` false the token
    // source returns an error.
    NativeWrapRun runAsAda(std::optional<NativeWrapMembership> membership = std::nullopt, bool token = true)
    {
        const auto keyring = ring();
        const NativeWrapMembership answer = membership.value_or(NativeWrapMembership::record(record));
        // The coroutine lambdas below never suspend, so they are done with their captures before
        // the call returns. Captures live in the closure and not in the coroutine frame, so one
        // that gained a co_await would need its closure kept alive until it ends.
        return wrapFulfillerWait(NativeWrapFulfiller::run(
            ada.userId, ada.identity, directory,
            [keyring](QString) -> QCoro::Task<std::shared_ptr<NativeMemberKeyring>> {
                co_return std::shared_ptr(keyring);
            },
            [answer](QString) -> QCoro::Task<NativeCollaborationResult<NativeWrapMembership>> {
                co_return NativeWrapMembership(answer);
            },
            store, api,
            [this, token]() -> QCoro::Task<NativeCollaborationResult<QString>> {
                if (!token)
                    co_return std::unexpected(NativeAnyError(NoToken{}));
                // A copy: GCC 12 moves from a member named in co_return.
                co_return QString(adaAccount.token);
            },
            holdLog));
    }

    NativeSharedLibraryRow benRow() { return *wrapFulfillerWait(api->sharedRow(docId, benAccount.token)); }

    // Members are initialised from top to bottom: the accounts sign in to the service, the writers
    // take their user ids from the accounts, and the directory is built from the store. Keep that
    // order when adding one.
    ReferenceService service;
    ReferenceService::Account adaAccount = service.signIn(u"ada@example.com"_s, u"Ada"_s);
    ReferenceService::Account benAccount = service.signIn(u"ben@example.com"_s, u"Ben"_s);
    WrapWriter ada = WrapWriter::make(adaAccount.userId, u"ada@example.com"_s);
    WrapWriter ben = WrapWriter::make(benAccount.userId, u"ben@example.com"_s);
    const QString docId = u"3f2c7a10-0000-4000-8000-00000000a001"_s;
    const QByteArray scriptKey = E2EERandom::bytes(E2EEKey::RawLength);
    NativeSharedMembership record;
    QNetworkAccessManager network;
    NativeSupportLog support{nullptr};
    std::shared_ptr<NativeWrapHoldLog> holdLog = std::make_shared<NativeWrapHoldLog>(support);
    // Holds plain pointers to the network manager and the support log, which are declared above it
    // and so are destroyed after it.
    std::shared_ptr<const NativeCollaborationAPI> api =
        std::make_shared<NativeCloudAPIClient>(service.baseUrl(), &network, NativeCloudAPIClient::Reports{&support});
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
};

TEST_F(WrapFulfillerTest, AWrapSealedForBenOpensWithBensIdentityKey)
{
    const NativeWrapRun run = runAsAda();
    const NativeSharedLibraryRow row = benRow();

    EXPECT_EQ(run, (NativeWrapRun{1, {}, 0, 0}));
    ASSERT_TRUE(row.wrappedKey);
    EXPECT_EQ(row.wrappedKey->size(), 214);
    EXPECT_EQ(row.wrappedBy, ada.userId);
    const auto opened = E2EEMemberKey::openRaw(*E2EEBytes::data(*row.wrappedKey), ben.identity->privateKey(),
                                               ada.identity->publicKey(), ada.userId, ben.userId, docId, 1);
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    // The key was drawn at random for this test, so equal bytes mean Ben received the very key Ada
    // shared.
    EXPECT_EQ(*opened, scriptKey);
    EXPECT_FALSE(E2EEMemberKey::openRaw(*E2EEBytes::data(*row.wrappedKey), ada.identity->privateKey(),
                                        ada.identity->publicKey(), ada.userId, ben.userId, docId, 1))
        << "sealed for Ben alone";
    // Ben's row now has a wrapped key, so a second run, with a new keyring, finds nothing to do
    // and returns the default counts.
    EXPECT_EQ(runAsAda(), NativeWrapRun{}) << "nobody waits any more";
}

TEST_F(WrapFulfillerTest, WhatARunCountsWhenItCannotServe)
{
    // An empty `arrange` changes nothing, and an empty `membership` means the fixture's record
    // after `arrange` has run. `expected` takes the fixture because the holds contain its document
    // and user ids.
    struct Case {
        const char* name;
        std::function<void(WrapFulfillerTest&)> arrange;
        std::optional<NativeWrapMembership> membership;
        bool token;
        std::function<NativeWrapRun(const WrapFulfillerTest&)> expected;
    };
    const std::vector<Case> cases{
        {"no session token",
         {},
         std::nullopt,
         false,
         [](auto&) {
             return NativeWrapRun{0, {}, 1, 0};
         }},
        {"the script holds no record",
         {},
         NativeWrapMembership::noRecord(),
         true,
         [](const WrapFulfillerTest& t) {
             // A script known to hold no record puts Ben on hold, while a record that can't be
             // read right now gives a failure and no hold.
             return NativeWrapRun{0, {{t.docId, t.ben.userId, NativeWrapHold::unauthorized}}, 0, 0};
         }},
        {"the record can't be read now",
         {},
         NativeWrapMembership::unreadable(),
         true,
         [](auto&) {
             return NativeWrapRun{0, {}, 1, 0};
         }},
        {"the record doesn't name Ben", [](WrapFulfillerTest& t) { t.record.members.remove(t.ben.userId); },
         std::nullopt, true,
         [](const WrapFulfillerTest& t) {
             return NativeWrapRun{0, {{t.docId, t.ben.userId, NativeWrapHold::unauthorized}}, 0, 0};
         }},
        {"the key moved on during the upload",
         [](WrapFulfillerTest& t) {
             // Only PUT requests are made to fail, so the run can still read the rows and get as
             // far as the upload, and benRow() still works afterwards.
             t.service.addFault({.method = "PUT",
                                 .path = "/api/shared-documents/*",
                                 .status = 409,
                                 .body = R"({"code":"key_rotated","error":"The key changed."})"});
         },
         std::nullopt, true,
         [](auto&) {
             // One refused upload counts twice: once among the failures and once among the upload
             // failures. A missing token above gives 1 and 0, as nothing was uploaded.
             return NativeWrapRun{0, {}, 1, 1};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and one service. The record is restored and the faults are
        // cleared after each, and Ben must still be waiting, or the next case would start from a
        // different state.
        const NativeSharedMembership kept = record;
        if (c.arrange)
            c.arrange(*this);

        const NativeWrapRun run = runAsAda(c.membership, c.token);

        EXPECT_EQ(run, c.expected(*this));
        EXPECT_FALSE(benRow().wrappedKey) << "Ben still waits";
        record = kept;
        service.clearFaults();
    }
}

} // namespace
