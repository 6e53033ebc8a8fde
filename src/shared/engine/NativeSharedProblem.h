#pragma once

#include <QString>

// A problem the engine met and reported through its options' `log`; none stops the engine by itself.
struct NativeSharedProblem {
    enum class Kind {
        batchSkipped,
        settleFailed,
        collisionSearchFailed,
        batchConflict,
        changeTooLarge,
        snapshotTooLarge,
        snapshotSelfCheckFailed,
        snapshotRepaired,
        outboxEntryUnopenable,
        uploadFailed,
        tooLargeChangeStuck,
        compactionFailed,
        batchRefused,
        editFailed,
        rotationFailed,
        // The Automerge library failed and the document was built again from the engine's log.
        libraryRecovered,
        // It could not be built again, or the fault kept coming back: the session ended.
        libraryFailed,
        // This computer's record of the script did not open with what it says: it was set aside and the
        // script read again from the service.
        recordSetAside,
    };

    Kind kind = Kind::uploadFailed;
    // batchSkipped only: the skipped row and its key generation.
    qint64 seq = 0;
    qint64 generation = 0;

    static NativeSharedProblem batchSkipped(qint64 seq, qint64 generation)
    {
        return {Kind::batchSkipped, seq, generation};
    }

    // The case's name ("batchSkipped", ...), for logs and test messages.
    QString name() const;

    friend bool operator==(const NativeSharedProblem&, const NativeSharedProblem&) = default;
};
