#pragma once

#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

class NativeKnownKeyStore;
class NativeSharedLocalStore;

// The session token of the signed-in account; callable from any thread that runs an event loop.
using NativeLibraryToken = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;

// One account's store of shared scripts: its records and its known keys (one object behind both).
struct NativeLibraryStore {
    std::shared_ptr<NativeSharedLocalStore> local;
    std::shared_ptr<NativeKnownKeyStore> known;
};
