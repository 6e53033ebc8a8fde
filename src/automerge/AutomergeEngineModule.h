#pragma once

#include "automerge/AutomergeEngine.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

// Loads the engine module (engine/, SpiderMonkey) on first use and keeps it for the life of the process:
// a start of the application maps none of the engine's libraries until a shared script needs them.
namespace AutomergeEngineModule {

// The module's file name, and the folders it is looked for in: beside the executable, the installed
// library folder, then the build tree's.
QString fileName();
QStringList directories();

// A new engine global for the calling thread.
std::expected<std::unique_ptr<AutomergeEngine>, QString> createEngine();

} // namespace AutomergeEngineModule
