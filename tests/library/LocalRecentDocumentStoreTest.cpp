/*
 * Checks the stored list of recently opened scripts: record puts a path at its head and paths
 * reads the list back. Each test has its own settings file in a temporary folder, and looks at the
 * raw stored value as well as at what paths returns. Some tests write the list directly, past
 * record, to show that filtering and link resolving happen on recording, while reading just
 * standardizes the paths.
 */
#include "library/LocalRecentDocumentStore.h"
#include "platform/Defaults.h"
#include "platform/QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LocalRecentDocumentStoreTest : public ::testing::Test {
protected:
    // Must stay declared before the settings: members are initialized in order, and the settings
    // file's path is taken from this folder.
    QTemporaryDir folder;
    Defaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};

    // Reads the value under the store's key without going through paths, so a test sees exactly
    // what record wrote. A key that was never set reads as an empty list.
    QStringList stored() const
    {
        return defaults.stringListValue(QString::fromLatin1(LocalRecentDocumentStore::key)).value_or(QStringList());
    }
};

TEST_F(LocalRecentDocumentStoreTest, recordingPutsAFileFirstOnceAndStandardized)
{
    LocalRecentDocumentStore::record("/s/One.qwg", defaults);
    LocalRecentDocumentStore::record("/s/Two.fdx", defaults);
    // Becomes "/s/One.qwg" once the ".." is worked out, so it matches the first entry and moves it
    // to the front instead of adding a third.
    LocalRecentDocumentStore::record("/s/x/../One.qwg", defaults);

    EXPECT_EQ(stored(), (QStringList{"/s/One.qwg", "/s/Two.fdx"}));
    EXPECT_EQ(LocalRecentDocumentStore::paths(defaults), (QStringList{"/s/One.qwg", "/s/Two.fdx"}));
}

TEST_F(LocalRecentDocumentStoreTest, pdfAndWordFilesAreNotRecorded)
{
    LocalRecentDocumentStore::record("/s/One.qwg", defaults);
    LocalRecentDocumentStore::record("/s/Scan.pdf", defaults);
    LocalRecentDocumentStore::record("/s/Draft.docx", defaults);
    EXPECT_EQ(stored(), QStringList{"/s/One.qwg"});
}

// The limit drops entries from the end of the list, where the longest unused ones are. Sixty
// entries still fit; the sixty-first pushes one out.
TEST_F(LocalRecentDocumentStoreTest, keepsTheNewestSixty)
{
    for (int i = 0; i < 60; ++i)
        LocalRecentDocumentStore::record(QStringLiteral("/s/%1.qwg").arg(i), defaults);
    ASSERT_EQ(stored().size(), 60);

    LocalRecentDocumentStore::record("/s/new.qwg", defaults);

    const QStringList list = stored();
    ASSERT_EQ(list.size(), 60);
    EXPECT_EQ(list.first(), "/s/new.qwg");
    EXPECT_EQ(list.last(), "/s/1.qwg"); // the oldest, "/s/0.qwg", went
}

TEST_F(LocalRecentDocumentStoreTest, storedPathsAreReadInOrderUnfiltered)
{
    // Written past record on purpose: a missing file and a PDF stay in the list when it is read,
    // and leaving them out is up to the reader of the list.
    defaults.setStringList(QString::fromLatin1(LocalRecentDocumentStore::key),
                           {"/gone/Deleted.qwg", "/s/./Scan.pdf", "relative.qwg"});
    const QStringList paths = LocalRecentDocumentStore::paths(defaults);
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[0], "/gone/Deleted.qwg");
    EXPECT_EQ(paths[1], "/s/Scan.pdf");
    // The relative entry comes back as an absolute path.
    EXPECT_TRUE(paths[2].startsWith(u'/'));
    EXPECT_TRUE(LocalRecentDocumentStore::paths(Defaults(folder.filePath("empty.ini"))).isEmpty());
}

// Opened through a symbolic link, a file is recorded as itself: one entry, whichever name opened it last.
// Entries stored before, links among them, are read as they were.
TEST_F(LocalRecentDocumentStoreTest, aFileOpenedThroughALinkIsRecordedAsTheFile)
{
    const QString file = folder.filePath("Harbour.qwg");
    const QString link = folder.filePath("Harbour link.qwg");
    {
        // The file has to exist before the next steps, since canonicalFilePath returns an empty
        // string for a path with no file.
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(file, link));
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString older = folder.filePath("Older link.qwg");
    defaults.setStringList(QString::fromLatin1(LocalRecentDocumentStore::key), {link, older});
    EXPECT_EQ(LocalRecentDocumentStore::paths(defaults), (QStringList{link, older}));

    LocalRecentDocumentStore::record(link, defaults);
    // The stored link named the same file, so recording replaces it with the file's own path
    // rather than leaving two entries.
    EXPECT_EQ(stored(), (QStringList{canonical, older}));
    LocalRecentDocumentStore::record(file, defaults);
    EXPECT_EQ(stored(), (QStringList{canonical, older}));
    LocalRecentDocumentStore::record(older, defaults); // no file there: as named
    // The line before put the older link at the front, so this one has to bring the file back to
    // the head for the check below to hold.
    LocalRecentDocumentStore::record(link, defaults);
    EXPECT_EQ(stored(), (QStringList{canonical, older}));
}
