// Included before the generated C of the package's module, with WasmTableWrites.cmake, which makes the
// module's table set this definition. The module's externref table holds references as JavaScript's would:
// a slot keeps its value alive, so the host never has to look through the whole table to learn what the
// module still holds (the table only grows, to the most values a call ever held at once).
#include "wasm-rt.h"

// The slot takes `value`; the value it held is let go once the call into the module is over (WasmHeap.h).
void qwWasmExternrefSet(wasm_rt_externref_t* slot, wasm_rt_externref_t value);

#define QW_DEFINE_EXTERNREF_TABLE_SET                                                                                  \
    static inline void externref_table_set(const wasm_rt_externref_table_t* table, u32 i,                              \
                                           const wasm_rt_externref_t val)                                              \
    {                                                                                                                  \
        if (UNLIKELY(i >= table->size))                                                                                \
            TRAP(OOB);                                                                                                 \
        qwWasmExternrefSet(&table->data[i], val);                                                                      \
    }
