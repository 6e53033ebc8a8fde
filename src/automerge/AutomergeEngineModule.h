#pragma once

#include "automerge/AutomergeEngine.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

// The engine that runs the package's module: the build linked into the program, or, on a processor or
// system without FSGSBASE, the engine module's (engine/), loaded on first use and kept for the life of the
// process.
namespace AutomergeEngineModule {

// The module's file name, and the folders it is looked for in: beside the executable, the installed
// library folder, then the build tree's.
QString fileName();
QStringList directories();

// A new engine global for the calling thread.
std::expected<std::unique_ptr<AutomergeEngine>, QString> createEngine();

} // namespace AutomergeEngineModule
