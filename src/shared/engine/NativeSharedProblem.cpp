/*
 * Turns a problem's kind into fixed text spelled exactly like its enumerator, so a log line or
 * test message can be matched back to the case. Only `kind` is read: the row and generation of a
 * skipped batch are not in the text, and a caller that wants them must add them.
 */
#include "shared/engine/NativeSharedProblem.h"

QString NativeSharedProblem::name() const
{
    // Without a default label, a compiler that checks switches over enums can point out a kind
    // added without its text here.
    switch (kind) {
    case Kind::batchSkipped:
        return QStringLiteral("batchSkipped");
    case Kind::settleFailed:
        return QStringLiteral("settleFailed");
    case Kind::collisionSearchFailed:
        return QStringLiteral("collisionSearchFailed");
    case Kind::batchConflict:
        return QStringLiteral("batchConflict");
    case Kind::changeTooLarge:
        return QStringLiteral("changeTooLarge");
    case Kind::snapshotTooLarge:
        return QStringLiteral("snapshotTooLarge");
    case Kind::snapshotSelfCheckFailed:
        return QStringLiteral("snapshotSelfCheckFailed");
    case Kind::snapshotRepaired:
        return QStringLiteral("snapshotRepaired");
    case Kind::outboxEntryUnopenable:
        return QStringLiteral("outboxEntryUnopenable");
    case Kind::uploadFailed:
        return QStringLiteral("uploadFailed");
    case Kind::tooLargeChangeStuck:
        return QStringLiteral("tooLargeChangeStuck");
    case Kind::compactionFailed:
        return QStringLiteral("compactionFailed");
    case Kind::batchRefused:
        return QStringLiteral("batchRefused");
    case Kind::editFailed:
        return QStringLiteral("editFailed");
    case Kind::rotationFailed:
        return QStringLiteral("rotationFailed");
    case Kind::libraryRecovered:
        return QStringLiteral("libraryRecovered");
    case Kind::libraryFailed:
        return QStringLiteral("libraryFailed");
    case Kind::recordSetAside:
        return QStringLiteral("recordSetAside");
    }
    // Reached only by a value with no case above; the result is then a null string.
    return {};
}
