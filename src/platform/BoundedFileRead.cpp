/*
 * Loads a regular file into memory through an unbuffered read loop whose buffer never exceeds one
 * byte over the caller's limit. Refusals, read errors and failed allocations all come back as a
 * BoundedReadError.
 */
#include "platform/BoundedFileRead.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace {

BoundedReadError tooLarge(qint64 limit)
{
    return {BoundedReadError::Kind::TooLarge, QStringLiteral("larger than %1 bytes").arg(limit)};
}

} // namespace

std::expected<QByteArray, BoundedReadError> readBoundedFile(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    // A missing path passes this test, so that open() supplies the system's error for it.
    if (info.exists() && !info.isFile())
        return std::unexpected(
            BoundedReadError{BoundedReadError::Kind::NotAFile, QStringLiteral("not a regular file")});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::unexpected(BoundedReadError{BoundedReadError::Kind::Unreadable, file.errorString()});
    // The type is checked again on the open file: the path may have changed hands in between.
    if (file.isSequential())
        return std::unexpected(
            BoundedReadError{BoundedReadError::Kind::NotAFile, QStringLiteral("not a regular file")});
    const qint64 reported = file.size();
    if (reported > limit)
        return std::unexpected(tooLarge(limit));

    QByteArray bytes;
    try {
        // Room for what the file says it holds and one byte more, which tells a file that grew.
        bytes.resize(qsizetype(reported) + 1);
        qint64 filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > limit)
                    return std::unexpected(tooLarge(limit));
                // With limit 100 and a reported size of 10, the buffer goes from 11 to 101 bytes;
                // filling all 101 proves the file too large. As `filled` is at most `limit` here,
                // the buffer always grows, and the next read never asks for zero bytes.
                bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(filled * 2, 64 * 1024))));
            }
            const qint64 read = file.read(bytes.data() + filled, bytes.size() - filled);
            if (read < 0)
                return std::unexpected(BoundedReadError{BoundedReadError::Kind::Unreadable, file.errorString()});
            if (read == 0)
                break;
            filled += read;
        }
        // Catches a file that ends at exactly `limit` + 1 bytes, where the loop may stop before
        // its own check.
        if (filled > limit)
            return std::unexpected(tooLarge(limit));
        bytes.truncate(qsizetype(filled));
    } catch (const std::bad_alloc&) {
        return std::unexpected(BoundedReadError{BoundedReadError::Kind::TooLarge, QStringLiteral("out of memory")});
    }
    return bytes;
}
