// A private cloud script under the reference service's faults: saves the service applied but could not
// answer, and rows that arrive damaged.
#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSealing.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "errors/NativeCloudError.h"
#include "recovery/ScreenplayVersionStore.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/CloudSyncTestContext.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString documentId = u"9b1c2d3e-4f50-4a61-8b72-0c1d2e3f4a5b"_s;
constexpr auto documentPath = "/api/documents/9b1c2d3e-4f50-4a61-8b72-0c1d2e3f4a5b";

template<typename T> T run(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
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

// How another computer, or damage on the way, may leave the service's row.
enum class Planted {
    envelopeVersion2,
    fileVersion2,
    cutTag,
    damagedWrap,
    otherAccountKey
};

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

    // The service's row replaced at `revision`, as announced. A newer client's row is whole: its envelopes
    // of a version this build does not know, or its script of a file version it does not read, sealed for
    // that revision under the script's own key. A damaged one has its content's tag cut short, or its
    // wrapped key altered.
    void plant(Planted planted, qint64 revision)
    {
        const auto fetched = run(api->cloudRow(documentId, account.token));
        ASSERT_TRUE(fetched && *fetched && (*fetched)->sealed());
        NativeCloudRow::Sealed row = *(*fetched)->sealed();
        const auto bytes = [](const QString& text) { return E2EEBytes::data(text).value_or(QByteArray()); };
        switch (planted) {
        case Planted::envelopeVersion2: {
            QByteArray content = bytes(row.contentCt);
            QByteArray meta = bytes(row.metaCt);
            content[0] = char(2);
            meta[0] = char(2);
            row.contentCt = E2EEBytes::base64URL(content);
            row.metaCt = E2EEBytes::base64URL(meta);
            break;
        }
        case Planted::fileVersion2: {
            auto dek = NativeSealedDocument::documentKey(bytes(row.wrappedDek), *computer.accountKey.account,
                                                         computer.accountKey.userId, documentId);
            ASSERT_TRUE(dek);
            auto object = NativeCloudSealing::scriptObject(withParagraph(newerText), documentId);
            ASSERT_TRUE(object);
            object->insert(u"version"_s, JSONValue(2.0));
            auto sealed = NativeCloudSealing::seal(*object, *dek, bytes(row.wrappedDek), revision, computer.accountKey,
                                                   documentId);
            ASSERT_TRUE(sealed);
            row.contentCt = sealed->contentCt;
            row.metaCt = sealed->metaCt;
            break;
        }
        case Planted::cutTag: {
            QByteArray content = bytes(row.contentCt);
            content.chop(5);
            row.contentCt = E2EEBytes::base64URL(content);
            break;
        }
        case Planted::otherAccountKey: {
            QTemporaryDir elsewhere;
            row.wrappedDek = CloudSyncTestContext(elsewhere.path()).newWrappedDek(documentId);
            break;
        }
        case Planted::damagedWrap: {
            QByteArray wrapped = bytes(row.wrappedDek);
            wrapped[40] = char(wrapped[40] ^ 0x5a);
            row.wrappedDek = E2EEBytes::base64URL(wrapped);
            break;
        }
        }
        ASSERT_EQ(service.alterRow(u"documents"_s, account.userId, documentId,
                                   {{u"wrappedDek"_s, row.wrappedDek},
                                    {u"contentCt"_s, row.contentCt},
                                    {u"metaCt"_s, row.metaCt},
                                    {u"revision"_s, revision}}),
                  200);
        plantedRow = row;
    }

    // The service's row as it stands.
    std::optional<NativeCloudRow::Sealed> rowAtService()
    {
        const auto fetched = run(api->cloudRow(documentId, account.token));
        if (!fetched || !*fetched || !(*fetched)->sealed())
            return std::nullopt;
        return *(*fetched)->sealed();
    }

    // PUTs of the script since the log was cleared.
    qsizetype savesSent()
    {
        const auto log = service.requestLog();
        return std::count_if(log.cbegin(), log.cend(), [](const auto& request) {
            return request.method == "PUT" && request.path == documentPath;
        });
    }

    // The file a row saved over is kept in, and what it holds.
    QString keptFile(qint64 revision) const
    {
        return store->directory() + u"/Damaged Copies/"_s + ScreenplayVersionStore::folderName(documentId) + u'-'
            + QString::number(revision) + u".json"_s;
    }
    QJsonObject kept(qint64 revision) const
    {
        QFile file(keptFile(revision));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Another computer of the same account, with nothing of the script yet.
    struct OtherComputer {
        explicit OtherComputer(CloudSaveFaultsTest& test)
        {
            context.accountKey = test.computer.accountKey;
            context.token = test.account.token;
        }
        QTemporaryDir folder;
        CloudSyncTestContext context{folder.path()};
        std::shared_ptr<NativeCloudScriptStore> store =
            std::make_shared<NativeCloudScriptStore>(folder.path() + u"/Cloud/user"_s);
    };

    static inline const QString newerText = u"Written on a computer with a newer Quirewell."_s;
    std::optional<NativeCloudRow::Sealed> plantedRow;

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
        std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});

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
        CloudScriptStorage::moveIn(*document, sync);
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

    EXPECT_EQ(textsAtService().toStdString(),
              QString(u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + typedOn).toStdString());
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
    EXPECT_EQ(textsAtService().toStdString(),
              QString(u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + begun).toStdString());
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
    EXPECT_EQ(
        document->notices().storageNotice().value_or(QString()).toStdString(),
        QString(u"The copy in Quirewell Cloud was damaged and couldn't be opened. The script on this computer was "
                u"saved over it. The damaged copy is kept in "_s
                + keptFile(2))
            .toStdString());
}

// A row this computer cannot read, met by the writer's next save, by a check and by an opening.
class NewerClientRowTest : public CloudSaveFaultsTest, public testing::WithParamInterface<Planted> {};

// A newer client's row is whole: it is never replaced, saves stop, and the writer is told to update.
TEST_P(NewerClientRowTest, IsNeverSavedOverAndTheWriterIsToldToUpdate)
{
    NativeCloudScriptSync sync(documentId, computer.make(store, api));
    ASSERT_TRUE(run(sync.engine()->enqueue(script())));
    run(sync.engine()->uploadWaitingSaves());
    plant(GetParam(), 2);

    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(begun))));
    run(sync.engine()->uploadWaitingSaves());
    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::NeedsUpdate);
    EXPECT_EQ(sync.status().label().toStdString(), "Update Quirewell to sync");
    EXPECT_EQ(rowAtService(), plantedRow);
    EXPECT_EQ(store->record(documentId)->revision, 1);
    // What the writer typed waits on this computer.
    ASSERT_EQ(store->queued(documentId).size(), 1);
    EXPECT_EQ(run(sync.engine()->newestWaitingModel(computer.accountKey)).value()->elements.last().text(), begun);

    // Saves stop: the next one is not sent, and a check leaves the row alone too.
    service.clearLog();
    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(typedOn))));
    run(sync.engine()->uploadWaitingSaves());
    run(sync.engine()->checkForChanges(2));
    EXPECT_EQ(savesSent(), 0);
    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::NeedsUpdate);
    EXPECT_EQ(rowAtService(), plantedRow);
    EXPECT_EQ(store->record(documentId)->revision, 1);
    EXPECT_FALSE(QFileInfo::exists(store->directory() + u"/Damaged Copies"_s));

    // After a restart this computer opens what the writer typed, to be read and written on: the window
    // says why it does not sync, and what is typed waits here as before.
    NativeCloudScriptSync restarted(documentId, computer.make(store, api));
    const auto reopened = run(restarted.engine()->latestModel());
    ASSERT_TRUE(reopened) << "the writer's own words are out of reach";
    EXPECT_EQ(reopened->elements.last().text(), typedOn);
    // Its first pass meets the newer row again (the service refuses the save as a conflict).
    run(restarted.engine()->uploadWaitingSaves());
    EXPECT_EQ(restarted.status().label().toStdString(), "Update Quirewell to sync");
    EXPECT_EQ(rowAtService(), plantedRow);
    service.clearLog();
    ASSERT_TRUE(run(restarted.engine()->enqueue(withParagraph(typedOn + u" Still nobody."_s))));
    run(restarted.engine()->uploadWaitingSaves());
    EXPECT_EQ(savesSent(), 0);
    EXPECT_EQ(restarted.status().kind, NativeCloudScriptSyncStatus::Kind::NeedsUpdate);
    EXPECT_EQ(run(restarted.engine()->newestWaitingModel(computer.accountKey)).value()->elements.last().text(),
              typedOn + u" Still nobody."_s);
    EXPECT_EQ(rowAtService(), plantedRow);

    // Opened on another computer with this build that never had the script: no window, the update
    // wording, and nothing of the row taken into its record.
    OtherComputer other(*this);
    NativeCloudScriptSync elsewhere(documentId, other.context.make(other.store, api));
    const auto opened = run(elsewhere.engine()->latestModel());
    ASSERT_FALSE(opened);
    ASSERT_TRUE(opened.error().cloudError());
    EXPECT_EQ(opened.error().cloudError()->errorDescription().toStdString(),
              "Update Quirewell to open your encrypted scripts.");
    EXPECT_EQ(elsewhere.status().kind, NativeCloudScriptSyncStatus::Kind::NeedsUpdate);
    EXPECT_FALSE(other.store->record(documentId).value_or(NativeCloudScriptRecord()).contentCt);
    EXPECT_EQ(rowAtService(), plantedRow);
}

// A second computer of the account that had the script before the newer client's row came opens its own
// copy of the last version it knew, and says why it cannot sync.
TEST_P(NewerClientRowTest, ASecondComputerThatHadTheScriptOpensItsCopy)
{
    inTheCloud();
    OtherComputer other(*this);
    {
        NativeCloudScriptSync before(documentId, other.context.make(other.store, api));
        ASSERT_TRUE(run(before.engine()->latestModel()));
    }
    plant(GetParam(), 2);

    NativeCloudScriptSync restarted(documentId, other.context.make(other.store, api));
    const auto opened = run(restarted.engine()->latestModel());
    ASSERT_TRUE(opened) << "the script cannot be opened";
    EXPECT_EQ(opened->elements.last().text().toStdString(), "The lamp turns.");
    EXPECT_EQ(restarted.status().label().toStdString(), "Update Quirewell to sync");
    EXPECT_EQ(other.store->record(documentId)->revision, 1);
    EXPECT_EQ(rowAtService(), plantedRow);
}

INSTANTIATE_TEST_SUITE_P(Rows, NewerClientRowTest, testing::Values(Planted::envelopeVersion2, Planted::fileVersion2),
                         [](const auto& info) {
                             return info.param == Planted::envelopeVersion2 ? "EnvelopeVersion2" : "FileVersion2";
                         });

// A damaged row whose bytes cannot be kept here (a file stands where their folder goes) is not saved over,
// and the window says why, with the write's own reason; once the folder can be made, it is.
TEST_F(DamagedRowWindowTest, ADamagedRowThatCannotBeKeptSaysWhyAndIsNotSavedOver)
{
    ASSERT_TRUE(run(sync->engine()->enqueue(script())));
    run(sync->engine()->uploadWaitingSaves());
    open(withParagraph(begun));
    plant(Planted::cutTag, 2);
    const QString keptFolder = store->directory() + u"/Damaged Copies"_s;
    {
        QFile blocker(keptFolder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    ASSERT_TRUE(run(sync->engine()->enqueue(withParagraph(begun))));
    run(sync->engine()->uploadWaitingSaves());

    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Failed);
    EXPECT_EQ(sync->status().label(), u"Not saved to Quirewell Cloud"_s);
    const QString shown = sync->status().detail();
    EXPECT_TRUE(shown.startsWith(u"The copy in Quirewell Cloud is damaged and couldn't be kept on this computer, so it "
                                 u"wasn't saved over."_s))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"“Damaged Copies”"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"Your changes are kept here."_s)) << shown.toStdString();
    EXPECT_EQ(rowAtService(), plantedRow);
    EXPECT_EQ(store->queued(documentId).size(), 1);

    ASSERT_TRUE(QFile::remove(keptFolder));
    run(sync->engine()->uploadWaitingSaves());
    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(kept(2).value(u"contentCt"_s).toString(), plantedRow->contentCt);
}

// A row whose tag was cut is damaged: it is saved over, and its bytes are kept on this computer first.
TEST_F(DamagedRowWindowTest, ARowWithACutTagIsSavedOverAndItsBytesAreKept)
{
    ASSERT_TRUE(run(sync->engine()->enqueue(script())));
    run(sync->engine()->uploadWaitingSaves());
    open(withParagraph(begun));
    plant(Planted::cutTag, 2);

    ASSERT_TRUE(run(sync->engine()->enqueue(withParagraph(begun))));
    run(sync->engine()->uploadWaitingSaves());

    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(textsAtService().toStdString(),
              QString(u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + begun).toStdString());
    EXPECT_EQ(store->record(documentId)->revision, 3);
    const QJsonObject copy = kept(2);
    EXPECT_EQ(copy.value(u"contentCt"_s).toString(), plantedRow->contentCt);
    EXPECT_EQ(copy.value(u"wrappedDek"_s).toString(), plantedRow->wrappedDek);
    EXPECT_EQ(copy.value(u"metaCt"_s).toString(), plantedRow->metaCt);
    EXPECT_EQ(copy.value(u"revision"_s).toInt(), 2);
    EXPECT_EQ(QFileInfo(keptFile(2)).permissions()
                  & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(keptFile(2)).path()).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(document->notices().storageNotice().value_or(QString()).endsWith(keptFile(2)));
}

// Opening the script after a restart, with a damaged row at the service: the record answers and keeps its
// text, and the next check saves over the row.
TEST_F(CloudSaveFaultsTest, AScriptOpenedOverADamagedRowShowsThisComputersTextAndMendsTheRow)
{
    inTheCloud();
    plant(Planted::cutTag, 2);

    NativeCloudScriptSync sync(documentId, computer.make(store, api));
    const auto opened = run(sync.engine()->latestModel());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->elements.last().text().toStdString(), "The lamp turns.");
    EXPECT_EQ(store->record(documentId)->revision, 1);
    EXPECT_NE(store->record(documentId)->contentCt, plantedRow->contentCt);

    run(sync.engine()->checkForChanges(2));
    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(textsAtService().toStdString(), "EXT. CLIFF - NIGHT | The lamp turns.");
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_EQ(kept(2).value(u"contentCt"_s).toString(), plantedRow->contentCt);
}

// A row wrapped under another account key is not damaged and not this computer's to replace.
TEST_F(CloudSaveFaultsTest, ARowUnderAnotherAccountKeyIsLeftAlone)
{
    NativeCloudScriptSync sync(documentId, computer.make(store, api));
    ASSERT_TRUE(run(sync.engine()->enqueue(script())));
    run(sync.engine()->uploadWaitingSaves());
    plant(Planted::otherAccountKey, 2);

    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(begun))));
    run(sync.engine()->uploadWaitingSaves());

    EXPECT_EQ(sync.status(),
              NativeCloudScriptSyncStatus::failed(
                  u"This script couldn't be unlocked with this account's key. Your changes are kept on "
                  u"this computer."_s));
    EXPECT_EQ(rowAtService(), plantedRow);
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(store->directory() + u"/Damaged Copies"_s));
}

// A damaged wrapped key at the service is saved over under a new document key: every computer of the
// account reads the script again, and the damaged row is kept.
TEST_F(CloudSaveFaultsTest, ADamagedWrappedKeyIsSavedOverUnderANewDocumentKey)
{
    NativeCloudScriptSync sync(documentId, computer.make(store, api));
    ASSERT_TRUE(run(sync.engine()->enqueue(script())));
    run(sync.engine()->uploadWaitingSaves());
    const QString firstKey = rowAtService()->wrappedDek;
    plant(Planted::damagedWrap, 2);

    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(begun))));
    run(sync.engine()->uploadWaitingSaves());

    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    const QString newKey = rowAtService()->wrappedDek;
    EXPECT_NE(newKey, firstKey);
    EXPECT_NE(newKey, plantedRow->wrappedDek);
    EXPECT_EQ(kept(2).value(u"wrappedDek"_s).toString(), plantedRow->wrappedDek);
    // Later saves go as ever.
    ASSERT_TRUE(run(sync.engine()->enqueue(withParagraph(typedOn))));
    run(sync.engine()->uploadWaitingSaves());
    EXPECT_EQ(store->record(documentId)->revision, 4);

    // This computer after a restart, and a second one, open the script.
    const QString expected = u"EXT. CLIFF - NIGHT | The lamp turns. | "_s + typedOn;
    for (int computers = 0; computers < 2; ++computers) {
        OtherComputer other(*this);
        const auto where = computers == 0 ? store : other.store;
        NativeCloudScriptSync opening(documentId, (computers == 0 ? computer : other.context).make(where, api));
        const auto model = run(opening.engine()->latestModel());
        ASSERT_TRUE(model) << computers;
        QStringList texts;
        for (const ScreenplayElement& element : model->elements)
            texts.append(element.text());
        EXPECT_EQ(texts.join(u" | "_s).toStdString(), expected.toStdString());
        EXPECT_EQ(opening.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    }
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
    NativeCloudSyncCalls calls(NativeCloudAPIClient{gone.url(), &network, {&log}});
    const auto answer =
        run(calls.saveSealed(documentId, 1, u"mutation-1"_s, NativeSealedDocument{1, u"dek"_s, u"content"_s, u"meta"_s},
                             std::nullopt, u"token"_s));
    ASSERT_EQ(gone.requests, 1);
    ASSERT_FALSE(answer);
    // Offline still, but never "never sent": the save stays attempted and is not folded into the next one.
    EXPECT_TRUE(NativeCloudNetworkFailure::isOffline(answer.error()));
    EXPECT_FALSE(NativeCloudNetworkFailure::isNeverSent(answer.error()));
}

} // namespace
