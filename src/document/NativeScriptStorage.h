#pragma once

#include <QString>

#include <optional>

// Where a script lives: in the cloud, or as a file on this computer.
enum class NativeScriptStorage {
    Cloud,
    ThisComputer,
};

// The stored names of the two places, "cloud" and "thisMac": ThisComputer keeps the name records already
// hold for it.
inline QString rawValue(NativeScriptStorage storage)
{
    return storage == NativeScriptStorage::Cloud ? QStringLiteral("cloud") : QStringLiteral("thisMac");
}

// The place a stored name stands for; exactly "cloud" or "thisMac", letter case included.
inline std::optional<NativeScriptStorage> scriptStorage(const QString& raw)
{
    if (raw == QLatin1String("cloud"))
        return NativeScriptStorage::Cloud;
    if (raw == QLatin1String("thisMac"))
        return NativeScriptStorage::ThisComputer;
    return std::nullopt;
}
