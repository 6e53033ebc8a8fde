#pragma once

#include <QString>

// The one error of the shared store: an outbox entry stored again with other sealed text, a local record
// that is there but does not read as the script's own (cut short, changed, another script's), or anything
// else the store could not list, read, decode, write or remove.
struct NativeSharedStoreError {
    enum class Kind {
        batchConflict,
        unavailable,
        unreadable
    };
    Kind kind = Kind::unavailable;
    QString batchId; // batchConflict only

    static NativeSharedStoreError batchConflict(QString batchId) { return {Kind::batchConflict, std::move(batchId)}; }
    static NativeSharedStoreError unavailable() { return {}; }
    static NativeSharedStoreError unreadable() { return {Kind::unreadable, {}}; }

    friend bool operator==(const NativeSharedStoreError&, const NativeSharedStoreError&) = default;
};
