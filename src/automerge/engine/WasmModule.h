#pragma once
// One instance of the package's module compiled to C, with the host side its imports reach: the heap of
// the values it refers to. Belongs to the thread that made it.
#include "WasmHeap.h"

extern "C" {
#include "automerge.h"
#include "wasm-rt-exceptions.h"
}

#include <QByteArray>
#include <QString>

#include <cstring>

// The module's import object ("./automerge_wasm_bg.js"): what an import is called with.
struct w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs {
    w2c_automerge* instance = nullptr;
    WasmHeap* heap = nullptr;
};
using WasmImportHost = w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs;

namespace WasmMemory {
// UTF-8 of the module's memory as a string (the package's text decoder); bytes as a copy.
QString string(const WasmImportHost& host, u32 pointer, u32 length);
QByteArray bytes(const WasmImportHost& host, u32 pointer, u32 length);
// A string written into memory the module allocates for it (the package's passStringToWasm0): its
// pointer and length in bytes. Lone surrogates are written as U+FFFD, as a text encoder writes them.
struct Written {
    u32 pointer = 0;
    u32 length = 0;
};
Written writeString(const WasmImportHost& host, const QString& text);
// Writes a pointer and a length as two 32-bit words at `at`, the way the glue answers a string.
void writePair(const WasmImportHost& host, u32 at, u32 pointer, u32 length);
} // namespace WasmMemory

// Throws a JavaScript exception (the import's own, wrapped as the package's glue wraps them) into the
// module; nothing of the caller's frame that needs destroying may be alive.
[[noreturn]] void wasmThrow(WasmValue* exception, bool wrapped = false);

#include "WasmCall.h"

// How a call into the module ended.
struct WasmCallEnd {
    enum class Kind {
        Returned,
        Trapped,
        Threw
    } kind = Kind::Returned;
    wasm_rt_trap_t trap = WASM_RT_TRAP_NONE;
    WasmValue* thrown = nullptr; // what the module threw, and whether it threw it as the glue's wrapped tag
    bool wrapped = false;
};

// Runs `work` (calls into the module, and nothing that needs destroying: a trap or an exception leaves
// its frame without unwinding it) and says how it ended.
template<typename Work> WasmCallEnd wasmCall(Work&& work)
{
    WasmCallEnd end;
    const int code = qwWasmCall([](void* context) { (*static_cast<Work*>(context))(); }, &work);
    if (code == 0)
        return end;
    if (code == WASM_RT_TRAP_UNCAUGHT_EXCEPTION) {
        end.kind = WasmCallEnd::Kind::Threw;
        end.wrapped = wasm_rt_exception_tag() == w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs_0x5F_wbindgen_wrapped_jstag;
        if (wasm_rt_exception_size() == sizeof(wasm_rt_externref_t)) {
            wasm_rt_externref_t thrown;
            std::memcpy(&thrown, wasm_rt_exception(), sizeof thrown);
            end.thrown = static_cast<WasmValue*>(thrown);
        }
        return end;
    }
    end.kind = WasmCallEnd::Kind::Trapped;
    end.trap = wasm_rt_trap_t(code);
    return end;
}
