#pragma once

#include <QString>

// A problem of the shared editor binding, for the support log.
enum class NativeSharedEditorProblem {
    editFailed,
    editForced
};

inline QString supportLogName(NativeSharedEditorProblem problem)
{
    return problem == NativeSharedEditorProblem::editFailed ? QStringLiteral("shared_editor.edit_failed")
                                                            : QStringLiteral("shared_editor.edit_forced");
}
