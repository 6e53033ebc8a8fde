#pragma once

#include <QString>
#include <QStringList>

#include <expected>

class FileImportReader;

// Finds and loads the Word and PDF import module on first use. The module stays loaded for the life of
// the process; a module that is missing or refused is looked for again on the next import.
namespace FileImportModule {

// The module's file name, the same in the build tree and once installed.
QString fileName();
// Where the module is looked for, in order: beside the executable, the installed library folder, and the
// build tree that made this program.
QStringList directories();

// The reader of the first module found in those folders, or why there is none. Thread-safe.
std::expected<FileImportReader*, QString> reader();
// The same from the given folders only, without keeping what it finds.
std::expected<FileImportReader*, QString> load(const QStringList& folders);

} // namespace FileImportModule
