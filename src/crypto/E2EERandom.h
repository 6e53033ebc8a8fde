#pragma once

#include <QByteArray>

// The one source of random bytes for keys, key ids, nonces and recovery keys.
namespace E2EERandom {

// Always exactly count bytes; stops the process when the system generator fails rather than hand out
// bytes from a partly filled buffer or a weaker source.
QByteArray bytes(qsizetype count);

} // namespace E2EERandom
