// Reads bytes as the update feed: as a whole document (signature line first) and as the signed JSON
// alone, which a forged signature never reaches. Whatever is read must be a feed the updater may act on.
#include "app/NativeUpdateFeed.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const NativeUpdateFeed& feed)
{
    if (!NativeUpdateFeed::isVersion(feed.version)
        || NativeUpdateFeed::compareVersions(feed.version, feed.version) != 0)
        std::abort();
    if (feed.packageURL.scheme() != QLatin1StringView("https") || feed.packageURL.host().isEmpty())
        std::abort();
    if (!NativeUpdateFeed::isPackageName(feed.packageName) || feed.packageName.contains(u'/'))
        std::abort();
    if (feed.packageLength < 1 || feed.packageLength > NativeUpdateFeed::maxPackageLength)
        std::abort();
    if (feed.packageSignature.size() != 64 || feed.notes.size() > NativeUpdateFeed::maxNotesLength)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A fixed key: no input can carry a valid signature for it, so a document must always be refused.
    static const QByteArray key(32, '\x5a');
    if (NativeUpdateFeed::open(bytes, key))
        std::abort();

    const auto feed = NativeUpdateFeed::readSigned(bytes);
    if (feed) {
        check(*feed);
        // Versions order consistently against a fixed one.
        const QString other = QStringLiteral("1.2.0");
        if (NativeUpdateFeed::compareVersions(feed->version, other)
            != -NativeUpdateFeed::compareVersions(other, feed->version))
            std::abort();
    }
    return 0;
}
