#pragma once

// A row or revision read found that the script has become a shared script.
struct NativeCloudMovedToShared {
    friend bool operator==(const NativeCloudMovedToShared&, const NativeCloudMovedToShared&) = default;
};
