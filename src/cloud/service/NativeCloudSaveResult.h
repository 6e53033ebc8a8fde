#pragma once

#include "cloud/service/NativeCloudRow.h"

#include <optional>

// The outcome of one sealed save: it landed (the row as now stored), it conflicted (the current row when
// the service sent one), the script is gone, or the script became a shared script and takes no private
// saves.
struct NativeCloudSaveResult {
    enum class Kind {
        saved,
        conflict,
        gone,
        movedToShared
    };

    Kind kind = Kind::gone;
    std::optional<NativeCloudRow> row; // saved: always; conflict: when sent; else none

    static NativeCloudSaveResult saved(NativeCloudRow row) { return {Kind::saved, std::move(row)}; }
    static NativeCloudSaveResult conflict(std::optional<NativeCloudRow> row)
    {
        return {Kind::conflict, std::move(row)};
    }
    static NativeCloudSaveResult gone() { return {Kind::gone, std::nullopt}; }
    static NativeCloudSaveResult movedToShared() { return {Kind::movedToShared, std::nullopt}; }

    friend bool operator==(const NativeCloudSaveResult&, const NativeCloudSaveResult&) = default;
};
