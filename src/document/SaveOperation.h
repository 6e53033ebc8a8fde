#pragma once

// What a save writes.
enum class SaveOperation {
    Save,            // the script's own file
    SaveAs,          // a new file that becomes the script's file
    SaveTo,          // a copy; the script keeps its file
    AutosaveInPlace, // the script's own file, saved automatically
};
