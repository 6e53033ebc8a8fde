// Operations whose bodies are still being written elsewhere: whoever defines one in its own file deletes
// its line here.
#include "cloud/sync/NativeCloudSyncEngine.h"

QCoro::Task<> NativeCloudSyncEngine::checkForChanges(std::optional<qint64>) { co_return; }
