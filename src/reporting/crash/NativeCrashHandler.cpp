#include "reporting/crash/NativeCrashHandler.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace {

constexpr int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maximumFrames = 128;
constexpr size_t stackSize = 64 * 1024;

int g_fd = -1;
volatile sig_atomic_t g_terminating = 0;
volatile sig_atomic_t g_entered = 0;
struct sigaction g_previous[std::size(signals)];
void* g_stack = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
QString g_path;

void put(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(g_fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void put(const char* text)
{
    put(text, std::strlen(text));
}

void putHex(uintptr_t value)
{
    char buffer[2 + 2 * sizeof(uintptr_t)];
    buffer[0] = '0';
    buffer[1] = 'x';
    for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i)
        buffer[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xf];
    put(buffer, sizeof buffer);
}

void putDecimal(long value)
{
    char buffer[24];
    size_t at = sizeof buffer;
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buffer[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        buffer[--at] = '-';
    put(buffer + at, sizeof buffer - at);
}

struct Frames {
    uintptr_t addresses[maximumFrames];
    int count = 0;
};

_Unwind_Reason_Code collect(_Unwind_Context* context, void* argument)
{
    auto* frames = static_cast<Frames*>(argument);
    if (frames->count >= maximumFrames)
        return _URC_END_OF_STACK;
    frames->addresses[frames->count++] = _Unwind_GetIP(context);
    return _URC_NO_REASON;
}

bool g_hooked = false;

// Kept out of the handler's frame: it may run on a small alternate stack (the module's runtime gives
// each thread that calls into the module one of 8 KiB). One handler writes at a time (g_entered).
Frames g_frames;
char g_mapsBuffer[1024];

void copyModuleMap()
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    for (;;) {
        const ssize_t got = ::read(maps, g_mapsBuffer, sizeof g_mapsBuffer);
        if (got <= 0)
            break;
        put(g_mapsBuffer, size_t(got));
    }
    ::close(maps);
}

const struct sigaction* previousFor(int signal)
{
    for (size_t i = 0; i < std::size(signals); ++i) {
        if (signals[i] == signal)
            return &g_previous[i];
    }
    return nullptr;
}

// The handler that was there before ours gets the signal first. One that takes it does not return (the
// module's runtime unwinds to the call that trapped); one that returns has left it to us.
void callPrevious(int signal, siginfo_t* info, void* context)
{
    const struct sigaction* previous = previousFor(signal);
    if (!previous || previous->sa_handler == SIG_DFL || previous->sa_handler == SIG_IGN)
        return;
    if (previous->sa_flags & SA_SIGINFO)
        previous->sa_sigaction(signal, info, context);
    else
        previous->sa_handler(signal);
}

// Ends the process by `signal` under its default action, from inside the handler: a fault would only
// run again, and a signal someone sent would otherwise be lost.
[[noreturn]] void dieBy(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void handle(int signal, siginfo_t* info, void* context)
{
    callPrevious(signal, info, context);
    if (g_fd < 0) {
        // Crash reports off: what the signal would have done without us.
        const struct sigaction* previous = previousFor(signal);
        const bool sent = !info || info->si_code <= 0;
        if (previous && previous->sa_handler == SIG_IGN && sent)
            return;
        dieBy(signal);
    }
    // Every signal that reaches this point is a crash, a fault or one sent by kill alike.
    if (g_entered)
        dieBy(signal);
    g_entered = 1;
    put("QWCRASH 1\nsignal ");
    putDecimal(signal);
    put("\ncode ");
    putDecimal(info ? info->si_code : 0);
    put("\naddress ");
    putHex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    put("\nterminate ");
    putDecimal(g_terminating ? 1 : 0);
    put("\nthread ");
    if (::syscall(SYS_gettid) == ::getpid()) {
        put("main");
    } else {
        char name[17] = {};
        ::prctl(PR_GET_NAME, name, 0, 0, 0);
        put(name);
    }
    put("\n");
#if defined(__x86_64__)
    if (context) {
        put("frame ");
        putHex(uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]));
        put("\n");
    }
#else
    (void)context;
#endif
    g_frames.count = 0;
    _Unwind_Backtrace(collect, &g_frames);
    for (int i = 0; i < g_frames.count; ++i) {
        put("frame ");
        putHex(g_frames.addresses[i]);
        put("\n");
    }
    put("maps\n");
    copyModuleMap();
    put("end\n");
    ::fsync(g_fd);
    ::close(g_fd);
    g_fd = -1;
    dieBy(signal);
}

[[noreturn]] void terminated()
{
    if (g_fd < 0 && g_previousTerminate)
        g_previousTerminate();
    g_terminating = 1;
    std::abort();
}

} // namespace

bool NativeCrashHandler::install(const QString& folder)
{
    if (g_fd >= 0)
        return true;
    if (!ensurePrivateFolder(folder))
        return false;
    g_path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1StringView(suffix));
    g_fd = ::open(QFile::encodeName(g_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (g_fd < 0) {
        g_path.clear();
        return false;
    }
    // The unwinder loads lazily; warm it now, outside any signal.
    g_frames.count = 0;
    _Unwind_Backtrace(collect, &g_frames);

    if (!g_stack) {
        g_stack = std::malloc(stackSize);
        stack_t stack{};
        stack.ss_sp = g_stack;
        stack.ss_size = stackSize;
        ::sigaltstack(&stack, nullptr);
    }
    g_entered = 0;
    // Hooked once per process and never unhooked: handlers installed after ours (the JavaScript engine's)
    // keep theirs, and turning reports off only disarms ours.
    if (!g_hooked) {
        for (size_t i = 0; i < std::size(signals); ++i) {
            struct sigaction action {};
            action.sa_sigaction = handle;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            ::sigaction(signals[i], &action, &g_previous[i]);
        }
        g_previousTerminate = std::set_terminate(terminated);
        g_hooked = true;
    }
    return true;
}

void NativeCrashHandler::uninstall()
{
    if (g_fd < 0)
        return;
    ::close(g_fd);
    g_fd = -1;
    QFile::remove(g_path);
    g_path.clear();
}

bool NativeCrashHandler::isInstalled()
{
    return g_fd >= 0;
}

QString NativeCrashHandler::pendingFile()
{
    return g_path;
}
