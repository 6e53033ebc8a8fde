// Replacing a file on a disk that refuses the write for real (the kernel's file-size limit, in a child of
// this program): the old file stays whole, no temporary file is left, and the failure says why.
#include "platform/FileReplacement.h"
#include "platform/PrivateFiles.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace replacement {

// A file that can't be opened gives a marker instead of empty bytes, so a missing file can't pass
// for an empty one.
QByteArray bytesOnDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
// gives -1, which no masked mode can equal.
int permissionsOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Brings both ways of writing to one signature, so that the same tests run over each. The result
// reads the other way round from theirs: a value means refused, and so
// ASSERT_FALSE(writer.write(...)) asks for success.
struct Writer {
    const char* name;
    // Writes `bytes` to `path`: the refusal and the writer's message, or nothing when it was written.
    std::function<std::optional<std::pair<DiskRefusal, QString>>(const QString& path, const QByteArray& bytes)> write;
};

const Writer writers[] = {
    {"a file of the writer's",
     [](const QString& path, const QByteArray& bytes) -> std::optional<std::pair<DiskRefusal, QString>> {
         const auto written = replaceFileWhole(path, bytes);
         if (written)
             return std::nullopt;
         return std::pair(written.error().refusal, written.error().message());
     }},
    {"a private file",
     [](const QString& path, const QByteArray& bytes) -> std::optional<std::pair<DiskRefusal, QString>> {
         const auto written = writePrivateFile(path, bytes);
         if (written)
             return std::nullopt;
         return std::pair(written.error().refusal, written.error().message());
     }},
};

} // namespace replacement

using namespace replacement;

// A write far smaller than any buffer, so that only the flush would meet the refusal.
TEST(FileReplacementOnAFullDisk, ASmallWriteTheDiskRefusesLeavesTheOldFileWhole)
{
    // The size limit holds for a whole process, so the parent hands the test to a child and
    // returns. The string has to match the suite and test names above, and must change with them.
    if (!FullDisk::inChild())
        return FullDisk::runChild("FileReplacementOnAFullDisk.ASmallWriteTheDiskRefusesLeavesTheOldFileWhole");
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("KnownKeys.json"));
        const QByteArray old = "{\"keys\":[]}";
        ASSERT_FALSE(writer.write(path, old));
        // 0640 is neither the owner-only 0600 nor the common 0644, so a replacement that fell back
        // to either mode would show in the check below.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const int oldMode = permissionsOf(path);

        std::optional<std::pair<DiskRefusal, QString>> refused;
        {
            // The limit is 11 + 4 = 15 bytes: the old text would fit, the 100 new bytes don't. The
            // inner block ends the limit before the checks run, and `refused` is declared outside
            // it to outlive it.
            const FullDisk full(old.size() + 4);
            refused = writer.write(path, QByteArray(100, 'x'));
        }

        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->first, DiskRefusal::NoSpace);
        EXPECT_EQ(refused->second, QStringLiteral("There isn't enough space on the disk to save “KnownKeys.json”."));
        EXPECT_EQ(bytesOnDisk(path), old);
        EXPECT_EQ(permissionsOf(path), oldMode);
        // Hidden is needed, or a leftover temporary file whose name starts with a dot would go
        // unseen.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("KnownKeys.json")});
    }
}

TEST(FileReplacementOnAFullDisk, OnceSpaceIsBackTheNewBytesAreWrittenWhole)
{
    if (!FullDisk::inChild())
        return FullDisk::runChild("FileReplacementOnAFullDisk.OnceSpaceIsBackTheNewBytesAreWrittenWhole");
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Pilot.qwg"));
        ASSERT_FALSE(writer.write(path, "old"));
        {
            // Eight bytes leave room for "old" but not for the 100 that follow.
            const FullDisk full(8);
            ASSERT_TRUE(writer.write(path, QByteArray(100, 'x'))) << "the full disk took the bytes";
        }

        // The bytes differ from those of the refused write, so remains of that attempt can't pass
        // for this one.
        const auto written = writer.write(path, QByteArray(100, 'y'));

        EXPECT_FALSE(written);
        EXPECT_EQ(bytesOnDisk(path), QByteArray(100, 'y'));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Pilot.qwg")});
    }
}

TEST(FileReplacement, SaysWhyForEachRefusalOfTheDisk)
{
    struct Case {
        int error;
        DiskRefusal refusal;
        const char* message;
    };
    // Several errors share one refusal: a full disk, a used-up quota and the file-size limit
    // (EFBIG, which the tests above provoke) all read as NoSpace. An error without a reason of its
    // own, such as EIO, becomes Other, whose message gives none.
    const Case cases[] = {
        {ENOSPC, DiskRefusal::NoSpace, "There isn't enough space on the disk to save “Pilot.qwg”."},
        {EDQUOT, DiskRefusal::NoSpace, "There isn't enough space on the disk to save “Pilot.qwg”."},
        {EFBIG, DiskRefusal::NoSpace, "There isn't enough space on the disk to save “Pilot.qwg”."},
        {EACCES, DiskRefusal::NoPermission, "You don’t have permission to save the file “Pilot.qwg”."},
        {EPERM, DiskRefusal::NoPermission, "You don’t have permission to save the file “Pilot.qwg”."},
        {ENOENT, DiskRefusal::FolderGone, "The file “Pilot.qwg” couldn’t be saved because its folder is gone."},
        {EROFS, DiskRefusal::ReadOnlyDisk, "The file “Pilot.qwg” couldn’t be saved because the disk is read-only."},
        {EIO, DiskRefusal::Other, "The file “Pilot.qwg” couldn’t be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The two steps are checked apart, first from errno to refusal and then from refusal to
        // text, so a failure shows which one is wrong.
        const DiskRefusal refusal = FileWriteFailure::refusalOf(c.error);

        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(FileWriteFailure::message(refusal, QStringLiteral("Pilot.qwg")), QString::fromUtf8(c.message));
    }
}

TEST(FileReplacement, AFolderThatIsGoneIsSaidSo)
{
    QTemporaryDir folder;
    // Drafts is never created, so the path names a file in a missing folder.
    const QString path = folder.filePath(QStringLiteral("Drafts/Pilot.qwg"));

    const auto written = replaceFileWhole(path, "words");

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().refusal, DiskRefusal::FolderGone);
}

TEST(FileReplacement, ALinkStaysALinkAndItsTargetIsReplaced)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Pilot.qwg"));
    const QString link = folder.filePath(QStringLiteral("Pilot link.qwg"));
    ASSERT_TRUE(replaceFileWhole(target, "old"));
    ASSERT_TRUE(QFile::link(target, link));

    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // "old" in the target. The two checks below catch each half of that.
    ASSERT_TRUE(replaceFileWhole(link, "new"));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOnDisk(target), QByteArray("new"));
}
