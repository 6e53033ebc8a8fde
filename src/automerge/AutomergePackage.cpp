/*
 * Reads the glue and the WebAssembly module from Qt resources into one package, which the process
 * then keeps for its hosts.
 */
#include "automerge/AutomergePackage.h"

#include "automerge/AutomergeError.h"

#include <QFile>

namespace {

std::expected<QByteArray, AutomergeError> readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AutomergeError{AutomergeError::Kind::Package,
                                              QStringLiteral("The Automerge package file %1 is missing from "
                                                             "this build.")
                                                  .arg(path)});
    return file.readAll();
}

std::expected<AutomergePackage, AutomergeError> readEmbedded()
{
    auto glue = readResource(QStringLiteral(":/automerge/mjs/wasm_bindgen_output/nodejs/automerge_wasm.cjs"));
    // The first file that cannot be opened ends the read, so with both absent the error names only
    // the glue.
    if (!glue)
        return std::unexpected(glue.error());
    auto wasm = readResource(QStringLiteral(":/automerge/automerge.wasm"));
    if (!wasm)
        return std::unexpected(wasm.error());
    return AutomergePackage{QString::fromUtf8(*glue), std::move(*wasm)};
}

} // namespace

// Initialization of a function-local static is thread-safe, so threads that arrive together wait
// for a single read. A failure is kept as well: later calls return the same error without trying
// the files again.
std::expected<AutomergePackage, AutomergeError> AutomergePackage::embedded()
{
    // Read once: every host of every thread takes the same bytes, shared, not copied.
    static const std::expected<AutomergePackage, AutomergeError> package = readEmbedded();
    return package;
}
