// The module's exceptions (wasm2c's exception interface), with the unwind target in a thread-local the
// generated code reads and writes in place (WasmTryBlocks.h): the module enters try blocks all the time,
// and a call to read or set the target each time cost a tenth of its run.
#include "wasm-rt.h"

#include "wasm-rt-exceptions.h"

#include <string.h>

enum { largestException = 256 };

WASM_RT_THREAD_LOCAL WASM_RT_UNWIND_TARGET* qw_wasm_unwind_target;

static WASM_RT_THREAD_LOCAL wasm_rt_tag_t thrownTag;
static WASM_RT_THREAD_LOCAL uint32_t thrownSize;
static WASM_RT_THREAD_LOCAL uint8_t thrown[largestException];

void wasm_rt_load_exception(const wasm_rt_tag_t tag, uint32_t size, const void* values)
{
    if (size > largestException)
        wasm_rt_trap(WASM_RT_TRAP_EXHAUSTION);
    thrownTag = tag;
    thrownSize = size;
    if (size)
        memcpy(thrown, values, size);
}

WASM_RT_NO_RETURN void wasm_rt_throw(void)
{
    WASM_RT_LONGJMP(*qw_wasm_unwind_target, WASM_RT_TRAP_UNCAUGHT_EXCEPTION);
}

WASM_RT_UNWIND_TARGET* wasm_rt_get_unwind_target(void)
{
    return qw_wasm_unwind_target;
}

void wasm_rt_set_unwind_target(WASM_RT_UNWIND_TARGET* target)
{
    qw_wasm_unwind_target = target;
}

wasm_rt_tag_t wasm_rt_exception_tag(void)
{
    return thrownTag;
}

uint32_t wasm_rt_exception_size(void)
{
    return thrownSize;
}

void* wasm_rt_exception(void)
{
    return thrown;
}
