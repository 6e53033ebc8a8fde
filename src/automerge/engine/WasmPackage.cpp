/*
 * Runs the package's module for one document host and turns every way a call can end into a
 * `Result`. `make` builds an instance in a fixed order: instantiate, register its memory, then run
 * the start function. After that `create`, `load`, `free` and `call` go into the module through
 * `run`, which holds the answer, counts nested calls and ends the instance after a trap or an
 * escaped exception. Values cross as slots of the module's externref table, emptied by `take`, or
 * as text in its linear memory. The flag that says the instance has ended lies in that memory too,
 * and `run` reads it before each entry.
 */
#include "WasmPackage.h"

#include <sys/auxv.h>

#include <QHash>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Ref = wasm_rt_externref_t;

// What a call gave: its value, or the value it refused with.
struct Outcome {
    WasmValue* value = nullptr;
    // A set error wins over a value in `run`. With both null the call still succeeds and answers a
    // null pointer.
    WasmValue* error = nullptr;
};

WasmValue* argument(const std::vector<WasmValue*>& arguments, std::size_t i)
{
    // With two arguments given, index 2 reads as undefined instead of past the vector's end.
    return i < arguments.size() ? arguments[i] : WasmHeap::undefined();
}

// A JavaScript value crossing into an f64 parameter (ToNumber of what the glue is given).
double number(WasmValue* v)
{
    // A null pointer gives 0, while an undefined value falls to the default case and gives NaN.
    if (!v)
        return 0;
    switch (v->kind()) {
    case WasmValue::Kind::Number:
        return v->number();
    case WasmValue::Kind::Boolean:
        return v->boolean() ? 1 : 0;
    case WasmValue::Kind::String: {
        bool ok = false;
        const double n = v->string().trimmed().toDouble(&ok);
        return v->string().trimmed().isEmpty() ? 0 : ok ? n : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Both a null pointer and undefined count as an argument left out.
bool isLikeNone(WasmValue* v)
{
    return !v || v->kind() == WasmValue::Kind::Undefined;
}

QString trapMessage(wasm_rt_trap_t trap)
{
    switch (trap) {
    case WASM_RT_TRAP_OOB:
        return QStringLiteral("index out of bounds");
    case WASM_RT_TRAP_INT_OVERFLOW:
        return QStringLiteral("integer overflow");
    case WASM_RT_TRAP_DIV_BY_ZERO:
        return QStringLiteral("integer divide by zero");
    case WASM_RT_TRAP_INVALID_CONVERSION:
        return QStringLiteral("invalid conversion to integer");
    case WASM_RT_TRAP_UNREACHABLE:
        return QStringLiteral("unreachable executed");
    case WASM_RT_TRAP_CALL_INDIRECT:
        return QStringLiteral("indirect call signature mismatch");
    case WASM_RT_TRAP_EXHAUSTION:
        return QStringLiteral("too much recursion");
    default:
        // Traps without a text of their own above get the runtime's wording.
        return QString::fromLatin1(wasm_rt_strerror(trap));
    }
}

} // namespace

WasmPackage::WasmPackage() = default;

bool WasmPackage::segueAvailable()
{
    constexpr unsigned long fsgsbase = 1ul << 1; // HWCAP2_FSGSBASE
    // getauxval gives 0 when the system does not report the entry, so such a system counts as
    // unable.
    return (getauxval(AT_HWCAP2) & fsgsbase) != 0;
}

std::unique_ptr<WasmPackage> WasmPackage::make(QString* error)
{
#if QW_WASM_SEGUE
    // This build reaches the module's memory through the GS segment base, which needs FSGSBASE.
    if (!segueAvailable()) {
        if (error)
            *error =
                QStringLiteral("This processor or system does not let programs set the GS segment base (FSGSBASE).");
        return nullptr;
    }
#endif
    qwWasmThreadStart();
    std::unique_ptr<WasmPackage> made(new WasmPackage);
    // The host points back into this object. The addresses stay good because the object is made on
    // the heap and cannot be copied.
    made->m_host.instance = &made->m_module;
    made->m_host.heap = &made->m_heap;
    wasm2c_automerge_instantiate(&made->m_module, &made->m_host);
    // Set before the steps that can fail, so that an early return, which destroys `made`, also
    // tears the module down.
    made->m_instantiated = true;
    if (!qwWasmMemoryAdd(made->m_module.w2c_memory.data)) {
        if (error)
            *error = QStringLiteral("This thread runs as many Automerge instances as it can.");
        return nullptr;
    }
    WasmPackage* package = made.get();
    // The lambda captures nothing and gets the package through the void pointer. The start
    // function does not go through `run`: if it traps, the caller gets no instance at all, so
    // there is none to mark as terminated.
    const int code = qwWasmCall(
        [](void* p) { w2c_automerge_0x5F_wbindgen_start(&static_cast<WasmPackage*>(p)->m_module); }, package);
    if (code != 0) {
        if (error)
            *error = QStringLiteral("The Automerge library did not start: %1").arg(trapMessage(wasm_rt_trap_t(code)));
        return nullptr;
    }
    return made;
}

WasmPackage::~WasmPackage()
{
    if (m_instantiated) {
        qwWasmMemoryRemove(m_module.w2c_memory.data);
        wasm_rt_externref_table_t& table = m_module.w2c_0x5F_wbindgen_externrefs;
        // The table's references are let go while the table still exists; the free below takes the
        // module's storage away. `m_heap` is a member and so outlives this whole body.
        WasmHeap::letGoOfTable(table.data, table.size);
        wasm2c_automerge_free(&m_module);
    }
}

bool WasmPackage::isTerminated() const
{
    u32 flag = 0;
    // The exported global is an offset into linear memory, so the module's code and this class
    // look at the same flag.
    std::memcpy(&flag, m_module.w2c_memory.data + m_module.w2c_0x5F_instance_terminated, sizeof flag);
    return flag != 0;
}

// Nothing in this class sets the flag back: recovery needs a new instance.
void WasmPackage::markTerminated()
{
    const u32 flag = 1;
    std::memcpy(m_module.w2c_memory.data + m_module.w2c_0x5F_instance_terminated, &flag, sizeof flag);
}

WasmValue* WasmPackage::take(u32 index)
{
    // The slot lets go of it as the call ends; the call's scope holds what it answers (`run`).
    wasm_rt_externref_table_t& table = m_module.w2c_0x5F_wbindgen_externrefs;
    // The value is read before the slot is given back, since afterwards the slot no longer stands
    // for it. An index past the table reads as undefined.
    WasmValue* v = index < table.size ? static_cast<WasmValue*>(table.data[index]) : WasmHeap::undefined();
    // This enters the module, so `take` belongs inside the work given to `run`, where a trap is
    // caught.
    w2c_automerge_0x5F_externref_table_dealloc(&m_module, index);
    return v;
}

WasmPackage::Thrown WasmPackage::thrownBy(WasmValue* value) const
{
    // A thrown value that is not an error gets an empty name and its text as the message.
    if (value && value->kind() == WasmValue::Kind::Error)
        return {value->errorName(), value->string()};
    return {QString(), WasmJs::toString(value)};
}

template<typename Work> WasmPackage::Result<WasmValue*> WasmPackage::run(Work&& work)
{
    if (isTerminated())
        return std::unexpected(Thrown{QStringLiteral("Error"), QStringLiteral("Module terminated")});
    // Declared outside the lambda and filled only if the work returns. After a trap or a throw
    // both pointers are still null.
    Outcome outcome;
    ++m_calls;
    const WasmCallEnd end = wasmCall([&] { outcome = work(); });
    // What the call answers (or throws) stays in its scope; what the module's table let go of goes once
    // the outermost call is over.
    m_heap.hold(outcome.value);
    m_heap.hold(outcome.error);
    m_heap.hold(end.thrown);
    // Holding must come before letting go, or an answer just taken out of its table slot could go
    // with the replaced values. A nested call brings the count from 2 to 1 and lets nothing go;
    // the outer one brings it to 0 and does.
    if (--m_calls == 0)
        WasmHeap::letGoOfReplaced();
    switch (end.kind) {
    case WasmCallEnd::Kind::Returned:
        break;
    case WasmCallEnd::Kind::Threw:
        if (end.wrapped) // the glue's own throw: its payload, to the caller; the instance goes on
            return std::unexpected(thrownBy(end.thrown));
        // An exception that is not wrapped came out of the module itself. This caller still gets
        // that error; later calls get "Module terminated".
        markTerminated();
        return std::unexpected(thrownBy(end.thrown));
    case WasmCallEnd::Kind::Trapped:
        markTerminated();
        return std::unexpected(Thrown{QStringLiteral("RuntimeError"), trapMessage(end.trap)});
    }
    // The module returned normally and handed back an error as its result, so the instance goes
    // on.
    if (outcome.error)
        return std::unexpected(thrownBy(outcome.error));
    return outcome.value ? outcome.value : nullptr;
}

WasmPackage::Result<u32> WasmPackage::create(WasmValue* options)
{
    // `run` can answer only a WasmValue, so the document pointer leaves through this captured
    // variable and undefined stands in as the answer.
    u32 document = 0;
    auto made = run([&] {
        // The results are the document pointer, the table index of an error and a flag. The index
        // means something only when the flag is set.
        const wasm_multi_iii r = w2c_automerge_create(&m_module, options);
        if (r.i2)
            return Outcome{nullptr, take(r.i1)};
        document = r.i0;
        return Outcome{WasmHeap::undefined(), nullptr};
    });
    if (!made)
        return std::unexpected(made.error());
    return document;
}

WasmPackage::Result<u32> WasmPackage::load(WasmValue* bytes, WasmValue* options)
{
    // Stays 0 if the load fails, but the error is returned first, so that 0 is not handed out as a
    // document.
    u32 document = 0;
    auto made = run([&] {
        const wasm_multi_iii r = w2c_automerge_load(&m_module, bytes, options);
        if (r.i2)
            return Outcome{nullptr, take(r.i1)};
        document = r.i0;
        return Outcome{WasmHeap::undefined(), nullptr};
    });
    if (!made)
        return std::unexpected(made.error());
    return document;
}

void WasmPackage::free(u32 document)
{
    // The documents of an ended instance go with its memory, and `run` would refuse the call
    // anyway.
    if (isTerminated())
        return;
    // The result is dropped: a trap in here shows only through `isTerminated` and the refusal of
    // later calls.
    run([&] {
        w2c_automerge_0x5F_wbg_automerge_free(&m_module, document, 1);
        return Outcome{WasmHeap::undefined(), nullptr};
    });
}

// One method call's arguments and the glue's ways of reading an export's results.
struct WasmPackage::Call {
    // Holds references only, so it must not outlive the `call` that builds it.
    WasmPackage& p;
    u32 d;
    const std::vector<WasmValue*>& args;

    w2c_automerge* m() { return &p.m_module; }
    Ref a(std::size_t i) { return argument(args, i); }
    double n(std::size_t i) { return number(argument(args, i)); }
    // Reads (value index, error index, flag): (7, 0, 0) takes slot 7 as the value, (0, 9, 1) takes
    // slot 9 as the error. Only the slot that counts is taken.
    Outcome refErr(wasm_multi_iii r) { return r.i2 ? Outcome{nullptr, p.take(r.i1)} : Outcome{p.take(r.i0), nullptr}; }
    Outcome voidErr(wasm_multi_ii r)
    {
        // With no value to carry, the error index comes first and the flag second.
        return r.i1 ? Outcome{nullptr, p.take(r.i0)} : Outcome{WasmHeap::undefined(), nullptr};
    }
    Outcome numErr(wasm_multi_dii r)
    {
        // The number comes back directly, not as a table index, so only the error is taken from a
        // slot.
        return r.i2 ? Outcome{nullptr, p.take(r.i1)} : Outcome{p.m_heap.number(r.d0), nullptr};
    }
    Outcome string(u32 pointer, u32 length)
    {
        // The text is read before the next line gives its bytes back to the module's allocator.
        WasmValue* text = p.m_heap.string(WasmMemory::string(p.m_host, pointer, length));
        w2c_automerge_0x5F_wbindgen_free(m(), pointer, length, 1);
        return Outcome{text, nullptr};
    }
    // On an error the pointer and length are neither read nor freed.
    Outcome strErr(wasm_multi_iiii r) { return r.i3 ? Outcome{nullptr, p.take(r.i2)} : string(r.i0, r.i1); }
    Outcome plain(Ref r) { return Outcome{static_cast<WasmValue*>(r), nullptr}; }
    Outcome done() { return Outcome{WasmHeap::undefined(), nullptr}; }
    // An optional string as (pointer, length), none as (0, 0).
    WasmMemory::Written optionalString(std::size_t i)
    {
        WasmValue* v = argument(args, i);
        // Any value other than null or undefined is written as its text, whatever its kind.
        return isLikeNone(v) ? WasmMemory::Written{} : WasmMemory::writeString(p.m_host, WasmJs::toString(v));
    }
    bool has(std::size_t i) { return !isLikeNone(argument(args, i)); }
};

WasmPackage::Result<WasmValue*> WasmPackage::call(u32 document, const QString& method,
                                                  const std::vector<WasmValue*>& arguments)
{
    using Method = Outcome (*)(Call&);
    // Never destroyed: a thread may still be calling in as the process exits.
    static const QHash<QString, Method>& methods = *new QHash<QString, Method>{
        {u"getWithType"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getWithType(c.m(), c.d, c.a(0), c.a(1), c.a(2))); }},
        {u"getAll"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getAll(c.m(), c.d, c.a(0), c.a(1), c.a(2))); }},
        {u"keys"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_keys(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"length"_qs, [](Call& c) { return c.numErr(w2c_automerge_automerge_length(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"text"_qs, [](Call& c) { return c.strErr(w2c_automerge_automerge_text(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"materialize"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_materialize(c.m(), c.d, c.a(0), c.a(1), c.a(2))); }},
        {u"objInfo"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_objInfo(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"registerDatatype"_qs,
         [](Call& c) {
             return c.voidErr(w2c_automerge_automerge_registerDatatype(c.m(), c.d, c.a(0), c.a(1), c.a(2)));
         }},
        {u"getHeads"_qs, [](Call& c) { return c.plain(w2c_automerge_automerge_getHeads(c.m(), c.d)); }},
        {u"getActorId"_qs,
         [](Call& c) {
             // This export has no error flag, so its pointer and length go straight to `string`,
             // which also frees them.
             const wasm_multi_ii r = w2c_automerge_automerge_getActorId(c.m(), c.d);
             return c.string(r.i0, r.i1);
         }},
        {u"pendingOps"_qs, [](Call& c) { return c.plain(w2c_automerge_automerge_pendingOps(c.m(), c.d)); }},
        {u"save"_qs, [](Call& c) { return c.plain(w2c_automerge_automerge_save(c.m(), c.d)); }},
        {u"saveNoCompress"_qs, [](Call& c) { return c.plain(w2c_automerge_automerge_saveNoCompress(c.m(), c.d)); }},
        {u"saveSince"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_saveSince(c.m(), c.d, c.a(0))); }},
        {u"loadIncremental"_qs,
         [](Call& c) { return c.numErr(w2c_automerge_automerge_loadIncremental(c.m(), c.d, c.a(0))); }},
        {u"applyChanges"_qs,
         [](Call& c) { return c.voidErr(w2c_automerge_automerge_applyChanges(c.m(), c.d, c.a(0))); }},
        {u"merge"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_merge(c.m(), c.d, u32(c.n(0)))); }},
        {u"rollback"_qs,
         [](Call& c) {
             // A bare number with no error flag, so none of the readers above fits.
             return Outcome{c.p.m_heap.number(w2c_automerge_automerge_rollback(c.m(), c.d)), nullptr};
         }},
        {u"getChangeByHash"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getChangeByHash(c.m(), c.d, c.a(0))); }},
        {u"getChangeMetaByHash"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getChangeMetaByHash(c.m(), c.d, c.a(0))); }},
        {u"getChanges"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_getChanges(c.m(), c.d, c.a(0))); }},
        {u"getChangesMeta"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getChangesMeta(c.m(), c.d, c.a(0))); }},
        {u"getMissingDeps"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_getMissingDeps(c.m(), c.d, c.a(0))); }},
        {u"getCursor"_qs,
         [](Call& c) {
             return c.strErr(w2c_automerge_automerge_getCursor(c.m(), c.d, c.a(0), c.a(1), c.a(2), c.a(3)));
         }},
        {u"getCursorPosition"_qs,
         [](Call& c) {
             return c.numErr(w2c_automerge_automerge_getCursorPosition(c.m(), c.d, c.a(0), c.a(1), c.a(2)));
         }},
        {u"updateDiffCursor"_qs,
         [](Call& c) {
             w2c_automerge_automerge_updateDiffCursor(c.m(), c.d);
             return c.done();
         }},
        {u"resetDiffCursor"_qs,
         [](Call& c) {
             w2c_automerge_automerge_resetDiffCursor(c.m(), c.d);
             return c.done();
         }},
        {u"diffIncremental"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_diffIncremental(c.m(), c.d)); }},
        {u"diff"_qs, [](Call& c) { return c.refErr(w2c_automerge_automerge_diff(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"delete"_qs, [](Call& c) { return c.voidErr(w2c_automerge_automerge_delete(c.m(), c.d, c.a(0), c.a(1))); }},
        {u"insert"_qs,
         [](Call& c) { return c.voidErr(w2c_automerge_automerge_insert(c.m(), c.d, c.a(0), c.n(1), c.a(2), c.a(3))); }},
        {u"put"_qs,
         [](Call& c) { return c.voidErr(w2c_automerge_automerge_put(c.m(), c.d, c.a(0), c.a(1), c.a(2), c.a(3))); }},
        {u"putObject"_qs,
         [](Call& c) { return c.refErr(w2c_automerge_automerge_putObject(c.m(), c.d, c.a(0), c.a(1), c.a(2))); }},
        {u"insertObject"_qs,
         [](Call& c) { return c.strErr(w2c_automerge_automerge_insertObject(c.m(), c.d, c.a(0), c.n(1), c.a(2))); }},
        {u"splice"_qs,
         [](Call& c) { return c.voidErr(w2c_automerge_automerge_splice(c.m(), c.d, c.a(0), c.n(1), c.n(2), c.a(3))); }},
        {u"commit"_qs,
         [](Call& c) {
             // The text must be in the module's memory before the export is called with its
             // pointer and length.
             const WasmMemory::Written message = c.optionalString(0);
             // The optional number crosses as a flag and a value: 5 passes (1, 5) and a missing
             // one (0, 0). Without the test, undefined would turn into NaN.
             return c.plain(w2c_automerge_automerge_commit(c.m(), c.d, message.pointer, message.length, c.has(1),
                                                           c.has(1) ? c.n(1) : 0));
         }},
        {u"emptyChange"_qs,
         [](Call& c) {
             const WasmMemory::Written message = c.optionalString(0);
             return c.plain(w2c_automerge_automerge_emptyChange(c.m(), c.d, message.pointer, message.length, c.has(1),
                                                                c.has(1) ? c.n(1) : 0));
         }},
        {u"fork"_qs,
         [](Call& c) {
             const WasmMemory::Written actor = c.optionalString(0);
             const wasm_multi_iii r = w2c_automerge_automerge_fork(c.m(), c.d, actor.pointer, actor.length, c.a(1));
             // The first result is the new document's pointer, not a table index, so `refErr`
             // would empty an unrelated slot. The caller gets it as a number, the form in which
             // `merge` takes its other document.
             return r.i2 ? Outcome{nullptr, c.p.take(r.i1)} : Outcome{c.p.m_heap.number(r.i0), nullptr};
         }},
    };
    const auto found = methods.constFind(method);
    // The name is checked before armed faults, so an unknown method is refused without using one
    // up.
    if (found == methods.cend())
        return std::unexpected(Thrown{QStringLiteral("TypeError"), u"doc." + method + u" is not a function"});
    if (auto armed = m_armed.find(method); armed != m_armed.end()) {
        // Armed more than once, the last armed fails first, as wrappers of wrappers would.
        const Fault fault = armed->takeLast();
        // An emptied list is removed, because `takeLast` needs at least one entry the next time
        // the method is found here.
        if (armed->isEmpty())
            m_armed.erase(armed);
        switch (fault) {
        case Fault::Trap:
            // Ends the instance as a real trap would. The panic and the refusal below leave it
            // running, and none of the three enters the module.
            markTerminated();
            return std::unexpected(Thrown{QStringLiteral("RuntimeError"), QStringLiteral("unreachable executed")});
        case Fault::Panic:
            return std::unexpected(Thrown{QStringLiteral("PanicError"), QStringLiteral("panicked, as a test asked")});
        case Fault::Refusal:
            return std::unexpected(Thrown{QStringLiteral("Error"), QStringLiteral("refused, as a test asked")});
        }
    }
    Call call{*this, document, arguments};
    const Method work = *found;
    // `run` finishes the work before it returns, so capturing the local `call` by reference holds.
    return run([&] { return work(call); });
}
