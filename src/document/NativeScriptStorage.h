#pragma once

#include <QString>

// Where a script lives: in the cloud, or as a file on this computer.
enum class NativeScriptStorage {
    Cloud,
    ThisMac,
};

// The stored names of the two places, "cloud" and "thisMac".
inline QString rawValue(NativeScriptStorage storage)
{
    return storage == NativeScriptStorage::Cloud ? QStringLiteral("cloud") : QStringLiteral("thisMac");
}
