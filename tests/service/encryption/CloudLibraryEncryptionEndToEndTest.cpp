// An older plaintext library at the reference service, encrypted through the real document calls and
// then moved to random ids.
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeCloudDocumentReidentification.h"
#include "service/encryption/NativeCloudEncryptionMigration.h"

#include "crypto/E2EEAccountKey.h"
#include "platform/JsonReader.h"
#include "service/NativeSupportLog.h"

#include "support/ReferenceService.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString k(const char* key)
{
    return QString::fromLatin1(key);
}

std::shared_ptr<const E2EEAccountKey> account()
{
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'a')));
    return key;
}

QJsonObject script(const QString& title)
{
    return {{k("meta"), QJsonObject{{k("title"), title}}}, {k("elements"), QJsonArray{}}};
}

// The stored script opened with the account key at its stored revision; nothing when it doesn't open.
std::optional<JSONObject> opened(const NativeStoredCloudDocument& stored, const QString& id, const QString& userId)
{
    const NativeSealedDocument sealed{NativeSealedDocument::currentVersion, stored.wrappedDek, stored.contentCt,
                                      stored.metaCt};
    const auto content = sealed.open(stored.revision, *account(), userId, id);
    if (!content)
        return std::nullopt;
    auto value = JsonReader::read(content->content);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return *value->as<JSONObject>();
}

} // namespace

TEST(CloudLibraryEncryptionEndToEnd, OlderScriptsAreSealedFinalizedAndMovedToRandomIds)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const auto writer = service.signIn(u"writer@example.test"_s);
    const QString upper = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString prefixed = u"quirewell-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QStringList ids = {upper, prefixed, u"42"_s};
    ASSERT_EQ(service.seedFolder(writer.userId, u"F1"_s, u"Drafts"_s), 201);
    ASSERT_EQ(service.seedFolder(writer.userId, u"F2"_s, u"Notes"_s), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, upper, script(u"One"_s), u"F1"_s, 4), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, prefixed, script(u"Two"_s), u"F2"_s), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Three"_s)), 201);
    const QJsonObject enrollment{{k("amkId"), k("aWQ")},
                                 {k("amkCheck"), k("Y2hlY2s")},
                                 {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
    ASSERT_EQ(service.sendJson("POST", "/api/encryption/account", enrollment, writer.token).status, 201);
    ASSERT_EQ(service.setEncryptionState(writer.userId, u"migrating"_s), 204);

    const auto calls = std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, &log});
    NativeCloudEncryptionMigration migration;
    const auto outcome = QCoro::waitFor(migration.run(account(), writer.userId, calls, writer.token, {}, {}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->documents, 3);
    EXPECT_TRUE(outcome->finalized);

    const auto library = QCoro::waitFor(calls->migrationLibrary(writer.token));
    ASSERT_TRUE(library);
    ASSERT_EQ(library->folders.size(), 2);
    for (const auto& folder : library->folders)
        EXPECT_TRUE(folder.encrypted && folder.nameCt && folder.name.isEmpty()) << folder.id.toStdString();
    for (const QString& id : ids) {
        const auto stored = QCoro::waitFor(calls->storedDocument(id, writer.token));
        ASSERT_TRUE(stored && *stored && (*stored)->isSealed()) << id.toStdString();
        EXPECT_TRUE(opened(**stored, id, writer.userId)) << id.toStdString();
    }
    const auto state = service.sendJson("GET", "/api/encryption/account", {}, writer.token);
    EXPECT_EQ(state.json().value(k("account")).toObject().value(k("state")).toString(), k("encrypted"));

    NativeCloudDocumentReidentification reidentification;
    const auto moves = QCoro::waitFor(reidentification.run(account(), writer.userId, calls, writer.token, false));
    ASSERT_TRUE(moves);
    ASSERT_EQ(moves->size(), 3);
    for (const auto& move : *moves) {
        EXPECT_TRUE(ids.contains(move.formerID));
        EXPECT_EQ(move.toRevision, move.fromRevision + 1);
        EXPECT_FALSE(*QCoro::waitFor(calls->storedDocument(move.formerID, writer.token)));
        const auto stored = QCoro::waitFor(calls->storedDocument(move.newID, writer.token));
        ASSERT_TRUE(stored && *stored && (*stored)->isSealed());
        EXPECT_EQ((*stored)->revision, move.toRevision);
        const auto content = opened(**stored, move.newID, writer.userId);
        ASSERT_TRUE(content) << move.newID.toStdString();
        const JSONValue lineageValue = content->value(u"lineage"_s); // as<> points into it: keep it alive
        const JSONArray* lineage = lineageValue.as<JSONArray>();
        ASSERT_TRUE(lineage);
        ASSERT_EQ(lineage->size(), 1);
        const JSONObject* entry = lineage->front().as<JSONObject>();
        ASSERT_TRUE(entry);
        EXPECT_EQ(*entry->value(u"tag"_s).as<QString>(), account()->documentLineageTag(writer.userId, move.formerID));
    }
}

TEST(CloudLibraryEncryptionEndToEnd, TwoRefusedSavesAreTriedAgainUntilTheScriptIsSealed)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const auto writer = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Pilot"_s), {}, 3), 201);
    const QJsonObject enrollment{{k("amkId"), k("aWQ")},
                                 {k("amkCheck"), k("Y2hlY2s")},
                                 {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
    ASSERT_EQ(service.sendJson("POST", "/api/encryption/account", enrollment, writer.token).status, 201);
    service.addFault({.method = "PUT", .path = "/api/documents/42", .count = 2, .status = 409,
                      .body = R"({"code":"revision_conflict","error":"The script has changed."})"});

    const auto calls = std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, &log});
    NativeCloudEncryptionMigration migration;
    const auto outcome = QCoro::waitFor(migration.run(account(), writer.userId, calls, writer.token, {}, {}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->documents, 1);
    EXPECT_TRUE(outcome->finalized);

    int saves = 0;
    for (const auto& request : service.requestLog())
        saves += request.method == "PUT" ? 1 : 0;
    EXPECT_EQ(saves, 3);
    const auto stored = QCoro::waitFor(calls->storedDocument(u"42"_s, writer.token));
    ASSERT_TRUE(stored && *stored && (*stored)->isSealed());
    EXPECT_EQ((*stored)->revision, 4);
    const auto content = opened(**stored, u"42"_s, writer.userId);
    ASSERT_TRUE(content);
    EXPECT_EQ(*content->value(u"meta"_s).as<JSONObject>()->value(u"title"_s).as<QString>(), u"Pilot"_s);
}
