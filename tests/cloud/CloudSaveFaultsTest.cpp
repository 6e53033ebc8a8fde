// A private cloud script under the reference service's faults: saves the service applied but could not
// answer, and rows that arrive damaged.
#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/CloudSyncTestContext.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString documentId = u"9b1c2d3e-4f50-4a61-8b72-0c1d2e3f4a5b"_s;
constexpr auto documentPath = "/api/documents/9b1c2d3e-4f50-4a61-8b72-0c1d2e3f4a5b";

template <typename T>
T run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

QuirewellDocumentModel script()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Lighthouse"_s);
    model.id = documentId;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. CLIFF - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"The lamp turns."_s)};
    return model;
}

// The script with a paragraph the writer added, and then the same paragraph typed on.
QuirewellDocumentModel withParagraph(const QString& text)
{
    QuirewellDocumentModel model = script();
    model.elements.append(ScreenplayElement(3, u"action"_s, text));
    return model;
}

const QString begun = u"A door bangs below."_s;
const QString typedOn = u"A door bangs below. Nobody climbs the stairs."_s;

class CloudSaveFaultsTest : public testing::Test {
protected:
    CloudSaveFaultsTest()
    {
        EXPECT_EQ(service.enrollEncryption(account.token), 201);
        NativeCloudScriptRecord record;
        record.documentId = documentId;
        record.wrappedDek = computer.newWrappedDek(documentId);
        EXPECT_TRUE(store->save(record));
        computer.token = account.token;
    }

    std::shared_ptr<NativeCloudSyncEngine> engine()
    {
        if (!m_engine)
            m_engine = std::make_shared<NativeCloudSyncEngine>(documentId, computer.make(store, api));
        return m_engine;
    }

    // The script saved once: the service and this computer agree at revision 1.
    void inTheCloud()
    {
        ASSERT_TRUE(run(engine()->enqueue(script())));
        run(engine()->uploadWaitingSaves());
        ASSERT_EQ(store->record(documentId)->revision, 1);
    }

    // The service's row damaged at the next revision, as announced: its content no longer opens.
    void damageRowAt(qint64 revision)
    {
        const auto row = run(api->cloudRow(documentId, account.token));
        ASSERT_TRUE(row && *row && (*row)->sealed());
        QString content = (*row)->sealed()->contentCt;
        const qsizetype middle = content.size() / 2;
        content[middle] = content[middle] == u'A' ? u'B' : u'A';
        ASSERT_EQ(service.alterRow(u"documents"_s, account.userId, documentId,
                                   {{u"contentCt"_s, content}, {u"revision"_s, revision}}),
                  200);
    }

    // The script as the service holds it now.
    QuirewellDocumentModel atService()
    {
        const auto row = run(api->cloudRow(documentId, account.token));
        EXPECT_TRUE(row && *row);
        if (!row || !*row)
            return {};
        const auto model = run(engine()->open(**row, computer.accountKey));
        EXPECT_TRUE(model);
        return model ? *model : QuirewellDocumentModel();
    }

    // Its paragraphs, one after the other.
    QString textsAtService()
    {
        QStringList texts;
        for (const ScreenplayElement& element : atService().elements)
            texts.append(element.text());
        return texts.join(u" | "_s);
    }

    QTemporaryDir serviceData;
    ReferenceService service{{.dataFile = serviceData.filePath(u"service.sqlite"_s)}};
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"keeper@example.test"_s);
    QTemporaryDir folder;
    CloudSyncTestContext computer{folder.path()};
    std::shared_ptr<NativeCloudScriptStore> store =
        std::make_shared<NativeCloudScriptStore>(folder.path() + u"/Cloud/user"_s);
    std::shared_ptr<NativeCloudSyncCalls> api =
        std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, &log});

private:
    std::shared_ptr<NativeCloudSyncEngine> m_engine;
};

// The script open in a window of its own sync object.
class DamagedRowWindowTest : public CloudSaveFaultsTest {
protected:
    DamagedRowWindowTest()
    {
        services.clock = std::make_shared<ManualClock>();
        services.saveQueue = std::make_shared<SerialExecutor>(u"test saves"_s);
        services.measure = ScriptMeasure{ScreenplayMeasure()};
    }
    ~DamagedRowWindowTest() override { delete document; }

    void open(const QuirewellDocumentModel& model)
    {
        document = new ScreenplayDocument(services);
        document->setInitialModel(model);
        document->becomeCloudScript(sync);
    }

    ScreenplayDocumentServices services;
    std::shared_ptr<NativeCloudScriptSync> sync =
        std::make_shared<NativeCloudScriptSync>(documentId, computer.make(store, api));
    ScreenplayDocument* document = nullptr;
};

// The service applies the save and every answer to it is lost; the writer types on in the new paragraph,
// and the revision the save made is announced before the save is sent again.
TEST_F(CloudSaveFaultsTest, ARevisionMadeByASaveWhoseAnswerWasLostIsTakenAsThisComputersOwn)
{
    inTheCloud();
    ASSERT_TRUE(run(engine()->enqueue(withParagraph(begun))));
    service.addFault({.method = "PUT", .path = documentPath, .count = 5, .dropAfter = 0});
    run(engine()->uploadWaitingSaves());
    service.clearFaults();
    ASSERT_EQ(run(api->cloudRevision(documentId, account.token)).value(), 2); // it landed all the same
    ASSERT_EQ(store->record(documentId)->revision, 1);

    ASSERT_TRUE(run(engine()->enqueue(withParagraph(typedOn))));
    run(engine()->checkForChanges(2));

    EXPECT_EQ(textsAtService().toStdString(), QString(u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + typedOn).toStdString());
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_TRUE(computer.conflictedCopies.isEmpty());
}

// The writer's next save meets a damaged row: the text on this computer is whole, so it goes over it.
TEST_F(CloudSaveFaultsTest, ASaveRefusedByADamagedRowIsSavedOverIt)
{
    NativeCloudScriptSync sync(documentId, computer.make(store, api));
    ASSERT_TRUE(run(sync.engine()->enqueue(script())));
    run(sync.engine()->uploadWaitingSaves());
    damageRowAt(2);

    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(begun))));
    run(sync.engine()->uploadWaitingSaves());

    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(textsAtService().toStdString(), QString(u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + begun).toStdString());
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    // Later saves go as ever.
    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(typedOn))));
    run(sync.engine()->uploadWaitingSaves());
    EXPECT_EQ(store->record(documentId)->revision, 4);
    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
}

// A damaged revision announced while the window shows the script: the window's text goes over it, and the
// window says what happened.
TEST_F(DamagedRowWindowTest, ADamagedRevisionFoundByACheckIsSavedOverAndTheWindowSaysSo)
{
    ASSERT_TRUE(run(sync->engine()->enqueue(script())));
    run(sync->engine()->uploadWaitingSaves());
    open(script());
    damageRowAt(2);

    run(sync->engine()->checkForChanges(2));

    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(textsAtService().toStdString(), "EXT. CLIFF - NIGHT | The lamp turns.");
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_EQ(document->storageNotice().value_or(QString()).toStdString(),
              "The copy in Quirewell Cloud was damaged and couldn't be opened. The script on this computer was saved "
              "over it.");
}

// A service that takes one request in, stops listening and closes the connection without an answer: the
// client's own second go at the request then finds nobody there.
class GoneAfterOneRequest : public QObject {
public:
    GoneAfterOneRequest()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_received += socket->readAll();
                if (!m_received.contains("\r\n\r\n") || !m_received.endsWith('}'))
                    return;
                ++requests;
                m_server.close();
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_received;
};

TEST(CloudSaveSentAgain, ASaveTheServiceTookInCountsAsSentWhenItsSecondGoCannotConnect)
{
    GoneAfterOneRequest gone;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    NativeCloudSyncCalls calls(NativeCloudAPIClient{gone.url(), &network, &log});
    const auto answer = run(calls.saveSealed(documentId, 1, u"mutation-1"_s,
                                             NativeSealedDocument{1, u"dek"_s, u"content"_s, u"meta"_s}, std::nullopt,
                                             u"token"_s));
    ASSERT_EQ(gone.requests, 1);
    ASSERT_FALSE(answer);
    // Offline still, but never "never sent": the save stays attempted and is not folded into the next one.
    EXPECT_TRUE(NativeCloudNetworkFailure::isOffline(answer.error()));
    EXPECT_FALSE(NativeCloudNetworkFailure::isNeverSent(answer.error()));
}

} // namespace
