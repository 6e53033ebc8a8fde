#pragma once

#include "shared_library/NativeSharedLibraryEntry.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class NativeSharedLibrary;
class NativeSharedOpener;

// Opening a shared script from a list, one at a time: the script's row goes to the opener, and a failure
// leaves one sentence in the library's open message. A script whose key waits for encryption on this
// computer to be unlocked, while it is locked, asks for the unlock sheet instead: an opening could only fail.
namespace NativeSharedLibraryActions {

// The entry's key does not open here and encryption on this computer is locked: unlocking is what opens it.
bool waitsForUnlock(const NativeSharedLibraryEntry& entry, const NativeSharedOpener* opener);

// Starts the opening and returns at once; the outcome shows in openingId and openMessage.
void open(const NativeSharedLibraryEntry& entry, NativeSharedLibrary& shared,
          std::shared_ptr<NativeSharedOpener> opener);
// The same steps for a document id, as a task (the lines' "Open").
QCoro::Task<void> openDocument(QString documentId, QPointer<NativeSharedLibrary> shared,
                               std::shared_ptr<NativeSharedOpener> opener);

} // namespace NativeSharedLibraryActions
