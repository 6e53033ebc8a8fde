#pragma once

#include <QString>

#include <memory>

class NativeCloudCopyStore;
class NativeCloudScriptStore;

// The stores of the account whose key is unlocked: its records and outbox ("Cloud/<user>") and its local
// encrypted copies ("Cloud Copies/<user>"). The coordinator keeps one, replaced when another user's key
// is unlocked; the stores are shared with every sync of that account.
struct NativeCloudAccountContext {
    QString userId;
    std::shared_ptr<NativeCloudScriptStore> store;
    std::shared_ptr<NativeCloudCopyStore> copies;
};
