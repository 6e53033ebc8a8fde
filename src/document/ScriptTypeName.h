#pragma once

#include <QString>

// The type name of this program's own script files: given to untitled and imported scripts, and to every file
// the save panel writes.
inline QString nativeScriptTypeName()
{
    return QStringLiteral("Quirewell Screenplay");
}
