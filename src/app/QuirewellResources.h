#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Finds the resource folder that ships beside the program ("QuirewellMac_QuirewellMac.bundle"),
// wherever the build or the installation placed it.
namespace QuirewellResources {

inline constexpr auto bundleName = "QuirewellMac_QuirewellMac.bundle";

// The folder, or nothing when no candidate holds it. Computed once per process, thread-safe.
std::optional<QString> packageBundle();

// The candidate folders in the order they are tried, for the given program file.
QStringList candidateDirectories(const QString& executablePath);

// The first candidate that holds the bundle folder; exposed so tests can drive the search.
std::optional<QString> findBundle(const QStringList& candidates);

} // namespace QuirewellResources
