#pragma once

#include <QString>

// The one error of the shared store: an outbox entry stored again with other sealed text, or anything
// the store could not list, read, decode, write or remove.
struct NativeSharedStoreError {
    enum class Kind { batchConflict, unavailable };
    Kind kind = Kind::unavailable;
    QString batchId; // batchConflict only

    static NativeSharedStoreError batchConflict(QString batchId) { return {Kind::batchConflict, std::move(batchId)}; }
    static NativeSharedStoreError unavailable() { return {}; }

    friend bool operator==(const NativeSharedStoreError&, const NativeSharedStoreError&) = default;
};
