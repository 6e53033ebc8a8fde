/*
 * Moves strings, bytes and exceptions between the host and the module. Reads take copies, so what
 * they answer stays valid when the module's memory moves or is reused. A string is answered in two
 * steps: writeString places the text, then writePair stores its address and length.
 */
#include "WasmModule.h"

#include <cstring>

namespace WasmMemory {

QString string(const WasmImportHost& host, u32 pointer, u32 length)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(host.instance->w2c_memory.data + pointer),
                             qsizetype(length));
}

QByteArray bytes(const WasmImportHost& host, u32 pointer, u32 length)
{
    return QByteArray(reinterpret_cast<const char*>(host.instance->w2c_memory.data + pointer), qsizetype(length));
}

Written writeString(const WasmImportHost& host, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const u32 size = u32(utf8.size());
    const u32 pointer = w2c_automerge_0x5F_wbindgen_malloc(host.instance, size, 1);
    // The memory's address is read after the allocation, because that call may grow the memory and
    // move it.
    std::memcpy(host.instance->w2c_memory.data + pointer, utf8.constData(), size);
    return {pointer, size};
}

void writePair(const WasmImportHost& host, u32 at, u32 pointer, u32 length)
{
    std::memcpy(host.instance->w2c_memory.data + at + 4, &length, 4);
    std::memcpy(host.instance->w2c_memory.data + at, &pointer, 4);
}

} // namespace WasmMemory

void wasmThrow(WasmValue* exception, bool wrapped)
{
    wasm_rt_externref_t thrown = exception;
    wasm_rt_load_exception(wrapped ? w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs_0x5F_wbindgen_wrapped_jstag
                                   : w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs_0x5F_wbindgen_jstag,
                           sizeof thrown, &thrown);
    wasm_rt_throw();
}
