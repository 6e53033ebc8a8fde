// A writer's process killed outright while it types: this program runs itself again as the typing child
// over a folder-backed store and a script at the reference service, and kills it with SIGKILL after a
// random number of its lines. Opened again, the script holds every edit the child had seen stored or
// sent, each once, and ends equal to another member's copy.
//
// 5 rounds by default; QW_KILL_ROUNDS sets another number, QW_KILL_SEED another seed.

#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

const char* const childMode = "QW_KILL_CHILD";

std::shared_ptr<NativeSharedHTTPTransport> transportTo(const QUrl& baseUrl, const QString& token)
{
    // No session given: each thread that calls gets its own, so the engine's thread may use it.
    auto api = std::make_shared<const NativeCloudAPIClient>(baseUrl, nullptr, NativeCloudAPIClient::Reports{});
    return std::make_shared<NativeSharedHTTPTransport>(
        api, [token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
}

std::shared_ptr<NativeSharedDocumentEngine> engineOver(EngineParts& parts, const QString& userId,
                                                       std::shared_ptr<NativeSharedTransport> transport,
                                                       std::shared_ptr<NativeSharedLocalStore> store)
{
    NativeSharedEngineOptions options = parts.options(ScriptId);
    options.userId = userId;
    options.transport = std::move(transport);
    options.store = std::move(store);
    return NativeSharedDocumentEngine::make(options);
}

QString engineKillFirstLine(NativeSharedDocumentEngine& engine)
{
    const auto shown = waitForTask(engine.visibleElements());
    return shown.isEmpty() ? QString() : shown.first().element.text();
}

// Appends `text` to the first shown line, as typing does.
NativeSharedDocumentEngine::EditOutcome type(NativeSharedDocumentEngine& engine, const QString& text)
{
    QList<ScreenplayElement> before;
    for (const auto& visible : waitForTask(engine.visibleElements()))
        before.append(visible.element);
    auto after = before;
    after[0].setText(after[0].text() + text);
    return waitForTask(
        engine.edit({NativeSharedEdit::Elements{before, after, waitForTask(engine.heads()), std::nullopt, false}}));
}

void say(const QByteArray& line)
{
    const QByteArray told = QByteArray("@@ ") + line + '\n';
    std::fputs(told.constData(), stdout);
    std::fflush(stdout);
}

// The child: opens the script over the store folder and types short words until it is killed. Each edit
// is told as "typed <word> <serial> <heads>" once it is in the document, each flush that left nothing
// in memory only as "durable".
void typeUntilKilled()
{
    const QString folder = qEnvironmentVariable(childMode);
    const QUrl baseUrl(qEnvironmentVariable("QW_KILL_URL"));
    std::mt19937 random(qEnvironmentVariable("QW_KILL_SEED").toUInt());
    EngineParts parts;
    auto engine = engineOver(parts, qEnvironmentVariable("QW_KILL_USER"),
                             transportTo(baseUrl, qEnvironmentVariable("QW_KILL_TOKEN")),
                             std::make_shared<NativeSharedFileStore>(folder));
    ASSERT_TRUE(waitForTask(engine->open()));
    say("opened");
    for (int n = 0; n < 400; ++n) {
        QString word = QStringLiteral(" ");
        const int length = 1 + int(random() % 5);
        for (int i = 0; i < length; ++i)
            word.append(QChar(u'a' + char16_t(random() % 26)));
        const auto typed = type(*engine, word);
        ASSERT_TRUE(typed.has_value());
        QByteArrayList heads;
        for (const auto& head : typed->heads)
            heads.append(head.hex().toLatin1());
        say("typed " + word.trimmed().toLatin1() + " " + QByteArray::number(typed->serial) + " " + heads.join(','));
        if (random() % 4 == 0) {
            waitForTask(engine->flush());
            if (engine->durable() && engine->memoryOnly() == 0)
                say("durable");
        }
    }
    say("done");
}

// What the child told before it died: the words it typed, and how many of them it had seen durable.
struct Told {
    QStringList words;
    qsizetype durable = 0;
    bool opened = false;
};

Told readTold(const QByteArray& output)
{
    Told told;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("@@ "))
            continue;
        const QList<QByteArray> parts = line.mid(3).split(' ');
        if (parts.first() == "opened")
            told.opened = true;
        else if (parts.first() == "typed" && parts.size() >= 2)
            told.words.append(QString::fromLatin1(parts.at(1)));
        else if (parts.first() == "durable")
            told.durable = told.words.size();
    }
    return told;
}

class EngineKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(transportTo(service.baseUrl(), ada.token)->api()->share(share, ada.token)));
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/doc-1/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // Ben joins with his first fetch of the row.
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents/doc-1", {}, ben.token).status, 200);
    }

    // Runs the typing child until it has told `lines` lines (or ended), kills it, and reads what it told.
    Told typeAndKill(quint32 seed, int lines)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childMode), storeFolder.path());
        environment.insert(QStringLiteral("QW_KILL_URL"), service.baseUrl().toString());
        environment.insert(QStringLiteral("QW_KILL_TOKEN"), ada.token);
        environment.insert(QStringLiteral("QW_KILL_USER"), ada.userId);
        environment.insert(QStringLiteral("QW_KILL_SEED"), QString::number(seed));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineKillChild.Types")});
        EXPECT_TRUE(child.waitForStarted());
        QByteArray output;
        while (output.count("\n@@ ") + (output.startsWith("@@ ") ? 1 : 0) < lines
               && child.state() == QProcess::Running) {
            if (child.waitForReadyRead(120'000))
                output += child.readAllStandardOutput();
            else
                break;
        }
        child.kill();
        child.waitForFinished();
        output += child.readAllStandardOutput();
        const Told told = readTold(output);
        EXPECT_TRUE(told.opened) << child.readAllStandardError().constData() << output.constData();
        return told;
    }

    StartingScript start;
    QTemporaryDir folder;
    QTemporaryDir storeFolder;
    ReferenceService service{{folder.filePath(QStringLiteral("service.sqlite")), true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
};

TEST(EngineKillChild, Types)
{
    if (!qEnvironmentVariableIsSet(childMode))
        GTEST_SKIP() << "the typing child of EngineKill";
    typeUntilKilled();
}

TEST_F(EngineKill, KilledWhileTypingLosesNothingStoredOrSent)
{
    const int rounds = qEnvironmentVariableIsSet("QW_KILL_ROUNDS") ? qEnvironmentVariableIntValue("QW_KILL_ROUNDS") : 5;
    const quint32 seed = qEnvironmentVariableIsSet("QW_KILL_SEED") ? qEnvironmentVariable("QW_KILL_SEED").toUInt() : 1;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    QString text = QStringLiteral("It begins.");
    std::shared_ptr<NativeSharedDocumentEngine> reopened;
    std::shared_ptr<NativeSharedFileStore> store;
    EngineParts parts;
    qsizetype durableWords = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Told told = typeAndKill(random(), 1 + int(random() % 60));

        store = std::make_shared<NativeSharedFileStore>(storeFolder.path());
        reopened = engineOver(parts, ada.userId, transportTo(service.baseUrl(), ada.token), store);
        ASSERT_TRUE(waitForTask(reopened->open()));
        const QString now = engineKillFirstLine(*reopened);
        // Some prefix of the words typed, none twice, and at least every one that was durable.
        ASSERT_TRUE(now.startsWith(text)) << now.toStdString();
        const QStringList added = now.mid(text.size()).split(u' ', Qt::SkipEmptyParts);
        EXPECT_GE(added.size(), told.durable) << now.toStdString();
        EXPECT_EQ(added, told.words.mid(0, added.size())) << now.toStdString();
        durableWords += told.durable;
        text = now;
        if (round + 1 < rounds) {
            waitForTask(reopened->close());
            reopened.reset();
            store.reset();
        }
    }

    EXPECT_GT(durableWords, 0) << "no child lived to see a flush";

    // What the last child left is sent on by the reopened engine; another member pulls it all.
    waitForTask(reopened->flush());
    EXPECT_TRUE(reopened->durable());
    EXPECT_EQ(reopened->memoryOnly(), 0);
    EngineParts benParts;
    auto bens = engineOver(benParts, ben.userId, transportTo(service.baseUrl(), ben.token),
                           std::make_shared<FaultySharedStore>());
    ASSERT_TRUE(waitForTask(bens->open()));
    waitForTask(reopened->pull());
    EXPECT_EQ(engineKillFirstLine(*bens), text);
    EXPECT_EQ(waitForTask(bens->heads()), waitForTask(reopened->heads()));
    EXPECT_EQ(bens->lastSeq(), reopened->lastSeq());
}

} // namespace
