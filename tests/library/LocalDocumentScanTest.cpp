/*
 * Checks which rows LocalDocumentLibrary::scan builds from an optional screenplay folder and a
 * list of recent paths, and in what order. The tests write files with chosen modification times,
 * add links, folders and unsupported formats, then compare the rows' titles, paths, formats and
 * sources. Recent files lead in the order of their list, and the rest of the folder follows by
 * date. Two plain tests at the end cover the path clean-up and the choice of a format by
 * extension, both on bare strings.
 */
#include "LibraryTestSupport.h"

#include "library/LocalDocumentLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the rows, so one comparison with a list checks which files are there and how
// they are sorted.
QStringList titles(const QList<LocalDocumentItem>& items)
{
    QStringList result;
    for (const LocalDocumentItem& item : items)
        result.append(item.title);
    return result;
}

} // namespace

class LocalDocumentScan : public ::testing::Test {
protected:
    LibraryHome home;
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home.screenplays())); }
};

// An empty folder and no folder at all are different inputs, and both give an empty list.
TEST_F(LocalDocumentScan, anEmptyFolderAndNoRecentFilesListNothing)
{
    EXPECT_TRUE(LocalDocumentLibrary::scan(home.screenplays(), {}).isEmpty());
    EXPECT_TRUE(LocalDocumentLibrary::scan(std::nullopt, {}).isEmpty());
}

// The extension is matched without regard to case, and the title loses just its last extension, so
// "Pilot.rev.fdx" becomes "Pilot.rev". With no recent files the rows run from the newest date to
// the oldest: at(3), at(2), at(1).
TEST_F(LocalDocumentScan, listsOnlyVisibleRegularFilesOfTheScriptFormats)
{
    const QString folder = home.screenplays();
    home.writeFile(folder + "/Scene.QWG", at(1));
    home.writeFile(folder + "/Pilot.rev.fdx", at(2));
    home.writeFile(folder + "/Old.loamfold", at(3));
    home.writeFile(folder + "/notes.md", at(4));
    home.writeFile(folder + "/script.pdf", at(5));
    home.writeFile(folder + "/script.docx", at(6));
    home.writeFile(folder + "/.hidden.qwg", at(7));
    ASSERT_TRUE(QDir().mkpath(folder + "/Act One.fountain"));
    // A link inside the folder gets no row, though its name and its target both look like scripts.
    // Its target is listed under its own name.
    ASSERT_TRUE(QFile::link(folder + "/Scene.QWG", folder + "/Linked.qwg"));

    const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(folder, {});

    EXPECT_EQ(titles(items), (QStringList{"Old", "Pilot.rev", "Scene"}));
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].format, ScreenplayFileFormat::legacyQuirewell);
    EXPECT_EQ(items[1].format, ScreenplayFileFormat::finalDraft);
    EXPECT_EQ(items[2].format, ScreenplayFileFormat::quirewell);
    EXPECT_EQ(items[2].path, folder + "/Scene.QWG");
    EXPECT_EQ(items[2].modifiedAt, at(1));
    EXPECT_EQ(items[2].source, LocalDocumentItem::Source::library);
}

TEST_F(LocalDocumentScan, recentFilesComeFirstByRecencyThenTheFolderByDateThenByTitle)
{
    const QString folder = home.screenplays();
    const QString outside = home.writeFile(home.elsewhere() + "/Outside.fountain", at(1));
    const QString inFolder = home.writeFile(folder + "/Opened.qwg", at(2));
    home.writeFile(folder + "/Newest.qwg", at(50));
    // These two share a time, so the title decides. The numbers are compared as numbers: character
    // by character, "Scene 10" would come before "Scene 2".
    home.writeFile(folder + "/Scene 10.qwg", at(20));
    home.writeFile(folder + "/Scene 2.qwg", at(20));
    // This path is named but no file is written there. The deleted file is passed over without an
    // error or an empty row.
    const QString deleted = home.elsewhere() + "/Deleted.qwg";
    const QString pdf = home.writeFile(home.elsewhere() + "/Scan.pdf", at(60));

    // The order of this list counts, not the files' dates: "Outside" is the oldest file at at(1)
    // and still comes first. The PDF heads the list and has the latest date, yet gets no row
    // because its format is not a script's.
    const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(folder, {pdf, deleted, outside, inFolder});

    EXPECT_EQ(titles(items), (QStringList{"Outside", "Opened", "Newest", "Scene 2", "Scene 10"}));
    EXPECT_EQ(items[0].source, LocalDocumentItem::Source::external);
    EXPECT_EQ(items[0].format, ScreenplayFileFormat::fountain);
    // A recent file of the screenplay folder is listed once, as the folder's, at its recency place.
    EXPECT_EQ(items[1].source, LocalDocumentItem::Source::library);
    EXPECT_EQ(items[1].path, inFolder);
}

TEST_F(LocalDocumentScan, onlyTheNewestSixtyRecentFilesAreLooked_at)
{
    QStringList recent;
    for (int i = 0; i < 70; ++i)
        recent.append(home.writeFile(home.elsewhere() + QStringLiteral("/Recent %1.txt").arg(i), at(i)));
    // A folder file among the ten beyond the cap is still listed, by its modification time.
    recent[64] = home.writeFile(home.screenplays() + "/In Folder.qwg", at(100));

    const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(home.screenplays(), recent);

    // Entries 0 to 59 give sixty rows. Of entries 60 to 69 just number 64 returns, through the
    // folder, which makes 61.
    ASSERT_EQ(items.size(), 61);
    EXPECT_EQ(items.first().title, "Recent 0");
    EXPECT_EQ(items.at(59).title, "Recent 59");
    // The folder's file has the latest date of all, at(100), and still stands last, because the
    // recent files go before the folder's remaining ones.
    EXPECT_EQ(items.last().title, "In Folder");
    EXPECT_EQ(items.last().source, LocalDocumentItem::Source::library);
}

TEST_F(LocalDocumentScan, recentFilesAreListedWithoutAScreenplayFolder)
{
    const QString outside = home.writeFile(home.elsewhere() + "/Draft.qwg", at(1));
    const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(std::nullopt, {outside});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path, outside);
}

// One file is one row whatever paths name it: a link to it, a folder reached through a link, the file
// itself; the row is the file the paths lead to, at the place of the newest of them. Rows stored before,
// links among them, are still listed, as their files.
TEST_F(LocalDocumentScan, aFileNamedThroughSymbolicLinksIsOneRowListedAsTheFile)
{
    const QString elsewhere = home.elsewhere();
    // The rows outside the screenplay folder name the files themselves, wherever the test's folder lies.
    const auto real = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    // Canonical paths are needed for the comparison because the temporary folder may itself be
    // reached through a link, and the rows for outside files carry the resolved path.
    const QString harbour = real(home.writeFile(elsewhere + "/Harbour.qwg", at(1)));
    const QString lighthouse = real(home.writeFile(elsewhere + "/Lighthouse.fountain", at(2)));
    // Kept as written, not resolved: a row for a file of the screenplay folder has the path built
    // from the folder given to scan.
    const QString inFolder = home.writeFile(home.screenplays() + "/Pilot.qwg", at(3));
    home.writeFile(elsewhere + "/Draft.bak", at(4));
    ASSERT_TRUE(QFile::link(harbour, elsewhere + "/Harbour link.qwg"));
    // A linked folder puts the link in the middle of a path, so the last part, "Harbour.qwg", is
    // no link itself and the path still has to be resolved.
    ASSERT_TRUE(QFile::link(elsewhere, home.documents() + "/Linked folder"));
    ASSERT_TRUE(QFile::link(inFolder, elsewhere + "/Pilot link.qwg"));
    ASSERT_TRUE(QFile::link(elsewhere + "/Draft.bak", elsewhere + "/Draft.qwg"));
    ASSERT_TRUE(QFile::link(elsewhere + "/Gone.qwg", elsewhere + "/Dangling.qwg"));
    // The screenplay folder is scanned in each case, so "Pilot" is expected in each row list even
    // where the recent paths don't name it.
    const struct {
        const char* name;
        QStringList recent; // newest first
        QStringList paths;  // the rows' paths, in order
        QStringList titles;
    } cases[] = {
        {"a link, then the file",
         {elsewhere + "/Harbour link.qwg", harbour},
         {harbour, inFolder},
         {"Harbour", "Pilot"}},
        {"the file, then a link",
         {harbour, elsewhere + "/Harbour link.qwg"},
         {harbour, inFolder},
         {"Harbour", "Pilot"}},
        {"through a linked folder",
         {lighthouse, home.documents() + "/Linked folder/Harbour.qwg", harbour},
         {lighthouse, harbour, inFolder},
         {"Lighthouse", "Harbour", "Pilot"}},
        {"a link to a file of the screenplay folder",
         {elsewhere + "/Pilot link.qwg", harbour},
         {inFolder, harbour},
         {"Pilot", "Harbour"}},
        // Named like a script, a link to a file named otherwise stays the link: its row opens it by that name.
        {"a script's link to a file named otherwise",
         {elsewhere + "/Draft.qwg"},
         {elsewhere + "/Draft.qwg", inFolder},
         {"Draft", "Pilot"}},
        {"a link leading nowhere", {elsewhere + "/Dangling.qwg", harbour}, {harbour, inFolder}, {"Harbour", "Pilot"}},
    };

    for (const auto& c : cases) {
        // Adds the case's name to the messages of failed checks inside the loop, which would
        // otherwise all point to the same lines.
        SCOPED_TRACE(c.name);
        const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(home.screenplays(), c.recent);
        QStringList paths;
        for (const LocalDocumentItem& item : items)
            paths.append(item.path);
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(titles(items), c.titles);
    }
}

// Sixty recent files are sixty files: paths that name a file already counted take no place of their own.
TEST_F(LocalDocumentScan, pathsToTheSameFileCountAsOneOfTheSixty)
{
    QStringList recent;
    for (int i = 0; i < 60; ++i) {
        const QString file = home.writeFile(home.elsewhere() + QStringLiteral("/Recent %1.qwg").arg(i), at(i));
        const QString link = home.elsewhere() + QStringLiteral("/Link %1.qwg").arg(i);
        ASSERT_TRUE(QFile::link(file, link));
        // The list holds 120 paths for 60 files, the link ahead of its file. If each path took a
        // place, the cap would fall after 30 pairs and the last row would be "Recent 29".
        recent << link << file;
    }

    // Without a folder, the rows can come from the recent list alone, so the count of 60 is the
    // cap's doing.
    const QList<LocalDocumentItem> items = LocalDocumentLibrary::scan(std::nullopt, recent);

    ASSERT_EQ(items.size(), 60);
    EXPECT_EQ(items.first().title, "Recent 0");
    EXPECT_EQ(items.last().title, "Recent 59");
}

TEST(LocalDocumentPaths, standardizingDropsRepeatsAndDotSegments)
{
    // "/a/b/../c.qwg" and "/a/c.qwg" become the same path and keep the place of the first; the
    // empty entry is dropped. The test creates none of these files, so the clean-up cannot depend
    // on their being there.
    EXPECT_EQ(LocalDocumentLibrary::uniquedPaths({"/a/b/../c.qwg", "/a/c.qwg", "/a/./d.fdx", "/a/d.fdx", ""}),
              (QStringList{"/a/c.qwg", "/a/d.fdx"}));
}

// An unsupported format is an empty optional, not an error. Only the part after the last dot
// counts: "Pilot.qwg.bak" has the extension "bak" and so no format, while "Pilot.rev.FDX" is read
// as "fdx".
TEST(ScreenplayFileFormat, chosenByTheLastExtensionInLowerCase)
{
    struct Case {
        const char* path;
        std::optional<ScreenplayFileFormat> format;
    };
    const Case cases[] = {
        {"/s/Pilot.qwg", ScreenplayFileFormat::quirewell},
        {"/s/PILOT.QWG", ScreenplayFileFormat::quirewell},
        {"/s/Old.LoamFold", ScreenplayFileFormat::legacyQuirewell},
        {"/s/Pilot.rev.FDX", ScreenplayFileFormat::finalDraft},
        {"/s/Pilot.fountain", ScreenplayFileFormat::fountain},
        {"/s/Pilot.txt", ScreenplayFileFormat::plainText},
        {"/s/Pilot.pdf", std::nullopt},
        {"/s/Pilot.docx", std::nullopt},
        {"/s/Pilot.qwg.bak", std::nullopt},
        {"/s/Pilot", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenplayFileFormats::forPath(QString::fromUtf8(c.path)), c.format) << c.path;
}
