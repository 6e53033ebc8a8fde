// Included before the generated C of the package's module.
// - wasm2c enters every try block with a jump buffer that saves the signal mask, a system call each time:
//   the module's code (Rust built to unwind) enters try blocks all the time. Exceptions are thrown only
//   by code, never from a signal handler, so a try block keeps no signal mask; traps go to the buffer
//   each call into the module sets (WasmCall.c), which mends the mask after a trap.
// - The unwind target a try block saves and sets is read and written in place (WasmExceptions.c), not
//   through a call into the runtime each time.
#include "wasm-rt.h"
#include "wasm-rt-exceptions.h"

#undef wasm_rt_try
#define wasm_rt_try(target) ((target).initialized = true, _setjmp((target).buffer))

extern WASM_RT_THREAD_LOCAL WASM_RT_UNWIND_TARGET* qw_wasm_unwind_target;
#define wasm_rt_get_unwind_target() (qw_wasm_unwind_target)
#define wasm_rt_set_unwind_target(target) ((void)(qw_wasm_unwind_target = (target)))
