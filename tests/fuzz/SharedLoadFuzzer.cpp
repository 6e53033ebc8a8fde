// Takes arbitrary bytes into a shared script document the two ways the engine does: loaded into an
// empty document, and applied to one that holds the genesis change. Whatever goes in must leave a
// document that still saves and keeps its actor, and that the model reads or refuses without harm.
#include "automerge/AutomergeHost.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace SharedAutomerge;

// JavaScriptCore keeps its heap until the process ends and collects it lazily; what it holds at exit is
// not this code's to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept past exit: the thread's host outlives every input and must not be torn down after it.
    static const auto* host =
        new std::expected<std::shared_ptr<AutomergeHost>, AutomergeError>(AutomergeHost::forThisThread());
    if (!*host)
        std::abort();
    static const AutomergeActorId actor = *AutomergeActorId::fromHex(u"aa01");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    auto empty = AutomergeDocument::create(**host, actor);
    if (!empty)
        std::abort();
    if (loadEmpty(bytes, *empty, true)) {
        if (empty->actor() != actor || !empty->save())
            std::abort();
        (void)NativeSharedScriptModel::quirewellModel(*empty, QStringLiteral("fuzz"), true);
        (void)NativeSharedScriptModel::visibleElements(*empty);
    }

    auto script = createScript(**host, actor);
    if (!script)
        std::abort();
    if (applyWithPatches(bytes, *script)) {
        if (script->actor() != actor || !script->save() || !script->heads())
            std::abort();
        (void)NativeSharedScriptModel::quirewellModel(*script, QStringLiteral("fuzz"), true);
        (void)NativeSharedScriptModel::visibleElements(*script);
    }
    (void)waitingChanges(bytes);
    (void)holdsEverything(bytes, *script);
    return 0;
}
