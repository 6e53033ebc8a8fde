#pragma once

#include <QString>

#include <array>

// The main-thread work that may block, as the watchdog blames it for a stall. Owners wrap such work
// in NativeMainThreadWatchdog::during().
enum class NativeMainOperation {
    launch,
    keychain,
    encryption,
    cloudLibrary,
    cloudSync,
    cloudApply,
    documentOpen,
    documentSave,
    documentWindow,
    editing,
    recoveryCopy,
    earlierVersions,
    writingStats,
    listenVoices,
    listenPlan,
    analysis,
    localLibrary,
    printing,
};

inline constexpr std::array allMainOperations{
    NativeMainOperation::launch,       NativeMainOperation::keychain,     NativeMainOperation::encryption,
    NativeMainOperation::cloudLibrary, NativeMainOperation::cloudSync,    NativeMainOperation::cloudApply,
    NativeMainOperation::documentOpen, NativeMainOperation::documentSave, NativeMainOperation::documentWindow,
    NativeMainOperation::editing,      NativeMainOperation::recoveryCopy, NativeMainOperation::earlierVersions,
    NativeMainOperation::writingStats, NativeMainOperation::listenVoices, NativeMainOperation::listenPlan,
    NativeMainOperation::analysis,     NativeMainOperation::localLibrary, NativeMainOperation::printing,
};

// The tag text of an operation, as reports carry it ("document_open").
QString rawValue(NativeMainOperation operation);
