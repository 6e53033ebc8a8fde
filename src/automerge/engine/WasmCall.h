#pragma once
#ifdef __cplusplus
extern "C" {
#endif
// Readies the calling thread to run the module (and, the first time, the process's fault handling).
void qwWasmThreadStart(void);
// The memories of the thread's instances (their data pointers): faults there are the module's traps.
// False when the thread already has as many as it can hold.
int qwWasmMemoryAdd(const void* base);
void qwWasmMemoryRemove(const void* base);
// Runs `work(context)` (calls into the module); 0 when it returned, else the trap that ended it
// (WASM_RT_TRAP_UNCAUGHT_EXCEPTION for an exception that left the module: wasm_rt_exception() holds it).
// Not nested: calls the imports make into the module run without it.
int qwWasmCall(void (*work)(void*), void* context);
#ifdef __cplusplus
}
#endif
