// The engine module's entry: the native engine built without segue, for a processor or system without
// FSGSBASE (the program's own build needs it).
#include "automerge/AutomergeEngine.h"
#include "automerge/engine/WasmAutomergeEngine.h"

extern "C" __attribute__((visibility("default"))) AutomergeEngine* qwAutomergeEngineMake(QString* error)
{
    return WasmAutomergeEngine::make(error).release();
}
