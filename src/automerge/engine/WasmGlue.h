#pragma once
// The layer's glue (AutomergeGlue.js) natively: the functions it offers as "QwAutomerge.<name>", each
// answering what the script's function answers, over the package's methods of WasmPackage. The first
// argument of each but create and load is the document.
#include "WasmPackage.h"

#include "platform/JSONValue.h"

namespace WasmGlue {
// Nothing when the glue has no function of that name.
std::optional<WasmPackage::Result<WasmValue*>> call(WasmPackage& package, const QString& name, u32 document,
                                                    const std::vector<WasmValue*>& arguments);
// The answer of a function that has a quicker way to its JSON than converting `call`'s (the whole read):
// nothing when it has none, or when `call`'s answer is to be converted after all (a value the quick way
// does not know, which `call` then names).
std::optional<WasmPackage::Result<JSONValue>> callForJson(WasmPackage& package, const QString& name, u32 document,
                                                          const std::vector<WasmValue*>& arguments);
// The answer of a function that can give it as bytes (the whole read, in AutomergeForms::treeFromBytes's
// form): nothing when it has none; empty bytes where the answer holds a value that form does not carry,
// which the JSON answer then names.
std::optional<WasmPackage::Result<QByteArray>> callForBytes(WasmPackage& package, const QString& name, u32 document,
                                                            const std::vector<WasmValue*>& arguments);
// A new document, or one loaded from bytes, with the actor's hex (null: a random actor): its pointer.
WasmPackage::Result<u32> create(WasmPackage& package, WasmValue* actor);
WasmPackage::Result<u32> load(WasmPackage& package, WasmValue* bytes, WasmValue* actor);
} // namespace WasmGlue
