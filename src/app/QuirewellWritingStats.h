#pragma once

#include "app/QuirewellServices.h"

// The application's writing stats: the store every document records into, flushed when quitting, and the
// Writing Stats sheet and sprint control of every script window.
class QuirewellWritingStats final : public WritingStatsService {
public:
    void warmUp() override;
    void flush() override;
    // Puts the sheet, the sprint counts and the sprint control into the script windows' services.
    void installWindowTools();
};
