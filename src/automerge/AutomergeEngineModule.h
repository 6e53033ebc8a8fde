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

// Where the engine keeps its compiled code between runs of the program: a private folder of this user's
// cache, set before the first host is made (the engine reads it once). None by default.
void keepCompiledCodeIn(const QString& folder);

// A new engine global for the calling thread.
std::expected<std::unique_ptr<AutomergeEngine>, QString> createEngine();

} // namespace AutomergeEngineModule
