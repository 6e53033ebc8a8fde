#pragma once
// The layer's glue (AutomergeGlue.js) natively: the functions it offers as "QwAutomerge.<name>", each
// answering what the script's function answers, over the package's methods of WasmPackage. The first
// argument of each but create and load is the document.
#include "WasmPackage.h"

namespace WasmGlue {
// Nothing when the glue has no function of that name.
std::optional<WasmPackage::Result<WasmValue*>> call(WasmPackage& package, const QString& name, u32 document,
                                                    const std::vector<WasmValue*>& arguments);
// A new document, or one loaded from bytes, with the actor's hex (null: a random actor): its pointer.
WasmPackage::Result<u32> create(WasmPackage& package, WasmValue* actor);
WasmPackage::Result<u32> load(WasmPackage& package, WasmValue* bytes, WasmValue* actor);
} // namespace WasmGlue
