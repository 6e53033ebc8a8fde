#pragma once

#include <QString>

class NativeAnyError;

// The failure category a usage event names for an error ("network", "server", "conflict", …). A small
// table of this area's own until the analytics area supplies the application's one.
namespace NativeAnalysisFailure {
QString category(const NativeAnyError& error);
} // namespace NativeAnalysisFailure
