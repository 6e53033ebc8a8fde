/*
 * Checks how LocalDocumentLibrary turns a script's title into a file name and puts a new file in a
 * folder. The first test compares titles with expected base names and touches no files. The others
 * work on real folders built from a LibraryHome: they occupy names first, then ask for a path or a
 * written script, and look at the name, the bytes on disk or the error kind.
 */
#include "LibraryTestSupport.h"

#include "library/LocalDocumentLibrary.h"
#include "platform/TextBoundaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// The rows fix the order of the steps. Slashes, colons and control characters turn into hyphens
// first, then outer spaces go, then leading dots together with the spaces between them, as "... .
// Pilot" shows by ending as "Pilot". When nothing is left, as with "..", the default name steps
// in. A dot at the end stays.
TEST(LocalDocumentNaming, fileNamesAreMadeSafeFromTitles)
{
    struct Case {
        const char* title;
        const char* base;
    };
    const Case cases[] = {
        {"Pilot", "Pilot"},
        {"Act 1/2: Pilot", "Act 1-2- Pilot"},
        {"   ", "Untitled Screenplay"},
        {"", "Untitled Screenplay"},
        // Control characters become hyphens before trimming, so they stay.
        {"\tPilot\n", "-Pilot-"},
        {"  Pilot  ", "Pilot"},
        // A leading dot would hide the file from the library.
        {".hidden", "hidden"},
        {"... . Pilot", "Pilot"},
        {"..", "Untitled Screenplay"},
        {"Mr. Smith.", "Mr. Smith."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDocumentLibrary::fileNameBase(QString::fromUtf8(c.title)), QString::fromUtf8(c.base)) << c.title;
}

class LocalDocumentFiles : public ::testing::Test {
protected:
    LibraryHome home;
    QString folder;
    void SetUp() override
    {
        // An assertion that fails in SetUp keeps the test body from running, so the tests can rely
        // on the folder being there.
        folder = home.screenplays();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString name(const QString& path) const { return QFileInfo(path).fileName(); }
};

// The first taken name is followed by 2, not 1, and the search goes on until a number is free.
// Blank and empty titles share one default name and so one run of numbers.
TEST_F(LocalDocumentFiles, takenNamesGetTheNextNumber)
{
    EXPECT_EQ(name(LocalDocumentLibrary::uniqueDocumentPath("  ", folder)), "Untitled Screenplay.qwg");
    home.writeFile(folder + "/Untitled Screenplay.qwg", at(0));
    EXPECT_EQ(name(LocalDocumentLibrary::uniqueDocumentPath("  ", folder)), "Untitled Screenplay 2.qwg");
    home.writeFile(folder + "/Untitled Screenplay 2.qwg", at(0));
    EXPECT_EQ(name(LocalDocumentLibrary::uniqueDocumentPath("", folder)), "Untitled Screenplay 3.qwg");
    // Any kind of entry takes a name: a folder, or a symbolic link to nothing.
    ASSERT_TRUE(QDir(folder).mkdir("Pilot.qwg"));
    // QFile::exists follows links and reports false for one that leads nowhere, so a check by that
    // alone would offer "Pilot 2.qwg" although the entry is there.
    ASSERT_TRUE(QFile::link(folder + "/nowhere", folder + "/Pilot 2.qwg"));
    EXPECT_EQ(name(LocalDocumentLibrary::uniqueDocumentPath("Pilot", folder)), "Pilot 3.qwg");
}

TEST_F(LocalDocumentFiles, longTitlesAreCutToFitAFileNameAtCharacterBoundaries)
{
    // 200 family emoji: 25 bytes and 11 code units each.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // That makes 5,000 bytes. With 4 of the 255 bytes used by ".qwg", 251 are left for the title,
    // room for at most ten whole families (250 bytes).
    const QString title = family.repeated(200);

    const QString first = name(LocalDocumentLibrary::uniqueDocumentPath(title, folder));
    EXPECT_LE(first.toUtf8().size(), 255);
    EXPECT_TRUE(first.endsWith(".qwg"));
    const QString base = first.chopped(4);
    EXPECT_FALSE(base.isEmpty());
    // Sizes here are in UTF-16 code units, so a base made of whole families has a length divisible
    // by 11.
    EXPECT_EQ(base.size() % family.size(), 0) << "a character was split";

    home.writeFile(folder + "/" + first, at(0));
    const QString second = name(LocalDocumentLibrary::uniqueDocumentPath(title, folder));
    // The number has to come out of the title's share: " 2" takes two more bytes, which leaves 249
    // and so at most nine families (225 bytes).
    EXPECT_LE(second.toUtf8().size(), 255);
    EXPECT_TRUE(second.endsWith(" 2.qwg"));

    // Each of these letters is one code unit but two bytes in UTF-8. A cut made by counting code
    // units could pass 251 of them, which would be 502 bytes.
    const QString accented = QString(300, QChar(0xE9));
    EXPECT_LE(name(LocalDocumentLibrary::uniqueDocumentPath(accented, folder)).toUtf8().size(), 255);
}

TEST_F(LocalDocumentFiles, aNewScriptNeverReplacesAFile)
{
    home.writeFile(folder + "/Pilot.qwg", at(0), "the writer's own");

    const auto written = LocalDocumentLibrary::writeNewScript("Pilot", folder, "new script\n");

    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(name(*written), "Pilot 2.qwg");
    QFile original(folder + "/Pilot.qwg");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), "the writer's own");
    QFile created(*written);
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    EXPECT_EQ(created.readAll(), "new script\n");
    // Nothing is left behind under a temporary name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Pilot 2.qwg", "Pilot.qwg"}));
}

// The missing folder is not made on the way: writeNewScript reports a write error with a reason,
// where newFilePath below makes its folder.
TEST_F(LocalDocumentFiles, writingIntoAFolderThatCannotTakeFilesFails)
{
    const auto written = LocalDocumentLibrary::writeNewScript("Pilot", folder + "/missing", "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, LocalLibraryError::Kind::write);
    EXPECT_FALSE(written.error().reason.isEmpty());
}

TEST_F(LocalDocumentFiles, theScreenplayFolderIsMadeInsideDocuments)
{
    // SetUp has already made this folder, so the call also has to succeed on a folder that exists.
    const auto made = LocalDocumentLibrary::ensureLibraryDirectory(home.documents());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, home.screenplays());
    EXPECT_TRUE(QFileInfo(*made).isDir());

    // A file standing where the folder belongs.
    LibraryHome blocked;
    // A second home is needed because the fixture's own already has a folder at this path.
    blocked.writeFile(blocked.screenplays(), at(0));
    const auto refused = LocalDocumentLibrary::ensureLibraryDirectory(blocked.documents());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, LocalLibraryError::Kind::folder);
}

TEST_F(LocalDocumentFiles, newFilePathsMakeTheirFolderAndNoFile)
{
    const QString target = home.elsewhere() + "/Moved Here";
    const auto path = LocalDocumentLibrary::newFilePath("Kept: Copy", target);
    ASSERT_TRUE(path.has_value());
    // The colon is replaced by the same rule as in fileNameBase, and the path lies directly in the
    // target folder, which did not exist before the call.
    EXPECT_EQ(*path, target + "/Kept- Copy.qwg");
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_FALSE(QFileInfo::exists(*path));
}
