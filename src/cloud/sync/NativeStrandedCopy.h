#pragma once

#include "model/QuirewellDocumentModel.h"

#include <optional>

// What a script that became shared left in the outbox: the newest unsent save, the last synced state it
// was made from (when that can be read) and the sequence of that save, to let go of once taken in.
struct NativeStrandedCopy {
    QuirewellDocumentModel save;
    std::optional<QuirewellDocumentModel> base;
    qint64 through = 0;
};
