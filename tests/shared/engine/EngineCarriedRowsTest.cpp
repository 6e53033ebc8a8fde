/*
 * Checks how change rows are carried over to a new snapshot: each wanted row is fetched from the
 * log, opened and sealed again under the snapshot's key. Tests seal rows under generation 1, post
 * them to the reference service, then ask `carry` for some of them under the generation 2 key. A
 * returned list means the snapshot can go ahead, even if some rows were skipped and reported. No
 * list means a row might still open later, so the snapshot has to wait.
 */
#include "shared/engine/NativeCarriedRows.h"
#include "shared/engine/NativeSharedSealing.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestKeyring.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Part of the context each envelope is sealed under, so sharing, sealing and opening must use this
// same id.
const QString docId = u"carried-doc"_s;

// Opens a row the way a receiving copy does: a "shared-change" envelope bound to the row's author.
std::expected<QByteArray, E2EEError> openChange(const QByteArray& envelope, const NativeSharedDocumentKey& key,
                                                const QString& authorId, qint64 generation)
{
    // Kind, author, document and generation must match those used in sealing, or the envelope does
    // not open. The `snapshotKind` and "someone-else" rows below fail on exactly this.
    const E2EEContext context{E2EEEnvelopeKind::sharedChange, authorId, docId, generation, std::nullopt, std::nullopt};
    return E2EEEnvelope::open(envelope, key.key, context);
}

QString sealedBy(const QString& author, const QByteArray& plaintext, qint64 generation = 1)
{
    return E2EEBytes::base64URL(
        *NativeSharedSealing::sealChange(plaintext, TestKeyring::key(generation), author, docId));
}

// A script shared by one writer on the reference service, its change log reached through the transport the
// engine uses.
class EngineCarriedRowsTest : public ::testing::Test {
protected:
    // The document has to be shared before rows can be posted to it. Its first share is at
    // generation 1, the default for the rows below.
    void SetUp() override
    {
        const NativeFirstShareUpload share{docId, 1, u"wrapped"_s, u"snapshot"_s, u"meta"_s, std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, writer.token)));
    }

    // Posts one row; answers its number.
    qint64 post(const QString& ct, qint64 generation = 1)
    {
        // Each post gets a fresh batch id, so posting the same text twice would still make two
        // batches. A failed post marks the test as failed and answers 0.
        const auto posted =
            waitForTask(transport->postChange(docId, {u"batch-"_s + QString::number(++posts), generation, ct}));
        EXPECT_TRUE(posted.has_value());
        return posted ? posted->seq : 0;
    }

    // The callbacks capture the fixture and count in its fields, so batch ids go on rising and
    // problems pile up over all the `carry` calls of one test.
    NativeCarriedRows::Parts parts()
    {
        return {*transport,
                keyring,
                docId,
                writer.userId,
                [this]() -> QString { return u"carried-"_s + QString::number(++batches); },
                openChange,
                [this](const NativeSharedProblem& problem) { problems.append(problem); }};
    }

    // Two layers are unwrapped: an error fails the test, while a missing list is a proper answer,
    // meaning that the snapshot waits.
    std::optional<QList<NativeCarriedBatch>> carry(QList<qint64> wanted, qint64 through)
    {
        auto task = NativeCarriedRows::carry(parts(), wanted, TestKeyring::key(2), through);
        auto answer = waitForTask(std::move(task));
        EXPECT_TRUE(answer.has_value());
        return answer ? *answer : std::nullopt;
    }

    // The order matters: `writer` signs in on `service`, `api` uses the service, network and log,
    // and `transport` uses `api` and the writer's token, so each must come after what it is built
    // from.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account writer = service.signIn(u"w@example.test"_s, u"Wren"_s);
    std::shared_ptr<const NativeCloudAPIClient> api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), &network, NativeCloudAPIClient::Reports{&log});
    std::shared_ptr<NativeSharedHTTPTransport> transport = std::make_shared<NativeSharedHTTPTransport>(
        api, [token = writer.token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
    TestKeyring keyring{2};
    QList<NativeSharedProblem> problems;
    int posts = 0;
    int batches = 0;
};

} // namespace

// Rows that open are re-sealed by this writer under the snapshot's key; rows that can never open are
// left out (each reported skipped once) instead of holding every later snapshot back.
TEST_F(EngineCarriedRowsTest, RowsThatNoLongerOpenAreLeftOut)
{
    QString damaged = sealedBy(writer.userId, "second");
    // Swaps one character in the middle for another valid base64url letter, so the row still
    // decodes but fails authentication. Choosing between A and B makes sure that the character
    // really changes.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == u'A' ? u'B' : u'A';
    const E2EEContext asSnapshot{E2EEEnvelopeKind::sharedSnapshot, writer.userId, docId, 1, std::nullopt, std::nullopt};
    // Soundly sealed with the right key, author and generation; the envelope kind alone is wrong
    // for a change row.
    const QString snapshotKind =
        E2EEBytes::base64URL(*E2EEEnvelope::seal("fourth", TestKeyring::key(1).key, asSnapshot, false, true));

    const qint64 first = post(sealedBy(writer.userId, "first"));
    const qint64 authentication = post(damaged);
    const qint64 notBase64 = post(u"not base64url!"_s);
    const qint64 kind = post(snapshotKind);
    // Posted by the writer but sealed in another name, so it does not open for the author the log
    // gives it.
    const qint64 otherAuthor = post(sealedBy(u"someone-else"_s, "fifth"));
    const qint64 last = post(sealedBy(writer.userId, "sixth"));

    // The rows are asked for out of log order on purpose: both the carried batches and the
    // reported problems are expected in the order asked, so "sixth" comes before "first".
    const auto carried = carry({last, authentication, notBase64, first, kind, otherAuthor}, last);

    ASSERT_TRUE(carried.has_value());
    ASSERT_EQ(carried->size(), 2);
    QList<QByteArray> plaintexts;
    for (const NativeCarriedBatch& batch : *carried) {
        // Opening with the generation 2 key proves that the rows were sealed again, as they were
        // posted under generation 1.
        auto opened = openChange(*E2EEBytes::data(batch.ct), TestKeyring::key(2), writer.userId, 2);
        ASSERT_TRUE(opened.has_value());
        plaintexts.append(*opened);
    }
    EXPECT_EQ(plaintexts, (QList<QByteArray>{"sixth", "first"}));
    EXPECT_EQ((*carried)[0].batchId, u"carried-1"_s);
    // Four rows were skipped between the two carried ones, yet the ids are consecutive: a skipped
    // row uses up no batch id.
    EXPECT_EQ((*carried)[1].batchId, u"carried-2"_s);
    EXPECT_EQ(problems,
              (QList<NativeSharedProblem>{
                  NativeSharedProblem::batchSkipped(authentication, 1), NativeSharedProblem::batchSkipped(notBase64, 1),
                  NativeSharedProblem::batchSkipped(kind, 1), NativeSharedProblem::batchSkipped(otherAuthor, 1)}));
}

// What may pass makes the snapshot wait: a row past the snapshot or missing from the log, no key for the
// row's generation, a key ring or service that fails.
TEST_F(EngineCarriedRowsTest, RowsThatMayStillOpenMakeTheSnapshotWait)
{
    const qint64 row = post(sealedBy(writer.userId, "one"));
    // Puts a real row at `row + 1`, so the check below waits because that row lies past `through`,
    // not because it is absent.
    post(sealedBy(writer.userId, "two"));

    // With nothing to carry the answer is an empty list, which lets the snapshot go ahead, unlike
    // no list at all.
    EXPECT_EQ(carry({}, row), QList<NativeCarriedBatch>());
    EXPECT_EQ(carry({row + 1}, row), std::nullopt) << "past the snapshot's rows";
    // Here `through` reaches the wanted row, so its absence from the log is the one reason to
    // wait.
    EXPECT_EQ(carry({row + 5}, row + 5), std::nullopt) << "not in the log";

    keyring.setEmpty(true);
    EXPECT_EQ(carry({row}, row), std::nullopt) << "no key";
    keyring.setEmpty(false);

    keyring.setFailing(true);
    EXPECT_EQ(carry({row}, row), std::nullopt) << "key ring fails";
    keyring.setFailing(false);

    service.addFault({.method = "GET", .path = "/api/shared-documents/*", .status = 503});
    EXPECT_EQ(carry({row}, row), std::nullopt) << "service fails";

    // The row that had to wait three times above is carried once the causes have passed, so
    // earlier failures are not held against it.
    EXPECT_EQ(carry({row}, row)->size(), 1);
    // Waiting is not skipping: none of the failed attempts may report a problem.
    EXPECT_TRUE(problems.isEmpty());
}
