// Included before the generated C of the package's module. wasm2c enters every try block with a jump
// buffer that saves the signal mask, a system call each time: the module's code (Rust built to unwind)
// enters try blocks all the time. Exceptions are thrown only by code, never from a signal handler, so a
// try block keeps no signal mask; traps go to the buffer each call into the module sets, which keeps it.
#include "wasm-rt.h"

#undef wasm_rt_try
#define wasm_rt_try(target) ((target).initialized = true, _setjmp((target).buffer))
