/*
 * Tests the helpers that keep the application's files readable by their owner alone: folders get
 * mode 0700 and files 0600, whether new or already there. A write creates the missing folders
 * first and either replaces the file whole or leaves the old one as it was. Failures come back as
 * a PrivateFileError whose kind names the step that failed. Each fixture test works in its own
 * temporary folder, and modes are read with stat() to see the exact bits.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Keeps the permission bits and drops the file type, so a regular file with st_mode 0100600 gives
// 0600. A path that can't be read gives -1, which equals no mode and so fails the comparison.
int modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes writes past `bytes` fail with EFBIG, the way a full disk fails a write; it works even for
// root, for whom permission tricks do not.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default this signal ends the process; when it is ignored, the write returns an error
        // instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

class PrivateFilesTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& relative) const { return root.filePath(relative); }
};

TEST(ApplicationDataFolder, IsTheProductFolderInTheUsersDataFolder)
{
    // The expected path comes from XDG_DATA_HOME, so the variable has to be set in the environment
    // the tests run in.
    EXPECT_EQ(applicationDataFolder(), QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Quirewell"));
}

TEST_F(PrivateFilesTest, CreatesEveryMissingFolderPrivate)
{
    const int rootMode = modeOf(root.path());

    const auto created = ensurePrivateFolder(at(QStringLiteral("a/b/c")));

    ASSERT_TRUE(created) << created.error().message().toStdString();
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(at(QString::fromLatin1(folder))), 0700) << folder;
    EXPECT_EQ(modeOf(root.path()), rootMode) << "a folder that was there is not ours to change";
}

TEST_F(PrivateFilesTest, TightensAnExistingFolderThatOthersCouldRead)
{
    const QString folder = at(QStringLiteral("Quirewell"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    ASSERT_TRUE(ensurePrivateFolder(folder));

    EXPECT_EQ(modeOf(folder), 0700);
}

TEST_F(PrivateFilesTest, FileStandingWhereAFolderShouldBeIsAFolderError)
{
    QFile blocker(at(QStringLiteral("Quirewell")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // "Quirewell" is a plain file, so no folder can be made below it. writePrivateFile must pass
    // on the same kind of error from its folder step, not report a failed open.
    const auto folder = ensurePrivateFolder(at(QStringLiteral("Quirewell/Versions")));
    const auto file = writePrivateFile(at(QStringLiteral("Quirewell/Versions/1.json")), "{}");

    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, PrivateFileError::Kind::CreateFolder);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, PrivateFileError::Kind::CreateFolder);
    EXPECT_TRUE(file.error().message().contains(QLatin1String("Versions"))) << file.error().message().toStdString();
}

TEST_F(PrivateFilesTest, WritesAPrivateFileInANewPrivateFolder)
{
    const QString path = at(QStringLiteral("Quirewell/Recovery/entry.json"));

    const auto written = writePrivateFile(path, "{\"id\":1}");

    ASSERT_TRUE(written) << written.error().message().toStdString();
    EXPECT_EQ(contentsOf(path), QByteArray("{\"id\":1}"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(at(QStringLiteral("Quirewell"))), 0700);
    EXPECT_EQ(modeOf(at(QStringLiteral("Quirewell/Recovery"))), 0700);
}

TEST_F(PrivateFilesTest, ReplacingAFileMakesItPrivateAndLeavesNoTemporaryFiles)
{
    const QString path = at(QStringLiteral("Identity.json"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the new contents, so a write over the old file without truncation would
        // leave a visible tail.
        old.write("old contents that are longer than the new ones");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    ASSERT_TRUE(writePrivateFile(path, "new"));

    EXPECT_EQ(contentsOf(path), QByteArray("new"));
    EXPECT_EQ(modeOf(path), 0600);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // found.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Identity.json")});
}

TEST_F(PrivateFilesTest, FailedWriteLeavesTheOldFileWhole)
{
    const QString path = at(QStringLiteral("KnownKeys.json"));
    const QByteArray old = "{\"keys\":[\"kept\"]}";
    ASSERT_TRUE(writePrivateFile(path, old));

    std::expected<void, PrivateFileError> written;
    {
        // The 1 MiB write runs into the 64 KiB limit part way. The limit ends with this block, so
        // the checks below run without it.
        const FileSizeLimit limit(64 * 1024);
        written = writePrivateFile(path, QByteArray(1024 * 1024, 'x'));
    }

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, PrivateFileError::Kind::Write);
    EXPECT_FALSE(written.error().message().isEmpty());
    EXPECT_EQ(contentsOf(path), old);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KnownKeys.json")});
}

TEST_F(PrivateFilesTest, FolderInPlaceOfTheFileIsAnOpenError)
{
    ASSERT_TRUE(QDir().mkdir(at(QStringLiteral("Outbox"))));

    const auto written = writePrivateFile(at(QStringLiteral("Outbox")), "x");

    ASSERT_FALSE(written);
    // The parent folder exists, so the folder step passes and the failure belongs to opening the
    // file. The folder in the way must still be there afterwards.
    EXPECT_EQ(written.error().kind, PrivateFileError::Kind::Open);
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Outbox"))).isDir());
}
