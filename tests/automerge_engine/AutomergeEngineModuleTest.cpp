// The Automerge engine as the application meets it: a process linked with the Automerge layer maps
// SpiderMonkey only once the first host is made, a trap of the library ends that host alone, and the
// process exits cleanly whatever its engines are doing.
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeEngine.h"
#include "automerge/AutomergeEngineModule.h"
#include "automerge/AutomergeHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool mapped(QByteArrayView library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

TEST(AutomergeEngineModule, TheFirstHostMapsTheEngineAndTextCrossesWhole)
{
    const bool mappedBefore = mapped("libmozjs") || mapped(AutomergeEngineModule::fileName().toUtf8());

    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host.has_value()) << qPrintable(host.error().message);

    EXPECT_FALSE(mappedBefore);
    EXPECT_TRUE(mapped("libmozjs-102"));
    // Text goes in and out through the engine's own UTF-8 coding: every width, a pair, an empty text.
    auto document = AutomergeDocument::create(*host);
    ASSERT_TRUE(document.has_value());
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral("café — 言葉 🎬"), QString(),
                             QString(600, QChar(u'é')) + QStringLiteral("🎬")};
    for (const QString& written : texts) {
        auto text = document->putObject(AutomergeObjectId::root(), written.isEmpty() ? QStringLiteral("none") : written,
                                        AutomergeObjectType::Text);
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(document->splice(*text, 0, 0, written).has_value());
        EXPECT_EQ(document->text(*text).value_or(QStringLiteral("?")), written);
        auto keys = document->keys(AutomergeObjectId::root());
        ASSERT_TRUE(keys.has_value());
        EXPECT_TRUE(keys->contains(written.isEmpty() ? QStringLiteral("none") : written));
    }
}

// The module's strings are read from its memory where they lie: the text of the range asked for, and a
// refusal for a range outside the buffer or bytes that are not UTF-8.
TEST(AutomergeEngineModule, TextIsReadFromAMemoryWhereItLies)
{
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host.has_value());
    const auto answer = [&](const QString& script) {
        return (*host)->engine().evaluate(script, QStringLiteral("decode.js"), AutomergeEngineAnswer::Json);
    };
    const QString setUp = QStringLiteral(
        "var memory = new ArrayBuffer(16); var bytes = new Uint8Array(memory);"
        "bytes.set(new TextEncoder().encode('xcaf\\u00e9 \\u{1F3AC}'));");
    auto read = answer(setUp + QStringLiteral("[QwEngine.decodeMemory(memory, 1, 10), QwEngine.decodeMemory(memory, 16, 0)]"));
    ASSERT_TRUE(read.has_value()) << qPrintable(read.error().message);
    EXPECT_EQ(std::get<JSONValue>(*read), JSONValue(JSONArray{JSONValue(QStringLiteral(u"caf\u00e9 \U0001F3AC")), JSONValue(QString())}));
    for (const QString& refused : {QStringLiteral("QwEngine.decodeMemory(memory, 10, 7)"),
                                   QStringLiteral("QwEngine.decodeMemory(memory, -1, 2)"),
                                   QStringLiteral("QwEngine.decodeMemory(memory, 1.5, 2)"),
                                   QStringLiteral("QwEngine.decodeMemory(bytes, 0, 2)"),
                                   QStringLiteral("bytes[0] = 0xff; QwEngine.decodeMemory(memory, 0, 2)")})
        EXPECT_FALSE(answer(setUp + refused).has_value()) << qPrintable(refused);
}

// A value that is not JSON data is refused with where it lies in the answer, members and elements.
TEST(AutomergeEngineModule, ARefusedAnswerSaysWhereTheValueLies)
{
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host.has_value());
    const struct {
        QString script;
        QString message;
    } cases[] = {
        {QStringLiteral("({a: [1, {b: 2, 'c d': [0, 0, function () {}]}]})"),
         QStringLiteral("The value.a[1][\"c d\"][2] is a function, not JSON data.")},
        {QStringLiteral("[[], [new Date(0)]]"),
         QStringLiteral("The value[1][0] is an object that is not plain data (a date, a map, a class instance, ...).")},
        {QStringLiteral("({'': {x: 10n}})"), QStringLiteral("The value[\"\"].x is a symbol or a big integer, not JSON data.")},
    };
    for (const auto& refused : cases) {
        auto read = (*host)->engine().evaluate(refused.script, QStringLiteral("answer.js"), AutomergeEngineAnswer::Json);
        ASSERT_FALSE(read.has_value()) << qPrintable(refused.script);
        EXPECT_EQ(read.error().message, refused.message);
    }
    auto plain = (*host)->engine().evaluate(QStringLiteral("({a: [1, {b: 'x'}]})"), QStringLiteral("answer.js"),
                                            AutomergeEngineAnswer::Json);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(std::get<JSONValue>(*plain),
              JSONValue(JSONObject{{QStringLiteral("a"), JSONArray{1.0, JSONObject{{QStringLiteral("b"), QStringLiteral("x")}}}}}));
}

// A trap stops the host whose module trapped: its documents fail from then on, and the thread's next
// host is a fresh one whose documents work. The trap is made at the engine's seam, where the library's
// module would raise it.
TEST(AutomergeEngineModule, ATrapEndsItsHostAndTheThreadGetsAFreshOne)
{
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host.has_value());
    auto document = AutomergeDocument::create(*host);
    ASSERT_TRUE(document.has_value());
    auto text = document->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
    ASSERT_TRUE(text.has_value());
    auto injected = (*host)->engine().evaluate(
        QStringLiteral("QwAutomerge.value = function () { throw new WebAssembly.RuntimeError('unreachable executed'); };"),
        QStringLiteral("trap.js"), AutomergeEngineAnswer::Nothing);
    ASSERT_TRUE(injected.has_value()) << qPrintable(injected.error().message);

    auto read = document->get(AutomergeObjectId::root(), QStringLiteral("t"));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, AutomergeError::Kind::Terminated);
    EXPECT_TRUE((*host)->isTerminated());

    auto fresh = AutomergeHost::forThisThread();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_NE(fresh->get(), host->get());
    auto again = AutomergeDocument::create(*fresh);
    ASSERT_TRUE(again.has_value());
    auto made = again->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(again->splice(*made, 0, 0, QStringLiteral("after")).has_value());
    auto value = again->get(AutomergeObjectId::root(), QStringLiteral("t"));
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->has_value());
}

} // namespace

// The process's exit with engines still alive on other threads: one thread keeps its host, parked as a
// kept engine thread is, and another is inside the engine at that moment. The exit must end the process
// with its own status, not with a crash of the engine's statics.
TEST(AutomergeEngineModule, TheProcessExitsCleanlyWithEnginesAliveOnOtherThreads)
{
    if (qEnvironmentVariableIsSet("QW_ENGINE_EXIT_CHILD")) {
        // The child: its threads are left running as main returns; with "1" one of them is inside the engine.
        std::atomic<int> ready{0};
        std::thread([&ready] {
            auto host = AutomergeHost::forThisThread();
            auto document = host ? AutomergeDocument::create(*host) : std::unexpected(AutomergeError());
            ++ready;
            std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        const bool busy = qEnvironmentVariable("QW_ENGINE_EXIT_CHILD") == u"1";
        std::thread([&ready, busy] {
            auto host = busy ? AutomergeHost::forThisThread() : std::unexpected(AutomergeError());
            ++ready;
            if (host)
                (void)(*host)->engine().evaluate(QStringLiteral("for (;;) {}"), QStringLiteral("busy.js"),
                                                 AutomergeEngineAnswer::Nothing);
        }).detach();
        while (ready.load() < 2)
            std::this_thread::yield();
        return;
    }
    for (const char* busy : {"0", "1"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QW_ENGINE_EXIT_CHILD"), QString::fromLatin1(busy));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AutomergeEngineModule.TheProcessExitsCleanlyWithEnginesAliveOnOtherThreads")});
        ASSERT_TRUE(child.waitForFinished(120'000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0);
    }
}
