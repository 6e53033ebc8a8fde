#pragma once
// The package's module run natively, with the calls of its wasm-bindgen glue (automerge_wasm.cjs): each
// method takes and gives the values the glue's would, and fails as the glue's would throw. A document is
// its pointer in the module's memory. One instance per host; the thread that made it is the only one
// that may call it.
#include "WasmModule.h"

#include <QHash>

#include <expected>
#include <memory>

class WasmPackage {
public:
    // What a call threw: the thrown value (an error), as the glue would throw it to its caller.
    struct Thrown {
        QString name;    // "Error", "RangeError", "PanicError", "RuntimeError" (a trap), ...
        QString message; // "Module terminated" once a trap or an escaped exception ended the instance
    };
    template<typename T> using Result = std::expected<T, Thrown>;

    // Null with `error` set when the processor or the memory cannot run it (a build with segue needs the
    // processor's and the system's FSGSBASE: `segueAvailable`).
    static std::unique_ptr<WasmPackage> make(QString* error);
    static bool segueAvailable();
    ~WasmPackage();
    WasmPackage(const WasmPackage&) = delete;
    WasmPackage& operator=(const WasmPackage&) = delete;

    WasmHeap& heap() { return m_heap; }
    bool isTerminated() const;

    // Documents: create(options) and load(bytes, options) give a document; free lets it go.
    Result<u32> create(WasmValue* options);
    Result<u32> load(WasmValue* bytes, WasmValue* options);
    void free(u32 document);

    // A method of a document by its glue name, with the glue's arguments (as many as it takes; missing
    // ones read as undefined). Unknown names are refused as a TypeError.
    Result<WasmValue*> call(u32 document, const QString& method, const std::vector<WasmValue*>& arguments);

    // A fault for the next call of a method (tests of recovery ask for them through the engine's seam, as
    // they arm a method of the package in a JavaScript engine): it fails once, as a trap (the instance
    // ends), a panic or a refusal, however it is reached (also from the layer's glue).
    enum class Fault {
        Trap,
        Panic,
        Refusal
    };
    void arm(const QString& method, Fault fault) { m_armed[method].append(fault); }

    // A call that runs into a trap or lets an exception of its own out of the module ends the instance:
    // every later call is refused with "Module terminated", as the glue refuses them.
private:
    struct Call;
    WasmPackage();
    template<typename Work> Result<WasmValue*> run(Work&& work);
    Thrown thrownBy(WasmValue* value) const;
    WasmValue* take(u32 index);
    void markTerminated();

    w2c_automerge m_module{};
    WasmHeap m_heap;
    WasmImportHost m_host;
    bool m_instantiated = false;
    int m_calls = 0; // calls into the module under way (a native function it calls may call in again)
    QHash<QString, QList<Fault>> m_armed;
};
