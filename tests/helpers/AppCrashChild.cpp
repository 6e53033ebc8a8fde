// The application's crash reporting and the Automerge engine in one process, set up in the order the
// test asks, then dying the way it asks:
//     app_crash_child <report address> engine-first|reports-first|engine-only segv|segv-in-call|kill|trap-then-segv
// engine-first: a document opens while crash reports are off, then the writer turns them on in Settings;
// reports-first: crash reporting starts at launch, then a document opens; engine-only: reports stay off.
// The pending folder is the application's own, under the XDG folders the test gives.
#include "app/NativeCrashReporting.h"
#include "app/QuirewellCrashReports.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "automerge/engine/WasmModule.h"
#include "reporting/crash/NativeCrashClient.h"
#include "reporting/crash/NativeCrashOptions.h"
#include "platform/Defaults.h"
#include "reporting/support/NativeSupportLog.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// What opening a shared script does to the process: the thread's engine, one document made and edited.
bool openADocument()
{
    auto host = AutomergeHost::forThisThread();
    if (!host)
        return false;
    auto document = AutomergeDocument::create(*host);
    if (!document)
        return false;
    auto text = document->putObject(AutomergeObjectId::root(), QStringLiteral("title"), AutomergeObjectType::Text);
    return text && document->splice(*text, 0, 0, QStringLiteral("Act One")).has_value();
}

// The module itself, for a fault inside a call.
struct Instance {
    w2c_automerge module{};
    WasmHeap heap;
    WasmImportHost host;

    Instance()
    {
        qwWasmThreadStart();
        host.instance = &module;
        host.heap = &heap;
        wasm2c_automerge_instantiate(&module, &host);
        qwWasmMemoryAdd(module.w2c_memory.data);
        w2c_automerge_0x5F_wbindgen_start(&module);
    }
    ~Instance()
    {
        qwWasmMemoryRemove(module.w2c_memory.data);
        wasm2c_automerge_free(&module);
    }
};

// A null pointer the compiler cannot see through.
int* volatile g_nowhere = nullptr;

[[gnu::noinline]] void writeToNowhere()
{
    *g_nowhere = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Quirewell"));
    const QByteArray order = argv[2];
    const QByteArray how = argv[3];

    const QByteArray json = QByteArray("{\"") + NativeCrashOptions::dsnKey + "\":\"" + argv[1] + "\"}";
    const std::optional<QuirewellAppInformation> information = QuirewellAppInformation::read(json);
    if (!information)
        return 2;
    // The writer's switch as the application's assembly makes it, over the standard defaults.
    auto* switchedBy = new NativeCrashReportingPreferences(Defaults::standard());
    auto* reports = new QuirewellCrashReports(*information, NativeCrashClient::defaultPendingFolder());
    reports->install(*switchedBy, std::make_shared<NativeSupportLog>(&Defaults::standard()));
    NativeCrashReportingPreferences& preferences = *switchedBy;

    if (order == "reports-first") {
        if (!NativeCrashReporting::shared().start())
            return 3;
        if (!openADocument())
            return 4;
    } else {
        preferences.setEnabled(false);
        if (!openADocument())
            return 4;
        if (order == "engine-first") {
            preferences.setEnabled(true);
            if (!reports->isRunning())
                return 3;
        }
    }
    std::fflush(stdout);

    if (how == "trap-then-segv") {
        Instance run;
        const WasmCallEnd end = wasmCall([&] { w2c_automerge_automerge_getActorId(&run.module, 0xfffff000u); });
        if (end.kind != WasmCallEnd::Kind::Trapped || end.trap != WASM_RT_TRAP_OOB)
            return 5;
        std::puts("trapped");
        std::fflush(stdout);
        writeToNowhere();
    } else if (how == "segv-in-call") {
        Instance run;
        wasmCall([] { writeToNowhere(); });
    } else if (how == "segv") {
        writeToNowhere();
    } else if (how == "kill") {
        ::kill(::getpid(), SIGSEGV);
    }
    // A SIGSEGV sent to this process is delivered before kill() returns: still here means it was lost.
    return 6;
}
