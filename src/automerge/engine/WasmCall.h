#pragma once
#ifdef __cplusplus
extern "C" {
#endif
// Runs `work(context)` (calls into the module); 0 when it returned, else the trap that ended it
// (WASM_RT_TRAP_UNCAUGHT_EXCEPTION for an exception that left the module: wasm_rt_exception() holds it).
// Not nested: calls the imports make into the module run without it.
int qwWasmCall(void (*work)(void*), void* context);
#ifdef __cplusplus
}
#endif
