// Calls into the module, in C: the runtime's jump buffers are C11 thread-locals, which its header
// declares to C++ as plain globals, and the frame that catches a trap must outlive the call.
//
// Faults: the runtime's own handler takes every SIGSEGV and SIGBUS of the process for a fault of the
// module. It is kept, behind a filter that hands it only faults of a thread inside a call into the
// module that hit one of that thread's module memories (their 8 GiB reservations) or the end of its
// stack; a signal another process or thread sent is never the module's. Every other signal goes to the
// handler installed before the filter. With none there, the filter declines by returning when a handler
// installed after it called it (the crash reporter, which then reports the crash), and otherwise does
// what the signal would have done without it: the default action ends the process at once, and an
// ignored signal sent by someone stays ignored (a fault is never ignored).
#define _GNU_SOURCE
#include "WasmCall.h"

#include "wasm-rt-exceptions.h"
#include "wasm-rt-impl.h"

#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { memoryReservation = 0x200000000ul, stackMargin = 256 * 1024, memoriesPerThread = 8 };

static struct sigaction before[2];
static struct sigaction runtimeHandler[2];
static pthread_once_t installed = PTHREAD_ONCE_INIT;

static _Thread_local int inside;
static _Thread_local uintptr_t memories[memoriesPerThread];
static _Thread_local uintptr_t stackLow, stackHigh;
static _Thread_local int threadReady;
// The runtime gives each thread that calls into the module an alternate signal stack of its own (a fault at the
// end of the thread's stack is handled there), allocated on the thread's first call and never freed by itself:
// a thread that ends gives it back through this key's destructor, which runs before the C library's and the
// sanitizers' own teardown of the thread (which would otherwise find the stack still installed).
static pthread_key_t threadEnd;

static void endThread(void* unused)
{
    (void)unused;
    wasm_rt_free_thread();
}

static int slot(int signal)
{
    return signal == SIGBUS ? 1 : 0;
}

static int ours(uintptr_t address)
{
    if (inside <= 0)
        return 0;
    for (int i = 0; i < memoriesPerThread; ++i)
        if (memories[i] && address >= memories[i] && address - memories[i] < memoryReservation)
            return 1;
    return stackLow && address < stackHigh && address + stackMargin >= stackLow;
}

// Ends the process by `signal` as the default action does, from inside its handler.
static void dieBy(int signal)
{
    struct sigaction plain;
    memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, NULL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, NULL);
    raise(signal);
    _exit(128 + signal);
}

static void filter(int signal, siginfo_t* info, void* context)
{
    const int which = slot(signal);
    // si_code above zero: the kernel's report of a fault of this thread's own access.
    if (info && info->si_code > 0 && ours((uintptr_t)info->si_addr)) {
        runtimeHandler[which].sa_sigaction(signal, info, context);
        return;
    }
    const struct sigaction* next = &before[which];
    if (next->sa_handler != SIG_DFL && next->sa_handler != SIG_IGN) {
        if (next->sa_flags & SA_SIGINFO)
            next->sa_sigaction(signal, info, context);
        else
            next->sa_handler(signal);
        return;
    }
    struct sigaction current;
    if (sigaction(signal, NULL, &current) == 0 && current.sa_sigaction != filter)
        return; // called by the handler installed after ours: it decides
    const int sent = !info || info->si_code <= 0;
    if (next->sa_handler == SIG_IGN && sent)
        return;
    dieBy(signal);
}

static void install(void)
{
    sigaction(SIGSEGV, NULL, &before[0]);
    sigaction(SIGBUS, NULL, &before[1]);
    wasm_rt_init();
    sigaction(SIGSEGV, NULL, &runtimeHandler[0]);
    sigaction(SIGBUS, NULL, &runtimeHandler[1]);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = filter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, NULL);
    sigaction(SIGBUS, &action, NULL);
    if (pthread_key_create(&threadEnd, endThread) != 0)
        abort();
    threadReady = 1; // wasm_rt_init set this thread up
    pthread_setspecific(threadEnd, &threadReady);
}

void qwWasmThreadStart(void)
{
    pthread_once(&installed, install);
    if (!threadReady) {
        wasm_rt_init_thread();
        threadReady = 1;
        pthread_setspecific(threadEnd, &threadReady);
    }
    if (!stackLow) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* low = NULL;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
                stackLow = (uintptr_t)low;
                stackHigh = stackLow + size;
            }
            pthread_attr_destroy(&attributes);
        }
    }
}

int qwWasmMemoryAdd(const void* base)
{
    for (int i = 0; i < memoriesPerThread; ++i) {
        if (!memories[i]) {
            memories[i] = (uintptr_t)base;
            return 1;
        }
    }
    return 0;
}

void qwWasmMemoryRemove(const void* base)
{
    for (int i = 0; i < memoriesPerThread; ++i)
        if (memories[i] == (uintptr_t)base)
            memories[i] = 0;
}

// The runtime's own try (wasm_rt_impl_try) saves the signal mask, a system call on every call into the
// module. The mask a trap can change is only that of the fault it came from: its handler ran with that
// signal blocked and was left by a jump, so the signal is unblocked again once a call has trapped on a
// fault (the thread had it unblocked: with SIGSEGV or SIGBUS blocked, a fault ends the process).
static void unblockFaults(void)
{
    sigset_t faults;
    sigemptyset(&faults);
    sigaddset(&faults, SIGSEGV);
    sigaddset(&faults, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &faults, NULL);
}

int qwWasmCall(void (*work)(void*), void* context)
{
    WASM_RT_UNWIND_TARGET* outer = wasm_rt_get_unwind_target();
    const int wasInside = inside;
    WASM_RT_SAVE_STACK_DEPTH();
    wasm_rt_set_unwind_target(&g_wasm_rt_jmp_buf);
    g_wasm_rt_jmp_buf.initialized = true;
    const int code = _setjmp(g_wasm_rt_jmp_buf.buffer);
    if (code == 0) {
        inside = wasInside + 1;
        work(context);
    }
    inside = wasInside;
    wasm_rt_set_unwind_target(outer);
    if (code == WASM_RT_TRAP_OOB || code == WASM_RT_TRAP_EXHAUSTION)
        unblockFaults();
    return code;
}
