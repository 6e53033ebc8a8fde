/*
 * Fills a buffer from OpenSSL's RAND_bytes and returns it only once full; a count of zero or less
 * gives an empty array.
 */
#include "crypto/E2EERandom.h"

#include <QtGlobal>

#include <openssl/rand.h>

#include <climits>

namespace E2EERandom {

QByteArray bytes(qsizetype count)
{
    if (count <= 0)
        return {};
    QByteArray buffer(count, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(buffer.data());
    for (qsizetype done = 0; done < count;) {
        // RAND_bytes takes an int length, so a larger count is filled in several rounds.
        const int chunk = int(qMin<qsizetype>(count - done, INT_MAX));
        if (RAND_bytes(out + done, chunk) != 1)
            qFatal("The system's secure random generator failed.");
        done += chunk;
    }
    return buffer;
}

} // namespace E2EERandom
