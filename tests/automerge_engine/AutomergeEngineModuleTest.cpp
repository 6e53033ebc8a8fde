// The Automerge engine as the application meets it: the package's module is compiled into the program
// (the engine module is loaded only where that build cannot run), a trap of the library ends that host
// alone, and the process exits cleanly whatever its engines are doing.
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeEngine.h"
#include "automerge/AutomergeEngineModule.h"
#include "automerge/AutomergeHost.h"
#include "automerge/engine/WasmPackage.h"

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

TEST(AutomergeEngineModule, TheFirstHostRunsTheProgramsOwnBuildAndTextCrossesWhole)
{
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host.has_value()) << qPrintable(host.error().message);

    // Where the processor and the system let the program set the GS base, no module is loaded.
    EXPECT_EQ(mapped(AutomergeEngineModule::fileName().toUtf8()), !WasmPackage::segueAvailable());
    // Text goes in and out through the module's UTF-8: every width, a pair, an empty text.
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
    auto injected = (*host)->engine().call(
        nullptr, QStringLiteral("QwEngine.armFault"),
        {JSONValue(QStringLiteral("getWithType")), JSONValue(QStringLiteral("trap"))}, AutomergeEngineAnswer::Nothing);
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
            auto document = host ? AutomergeDocument::create(*host) : std::unexpected(AutomergeError());
            auto text = document
                ? document->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text)
                : std::unexpected(AutomergeError());
            for (int i = 0; text; ++i) // inside the library, call after call, until the process ends
                (void)document->splice(*text, 0, 0, QStringLiteral("x"));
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
                    {QStringLiteral(
                        "--gtest_filter=AutomergeEngineModule.TheProcessExitsCleanlyWithEnginesAliveOnOtherThreads")});
        ASSERT_TRUE(child.waitForFinished(120'000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0);
    }
}
