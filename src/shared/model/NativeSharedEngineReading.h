#pragma once

#include "shared/model/NativeStrandedDrafts.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

class AutomergeDocument;

// What the stranded-draft import needs of a shared script's document engine: a read of its live
// document and its stranded-import edit. The engine keeps its document to itself; others read it only
// through `reading` and write it only through its edits.
class NativeSharedEngineReading {
public:
    virtual ~NativeSharedEngineReading() = default;

    // Runs `body` once against the engine's current document, where that document lives; notOpen
    // while the document is not readable (then the body does not run).
    virtual QCoro::Task<std::expected<void, NativeSharedEngineError>>
    reading(std::function<void(AutomergeDocument&)> body) = 0;

    // Applies one step as a local edit: SharedAutomerge::change with NativeStrandedDrafts::apply as its
    // body, at the step's root heads for `lines` and at the heads when the edit starts for `versions`,
    // without a rendered copy; its changes are kept and sent like those of any other local edit.
    // Refuses closed, removed and notOpen first; tooLargeToSeal comes after the change is in.
    virtual QCoro::Task<NativeStrandedResult<void>> strandedImport(NativeStrandedStep step) = 0;
};
