#pragma once

#include "app/QuirewellServices.h"

class WritingStatsStore;
struct ScreenplayWindowServices;

// The application's writing stats: the store every document records into, flushed when quitting, and the
// Writing Stats sheet and sprint control of every script window.
class QuirewellWritingStats final : public WritingStatsService {
public:
    // Over the application's store, which outlives it and the windows.
    explicit QuirewellWritingStats(WritingStatsStore& store)
        : m_store(store)
    {}
    // The windows' sheet over the store goes with it.
    ~QuirewellWritingStats() override;

    void warmUp() override;
    void flush() override;
    // Puts the sheet, the sprint counts and the sprint control into the script windows' `services`, which
    // outlive this.
    void installWindowTools(ScreenplayWindowServices& services);

private:
    WritingStatsStore& m_store;
    ScreenplayWindowServices* m_installed = nullptr;
};
