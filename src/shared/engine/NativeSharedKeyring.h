#pragma once

#include "errors/NativeAnyError.h"
#include "shared/engine/NativeSharedDocumentKey.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

// A shared script's document keys by generation, as the engine uses them. Every operation is safe from
// any thread; the asynchronous ones fail with the service's or the envelopes' errors.
class NativeSharedKeyring {
public:
    template<typename T> using Task = QCoro::Task<std::expected<T, NativeAnyError>>;

    virtual ~NativeSharedKeyring() = default;

    // The current key when it is already open in memory; never fetches.
    virtual std::optional<NativeSharedDocumentKey> heldCurrent() const = 0;
    // Fetches the key summaries and opens the current key; none when none can be opened.
    virtual Task<std::optional<NativeSharedDocumentKey>> refresh() = 0;
    // The key of a generation, opening it when needed (kept keys first, then the service unless the
    // generation is older than the newest one known); none at once outside 1 ... 2^53 - 1.
    virtual Task<std::optional<NativeSharedDocumentKey>> forGeneration(qint64 generation) = 0;
    // The key of a generation when it is already open in memory; never fetches or waits. Rings that keep
    // only the current key open answer that one alone.
    virtual std::optional<NativeSharedDocumentKey> opened(qint64 generation) const
    {
        auto current = heldCurrent();
        return current && current->generation == generation ? current : std::nullopt;
    }
    // Opens the key of a generation again from a fresh summary and keeps it (used when an envelope names
    // another key than the one held); none outside 1 ... 2^53 - 1 or when it cannot be had.
    virtual Task<std::optional<NativeSharedDocumentKey>> confirm(qint64 generation) = 0;
};
