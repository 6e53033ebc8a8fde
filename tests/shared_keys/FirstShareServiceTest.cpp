/*
 * Runs the first share end to end against a reference service and proves the outcome by opening
 * what the service hands back. Each test signs in its accounts, enrols their encryption and
 * identity keys, stores a private script, then runs NativeFirstShare with a client for that
 * service. It reads the shared row and snapshot back, opens the box with an identity key, and
 * opens the snapshot with the key from the box. Later steps depend on earlier ones, so most
 * preconditions use ASSERT and end the test at the first failure.
 */
#include "WrapWriters.h"

#include "shared_keys/NativeFirstShare.h"
#include "shared_keys/NativeWrapFulfiller.h"

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "service/NativeCloudAPIClient.h"
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeDocumentReidentification.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template<typename T> T wait(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// The title of the script a sealed snapshot holds, opened with the key of generation 1.
std::optional<QString> snapshotTitle(const QString& ct, const E2EEKey& key, const QString& authorId,
                                     const QString& documentId)
{
    // Four things can fail here: the encoded text, the envelope, the saved document and the script
    // model. Each failure gives an empty optional, which compares unequal to an expected title, so
    // a bad snapshot fails the expectation instead of being dereferenced.
    const auto envelope = E2EEBytes::data(ct);
    if (!envelope)
        return std::nullopt;
    // The author is the member who sealed the snapshot, not the one who reads it, so the caller
    // passes the writer's id even when another member opens it.
    const auto saved = SharedEnvelopes::openSnapshot(*envelope, key, authorId, documentId, 1);
    if (!saved)
        return std::nullopt;
    auto doc = AutomergeDocument::load(*AutomergeHost::forThisThread(), *saved);
    if (!doc)
        return std::nullopt;
    const auto model = NativeSharedScriptModel::quirewellModel(*doc, documentId, true);
    return model ? std::optional(model->meta.title) : std::nullopt;
}

} // namespace

// Ada shares her private script over the reference service: first from a revision it has moved past, then
// from the stored one. The service keeps a box only Ada's identity opens; once she seals the key to Ben,
// Ben opens the snapshot the share uploaded.
TEST(FirstShareService, ASharedScriptOpensForItsWriterAndThenForASecondMember)
{
    ReferenceService service;
    const ReferenceService::Account adaAccount = service.signIn(u"ada@example.com"_s, u"Ada"_s);
    const ReferenceService::Account benAccount = service.signIn(u"ben@example.com"_s, u"Ben"_s);
    const WrapWriter ada = WrapWriter::make(adaAccount.userId, u"ada@example.com"_s);
    const WrapWriter ben = WrapWriter::make(benAccount.userId, u"ben@example.com"_s);
    // Pairs of pointers let the loop visit both people without copying accounts or writers.
    // Encryption is enrolled (201) before the identity key is posted (200). The sealed private key
    // is filler text: the test opens boxes with the private keys the writers hold in memory.
    for (const auto& [account, writer] : {std::pair{&adaAccount, &ada}, std::pair{&benAccount, &ben}}) {
        ASSERT_EQ(service.enrollEncryption(account->token), 201);
        const NativeListedKey key = writer->listed();
        ASSERT_EQ(
            service
                .sendJson(
                    "POST", "/api/encryption/identity-key",
                    {{u"publicKey"_s, key.publicKey}, {u"keyId"_s, key.keyId}, {u"sealedPrivateKey"_s, u"sealed"_s}},
                    account->token)
                .status,
            200);
    }
    // The prefix with a lower-case UUID counts as a random id, so this share needs no move and the
    // request below sets no reidentify callback.
    const QString docId = u"quirewell-3f2c7a10-0000-4000-8000-00000000a001"_s;
    // The first save has a null base and creates revision 1; the second builds on 1 and makes
    // revision 2. toInt() gives 0 for null, so the two saves carry the different mutation ids "0"
    // and "1". The sealed fields are filler, as the share takes its text from request.document.
    for (const QJsonValue base : {QJsonValue(QJsonValue::Null), QJsonValue(1)}) {
        const QJsonObject save{{u"baseRevision"_s, base},      {u"mutationId"_s, QString::number(base.toInt())},
                               {u"encVersion"_s, 1},           {u"wrappedDek"_s, u"dek"_s},
                               {u"contentCt"_s, u"content"_s}, {u"metaCt"_s, u"meta"_s}};
        ASSERT_EQ(service.sendJson("PUT", "/api/documents/" + docId.toUtf8(), save, adaAccount.token).status, 200);
    }

    // The client receives the addresses of network and support, so both are declared before it and
    // destroyed after it.
    QNetworkAccessManager network;
    NativeSupportLog support{nullptr};
    const auto api =
        std::make_shared<NativeCloudAPIClient>(service.baseUrl(), &network, NativeCloudAPIClient::Reports{&support});
    QuirewellDocumentModel script = QuirewellDocumentModel::blank(u"Harbour Lights"_s);
    script.id = docId;
    // What decides the outcome is the revision passed in. The account key is made anew for each
    // request, which does no harm here because it has sealed nothing on the service.
    const auto request = [&](qint64 revision) {
        CloudFirstShare::Request made;
        made.document = script;
        made.userId = ada.userId;
        made.email = ada.email;
        made.account =
            std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
        made.identity = {ada.identity};
        made.revision = revision;
        made.api = api;
        made.token = adaAccount.token;
        made.flush = []() -> QCoro::Task<NativeFirstShareFlush> {
            co_return NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::idle);
        };
        // The key has to be 48 bytes long; the seal check refuses 47 or 49.
        made.createKey = [] { return E2EERandom::bytes(48); };
        return made;
    };

    // The stale attempt must leave the private script as it was, or the next run could not share
    // it from revision 2.
    EXPECT_EQ(wait(NativeFirstShare::run(request(1))), (NativeFirstShareResult{NativeFirstShareResult::Stale{2, {}}}))
        << "the private script is at revision 2";
    const NativeFirstShareResult result = wait(NativeFirstShare::run(request(2)));
    // shared points into result, so result has to stay a named variable while the checks read the
    // row.
    const auto* shared = std::get_if<NativeFirstShareResult::Shared>(&result.value);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->row.id, docId);
    EXPECT_EQ(shared->row.role, NativeSharedRole::root);
    EXPECT_EQ(shared->row.wrappedBy, ada.userId);

    // Ada's box opens with her identity key, and the snapshot with the key inside.
    const NativeSharedLibraryRow adaRow = *wait(api->sharedRow(docId, adaAccount.token));
    const auto adaBox = E2EEBytes::data(adaRow.wrappedKey.value_or(QString()));
    ASSERT_TRUE(adaBox);
    // Ada is both sealer and recipient of her own box, so her public key and user id fill both
    // roles. The final 1 is the generation the box was sealed for.
    const auto key = E2EEMemberKey::open(*adaBox, ada.identity->privateKey(), ada.identity->publicKey(), ada.userId,
                                         ada.userId, docId, 1);
    ASSERT_TRUE(key);
    const auto adaSnapshot = *wait(api->snapshot(docId, adaAccount.token));
    ASSERT_TRUE(adaSnapshot);
    EXPECT_EQ(snapshotTitle(adaSnapshot->ct, *key, ada.userId, docId), u"Harbour Lights"_s);
    EXPECT_EQ(SharedEnvelopes::openMeta(*E2EEBytes::data(*adaRow.metaCt), *key, ada.userId, docId, 1)->title,
              u"Harbour Lights"_s);

    // Ben is invited, joins, and gets the key sealed from Ada's identity to his.
    ASSERT_TRUE(wait(api->invite(docId, {ben.email}, NativeInviteRole::editor, adaAccount.token)));
    // Ben reads the shared row before a box has been put for him. It is read again after
    // putWraps(), and that later row carries the key sealed to him.
    ASSERT_TRUE(wait(api->sharedRow(docId, benAccount.token)));
    QByteArray raw = key->raw();
    const auto benBox =
        NativeWrapFulfiller::box(raw, ben.identity->publicKey(), ben.userId, *ada.identity, ada.userId, docId, 1);
    // Wiped before the assertion on benBox, because a failing ASSERT returns from the test and
    // would skip the wipe.
    E2EEBytes::wipe(raw);
    ASSERT_TRUE(benBox);
    ASSERT_TRUE(wait(
        api->putWraps(docId, 1, {{ben.userId, ben.listed().keyId, E2EEBytes::base64URL(*benBox)}}, adaAccount.token)));

    const NativeSharedLibraryRow benRow = *wait(api->sharedRow(docId, benAccount.token));
    EXPECT_EQ(benRow.wrappedBy, ada.userId);
    // Opening takes the sealer's public key, which wrappedBy identifies as Ada's, together with
    // Ben's private key. Compared with opening Ada's own box, the sealer stays the same and the
    // recipient changes.
    const auto benKey =
        E2EEMemberKey::open(*E2EEBytes::data(benRow.wrappedKey.value_or(QString())), ben.identity->privateKey(),
                            ada.identity->publicKey(), ada.userId, ben.userId, docId, 1);
    ASSERT_TRUE(benKey);
    const auto benSnapshot = *wait(api->snapshot(docId, benAccount.token));
    ASSERT_TRUE(benSnapshot);
    EXPECT_EQ(snapshotTitle(benSnapshot->ct, *benKey, benSnapshot->authorId, docId), u"Harbour Lights"_s);
}

// A script whose id is an upper-case UUID is moved to a random id over the service before it is shared:
// the shared script and the box take the new id, and the share starts from the moved revision.
TEST(FirstShareService, AnUpperCaseIdIsMovedFirstAndTheSharedScriptTakesTheNewId)
{
    ReferenceService service;
    const ReferenceService::Account adaAccount = service.signIn(u"ada@example.com"_s, u"Ada"_s);
    const WrapWriter ada = WrapWriter::make(adaAccount.userId, u"ada@example.com"_s);
    ASSERT_EQ(service.enrollEncryption(adaAccount.token), 201);
    const NativeListedKey listed = ada.listed();
    ASSERT_EQ(
        service
            .sendJson(
                "POST", "/api/encryption/identity-key",
                {{u"publicKey"_s, listed.publicKey}, {u"keyId"_s, listed.keyId}, {u"sealedPrivateKey"_s, u"sealed"_s}},
                adaAccount.token)
            .status,
        200);

    // The private script as this computer sealed it, at revision 1.
    const QString upper = u"6A1F2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;
    const QString fresh = u"0b7e5c1a-2d3f-4e5a-9b6c-7d8e9f0a1b2c"_s;
    // One account key serves the seal here, the request and the move, so the move is given the key
    // its record was sealed under.
    const auto account =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
    const auto sealed = NativeDocumentReidentification::seal(R"({"meta":{"title":"Harbour Lights"}})", upper,
                                                             {u"t"_s, 0}, 1, *account, ada.userId);
    ASSERT_TRUE(sealed);
    const QJsonObject save{{u"baseRevision"_s, QJsonValue::Null},         {u"mutationId"_s, u"m1"_s},
                           {u"encVersion"_s, double(sealed->encVersion)}, {u"wrappedDek"_s, sealed->wrappedDek},
                           {u"contentCt"_s, sealed->contentCt},           {u"metaCt"_s, sealed->metaCt}};
    // A null base creates the record at revision 1, the number the request passes as its revision.
    ASSERT_EQ(service.sendJson("PUT", "/api/documents/" + upper.toUtf8(), save, adaAccount.token).status, 200);

    QNetworkAccessManager network;
    NativeSupportLog support{nullptr};
    const auto api =
        std::make_shared<NativeCloudAPIClient>(service.baseUrl(), &network, NativeCloudAPIClient::Reports{&support});
    const auto documents =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient(service.baseUrl(), &network, {&support}));
    QuirewellDocumentModel script = QuirewellDocumentModel::blank(u"Harbour Lights"_s);
    script.id = upper;
    CloudFirstShare::Request request;
    request.document = script;
    request.userId = ada.userId;
    request.email = ada.email;
    request.account = account;
    request.identity = {ada.identity};
    request.revision = 1;
    request.api = api;
    request.token = adaAccount.token;
    request.flush = []() -> QCoro::Task<NativeFirstShareFlush> {
        co_return NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::idle);
    };
    // Everything is captured by value, so the callback does not depend on the locals of this test;
    // the shared pointers keep the document calls and the account key alive.
    request.reidentify = [documents, token = adaAccount.token, userId = ada.userId, account, fresh](QString former) {
        return NativeShareEnvironment::reidentifyOne(documents, token, std::move(former), fresh, userId, account);
    };
    request.createKey = [] { return E2EERandom::bytes(48); };

    const NativeFirstShareResult result = wait(NativeFirstShare::run(request));
    const auto* shared = std::get_if<NativeFirstShareResult::Shared>(&result.value);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->row.id, fresh);
    EXPECT_EQ(service.sendJson("GET", "/api/documents/" + upper.toUtf8(), {}, adaAccount.token).status, 404)
        << "the private script lives under the new id now";

    const NativeSharedLibraryRow row = *wait(api->sharedRow(fresh, adaAccount.token));
    // Opened with the new id as context: a box sealed for the upper-case id would fail here even
    // with the right keys.
    const auto key =
        E2EEMemberKey::open(*E2EEBytes::data(row.wrappedKey.value_or(QString())), ada.identity->privateKey(),
                            ada.identity->publicKey(), ada.userId, ada.userId, fresh, 1);
    ASSERT_TRUE(key);
    const auto snapshot = *wait(api->snapshot(fresh, adaAccount.token));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshotTitle(snapshot->ct, *key, ada.userId, fresh), u"Harbour Lights"_s);
}
