/*
 * Maps each main-thread operation to the text that stands for it in reports and in lookups by
 * name.
 */
#include "app/NativeMainOperation.h"

// The watchdog's during() also compares a caller's text with these strings, so a changed string
// breaks both the reports' tags and the callers that pass the old text: such work would still run,
// but untagged. Two operations must not share a text, or the lookup would find only the first.
QString rawValue(NativeMainOperation operation)
{
    switch (operation) {
    case NativeMainOperation::launch:
        return QStringLiteral("launch");
    case NativeMainOperation::keychain:
        return QStringLiteral("keychain");
    case NativeMainOperation::encryption:
        return QStringLiteral("encryption");
    case NativeMainOperation::cloudLibrary:
        return QStringLiteral("cloud_library");
    case NativeMainOperation::cloudSync:
        return QStringLiteral("cloud_sync");
    case NativeMainOperation::cloudApply:
        return QStringLiteral("cloud_apply");
    case NativeMainOperation::documentOpen:
        return QStringLiteral("document_open");
    case NativeMainOperation::documentSave:
        return QStringLiteral("document_save");
    case NativeMainOperation::documentWindow:
        return QStringLiteral("document_window");
    case NativeMainOperation::editing:
        return QStringLiteral("editing");
    case NativeMainOperation::recoveryCopy:
        return QStringLiteral("recovery_copy");
    case NativeMainOperation::earlierVersions:
        return QStringLiteral("earlier_versions");
    case NativeMainOperation::writingStats:
        return QStringLiteral("writing_stats");
    case NativeMainOperation::listenVoices:
        return QStringLiteral("listen_voices");
    case NativeMainOperation::listenPlan:
        return QStringLiteral("listen_plan");
    case NativeMainOperation::analysis:
        return QStringLiteral("analysis");
    case NativeMainOperation::localLibrary:
        return QStringLiteral("local_library");
    case NativeMainOperation::printing:
        return QStringLiteral("printing");
    }
    // Reached only by a value outside the enum; the same word marks a stall without a blamed
    // operation.
    return QStringLiteral("none");
}
