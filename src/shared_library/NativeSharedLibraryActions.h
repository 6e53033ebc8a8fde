#pragma once

#include "shared_library/NativeSharedLibraryEntry.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class NativeSharedLibrary;
class NativeSharedOpener;

// Opening a shared script from a list, one at a time: the script's row goes to the opener, and a failure
// leaves one sentence in the library's open message.
namespace NativeSharedLibraryActions {

// Starts the opening and returns at once; the outcome shows in openingId and openMessage.
void open(const NativeSharedLibraryEntry& entry, NativeSharedLibrary& shared,
          std::shared_ptr<NativeSharedOpener> opener);
// The same steps for a document id, as a task (the lines' "Open").
QCoro::Task<void> openDocument(QString documentId, QPointer<NativeSharedLibrary> shared,
                               std::shared_ptr<NativeSharedOpener> opener);

} // namespace NativeSharedLibraryActions
