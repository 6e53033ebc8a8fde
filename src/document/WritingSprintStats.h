#pragma once

// What a writing sprint counts in a script: lines, pages, scenes and words. All zero means nothing was
// measured yet. The writing-stats area measures it.
struct WritingSprintStats {
    int lines = 0;
    int pages = 0;
    int scenes = 0;
    int words = 0;

    friend bool operator==(const WritingSprintStats&, const WritingSprintStats&) = default;
};
