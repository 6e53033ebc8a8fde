/*
 * Checks that a bounded read returns whole files up to and including a byte limit, and refuses
 * larger files, things that are not files, and missing paths, each with its own error kind. Sparse
 * files stand in for big ones, so the cases stay cheap.
 */
#include "platform/BoundedFileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file of `size` bytes that takes no room on the disk (nothing is written).
QString sparseFile(const QTemporaryDir& folder, const QString& name, qint64 size)
{
    QFile file(folder.filePath(name));
    // An empty path reports that the file could not be made; the test asserts against it before
    // reading.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return file.fileName();
}

} // namespace

TEST(BoundedFileRead, ReadsUpToTheLimitAndRefusesPastIt)
{
    QTemporaryDir folder;
    // The limit is inclusive: 65536 bytes pass and 65537 are refused. The device never reaches an
    // end, so it has to be refused for its kind, not its size.
    constexpr qint64 limit = 64 * 1024;
    const struct {
        const char* name;
        QString path;
        std::optional<BoundedReadError::Kind> error;
    } cases[] = {
        {"empty", sparseFile(folder, QStringLiteral("empty"), 0), std::nullopt},
        {"at the limit", sparseFile(folder, QStringLiteral("at"), limit), std::nullopt},
        {"one byte past", sparseFile(folder, QStringLiteral("past"), limit + 1), BoundedReadError::Kind::TooLarge},
        {"8 GB sparse", sparseFile(folder, QStringLiteral("huge"), qint64(8) << 30), BoundedReadError::Kind::TooLarge},
        {"endless device", QStringLiteral("/dev/zero"), BoundedReadError::Kind::NotAFile},
        {"folder", folder.path(), BoundedReadError::Kind::NotAFile},
        {"missing", folder.filePath(QStringLiteral("missing")), BoundedReadError::Kind::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());

        const auto read = readBoundedFile(c.path, limit);

        if (c.error) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().kind, *c.error);
            EXPECT_FALSE(read.error().detail.isEmpty());
        } else {
            // The streamed detail is evaluated only if the assertion fails, so error() is not
            // called on a successful read.
            ASSERT_TRUE(read.has_value()) << read.error().detail.toStdString();
            EXPECT_EQ(read->size(), QFileInfo(c.path).size());
        }
    }
}

TEST(BoundedFileRead, ReadsAFileWhoseReportedSizeIsZeroToItsEnd)
{
    // Files under /proc report no size and still hold text.
    const auto read = readBoundedFile(QStringLiteral("/proc/self/status"), 1 << 20);

    ASSERT_TRUE(read.has_value()) << read.error().detail.toStdString();
    EXPECT_TRUE(read->startsWith("Name:"));
}
