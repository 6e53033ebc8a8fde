// A call into the module, in C: the runtime's jump buffers are C11 thread-locals, which its header
// declares to C++ as plain globals, and the frame that catches a trap must outlive the call.
#include "WasmCall.h"

#include "wasm-rt-exceptions.h"
#include "wasm-rt-impl.h"

int qwWasmCall(void (*work)(void*), void* context)
{
    WASM_RT_UNWIND_TARGET* outer = wasm_rt_get_unwind_target();
    const int code = wasm_rt_impl_try();
    if (code == 0)
        work(context);
    wasm_rt_set_unwind_target(outer);
    return code;
}
