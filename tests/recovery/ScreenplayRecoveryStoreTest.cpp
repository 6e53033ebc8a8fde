/*
 * Checks how unsaved work is written to a recovery folder, found again by a later launch, and tied
 * to the process that wrote it. Each copy is a pair of files with one base name: the script and a
 * JSON entry describing it. The fixture's launch() builds stores that share a folder but differ in
 * launch id, so one store can play the crashed program and another the one that looks for its
 * work. Saves are queued, so the tests flush, or destroy the store, before they read the disk. The
 * last tests cover the entry format, process matching and the application's own folders.
 */
#include "RecoveryTestSupport.h"

#include "platform/JsonReader.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using RecoveryTest::script;
using RecoveryTest::utc;

namespace {

// Stands in for the process check, so that each recorded process counts as gone and the test does
// not depend on what runs on the machine.
bool nothingRuns(const RecoveryProcess&)
{
    return false;
}

} // namespace

class RecoveryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Nothing here creates this folder; a save does so when it first needs it, which two tests
    // below rely on.
    QString folder() const { return m_dir.path() + u"/Recovery"_s; }

    // A store of another launch, with its own process record.
    std::unique_ptr<ScreenplayRecoveryStore> launch(qint32 processID = 4242)
    {
        ScreenplayRecoveryStore::Options options;
        // Invented process details go into the entries in place of those of the test program. The
        // launch id, new on each call, is what makes two stores different launches, even when both
        // use process id 4242.
        options.process = RecoveryProcess{processID, u"/usr/bin/quirewell"_s, u"1234"_s, u"boot"_s};
        return std::make_unique<ScreenplayRecoveryStore>(folder(), QUuid::createUuid(), options);
    }

    // Saves one copy and waits for it, then returns the base name shared by its two files so that
    // a test can damage either. The action text also goes into the document id, which keeps the
    // scripts apart.
    QString copy(ScreenplayRecoveryStore& store, const QString& action, const QDateTime& at,
                 const QString& filePath = {})
    {
        const QUuid id = QUuid::createUuid();
        store.save(script(u"doc-"_s + action, action), id, u"Night Shift"_s, filePath, at);
        store.flush();
        return ScreenplayRecoveryEntry::fileBaseName(id);
    }

    QTemporaryDir m_dir;
};

TEST_F(RecoveryStoreTest, ACopyIsTheScriptFileWithAPrivateEntry)
{
    auto writer = launch();
    const QUuid id = QUuid::createUuid();

    // The time has 700 milliseconds and the path has spaces on purpose: the entry must drop the
    // fraction, giving 14:05:09Z, and store the path as a file URL with %20.
    writer->save(script(u"doc-1"_s, u"She waits."_s), id, u"Night Shift"_s, u"/home/w/My Scripts/Night Shift.qwg"_s,
                 utc("2026-03-01T14:05:09.700Z"));
    writer->flush();

    const QString base = folder() + u'/' + ScreenplayRecoveryEntry::fileBaseName(id);
    EXPECT_EQ(ScreenplayRecoveryEntry::fileBaseName(id), id.toString(QUuid::WithoutBraces).toUpper());
    QFile copyFile(base + u".qwg"_s);
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(copyFile.readAll());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->model.elements, script(u"doc-1"_s, u"She waits."_s).elements);

    QFile entryFile(base + u".json"_s);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QByteArray entry = entryFile.readAll();
    EXPECT_TRUE(entry.contains(R"("changedAt" : "2026-03-01T14:05:09Z")")) << entry.constData();
    EXPECT_TRUE(entry.contains(R"("fileURL" : "file:\/\/\/home\/w\/My%20Scripts\/Night%20Shift.qwg")"))
        << entry.constData();
    // Keys are written in alphabetical order. Checking the first, one in between and the last on
    // the raw bytes is enough here, since reading accepts them in a different order too.
    EXPECT_LT(entry.indexOf("\"changedAt\""), entry.indexOf("\"documentID\""));
    EXPECT_LT(entry.indexOf("\"documentID\""), entry.indexOf("\"words\""));
    const auto read = ScreenplayRecoveryEntry::fromJSON(entry);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->filePath, u"/home/w/My Scripts/Night Shift.qwg"_s);
    EXPECT_EQ(read->process.processID, 4242);

    // Unsaved scripts are private, so the folder and both files must be open to their owner alone.
    EXPECT_EQ(RecoveryTest::permissions(folder()), 0700);
    EXPECT_EQ(RecoveryTest::permissions(base + u".qwg"_s), 0600);
    EXPECT_EQ(RecoveryTest::permissions(base + u".json"_s), 0600);
}

TEST_F(RecoveryStoreTest, SavingAgainReplacesTheCopyAndRemovingTakesBothFiles)
{
    auto writer = launch();
    const QUuid id = QUuid::createUuid();
    writer->save(script(u"doc-1"_s, u"First."_s), id, u"Night Shift"_s, {}, utc("2026-03-01T10:00:00Z"));
    // The same id means the same file names, so the second save overwrites the first instead of
    // adding a pair.
    writer->save(script(u"doc-1"_s, u"Second."_s), id, u"Night Shift"_s, {}, utc("2026-03-01T10:00:05Z"));
    writer->flush();

    // The writer is still alive here. Its copy is listed because the reading store has another
    // launch id and nothingRuns reports the writer's process as gone.
    const QList<RecoveredScreenplay> found = launch()->interruptedWork(nothingRuns);

    EXPECT_EQ(RecoveryTest::entries(folder()).size(), 2);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].model.elements[1].text(), u"Second."_s);
    EXPECT_TRUE(found[0].entry.filePath.isEmpty());

    bool removed = false;
    bool removedNothing = false;
    writer->remove(id, [&] { removed = true; });
    // Removing an id that was never saved must still call back, or a caller waiting for the answer
    // would hang.
    writer->remove(QUuid::createUuid(), [&] { removedNothing = true; });
    writer->flush();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(removedNothing);
    EXPECT_TRUE(RecoveryTest::entries(folder()).isEmpty());
}

TEST_F(RecoveryStoreTest, InterruptedWorkIsOtherLaunchesWhoseProcessIsGoneNewestFirst)
{
    // Matching process ids alone must not hide work: ids are reused after a restart, so the copies
    // of this launch still have to be found.
    auto earlier = launch(qint32(::getpid())); // an earlier launch that had this process's id
    copy(*earlier, u"ten"_s, utc("2026-03-01T10:00:00Z"));
    copy(*earlier, u"ten-five"_s, utc("2026-03-01T10:05:00Z"));
    copy(*earlier, u"ten-two"_s, utc("2026-03-01T10:02:00Z"));
    auto stillRunning = launch(777);
    copy(*stillRunning, u"running"_s, utc("2026-03-01T11:00:00Z"));
    auto current = launch();
    // The check below does not report this store's process, 4242, as running, so this copy can be
    // left out only by its launch id.
    copy(*current, u"mine"_s, utc("2026-03-01T12:00:00Z"));

    // Three stores give three outcomes: process 777 counts as running and its copy is skipped, the
    // current launch skips its own, and the three copies of the earlier one remain. They were
    // saved as 10:00, 10:05, 10:02, so the expected order cannot come from the order of saving.
    const QList<RecoveredScreenplay> found =
        current->interruptedWork([](const RecoveryProcess& p) { return p.processID == 777; });

    QStringList order;
    for (const RecoveredScreenplay& work : found)
        order.append(work.model.elements[1].text());
    EXPECT_EQ(order, (QStringList{u"ten-five"_s, u"ten-two"_s, u"ten"_s}));
    EXPECT_EQ(RecoveryTest::entries(folder()).size(), 10); // listing changes nothing
}

TEST_F(RecoveryStoreTest, UnreadableEntriesAndMissingCopiesAreLeftOutAndLeftAlone)
{
    // One copy after another is spoilt in its own way: no script file, an entry with an upper-case
    // suffix, an entry without its title, and a script that is not valid JSON. The fifth stays
    // whole, to show that bad neighbours do not stop the listing.
    auto writer = launch();
    const QString missingCopy = copy(*writer, u"a"_s, utc("2026-03-01T10:00:00Z"));
    QFile::remove(folder() + u'/' + missingCopy + u".qwg"_s);
    const QString upper = copy(*writer, u"b"_s, utc("2026-03-01T10:00:00Z"));
    QFile::rename(folder() + u'/' + upper + u".json"_s, folder() + u'/' + upper + u".JSON"_s);
    const QString noTitle = copy(*writer, u"c"_s, utc("2026-03-01T10:00:00Z"));
    {
        // The inner scope closes the file, so the changed text is on disk before a store reads it.
        QFile entry(folder() + u'/' + noTitle + u".json"_s);
        ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
        const QByteArray text = entry.readAll().replace("\"title\"", "\"heading\"");
        entry.resize(0);
        entry.write(text);
    }
    const QString damagedCopy = copy(*writer, u"d"_s, utc("2026-03-01T10:00:00Z"));
    {
        QFile copyFile(folder() + u'/' + damagedCopy + u".qwg"_s);
        ASSERT_TRUE(copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copyFile.write("{");
    }
    copy(*writer, u"e"_s, utc("2026-03-01T10:00:00Z"));
    const QStringList before = RecoveryTest::entries(folder());

    const QList<RecoveredScreenplay> found = launch()->interruptedWork(nothingRuns);

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].model.elements[1].text(), u"e"_s);
    // Files that cannot be read may still be of use to someone, so listing must not tidy them
    // away.
    EXPECT_EQ(RecoveryTest::entries(folder()), before);
}

TEST_F(RecoveryStoreTest, NoFolderMeansNoWorkAndNothingIsCreated)
{
    // Building a store and listing its work must both cope with a missing folder, as on a first
    // start.
    EXPECT_TRUE(launch()->interruptedWork(nothingRuns).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(RecoveryStoreTest, AFailedCopyStillCompletes)
{
    QFile blocker(folder()); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool completed = false;

    // The store is a temporary that is destroyed at the end of this statement, so its queue has
    // run before the flag is read. The flag is declared earlier and therefore outlives the
    // callback that refers to it.
    launch()->save(script(u"doc"_s, u"a"_s), QUuid::createUuid(), u"t"_s, {}, utc("2026-03-01T10:00:00Z"),
                   [&] { completed = true; });

    EXPECT_TRUE(completed); // the store drains its queue when it goes
}

TEST(ScreenplayRecoveryEntry, ReadsAnyKeyOrderAndNeedsAllButTheFile)
{
    // The keys are out of order, one is unknown and the file URL is absent, yet the entry must be
    // read.
    const QByteArray minimal = R"({"words": 3, "title": "T", "processID": 12, "pages": 1,
        "launchID": "6F0D8C1E-7A3B-4C2D-9E1F-0A1B2C3D4E5F", "id": "1E2D3C4B-5A69-4788-9A0B-C1D2E3F40516",
        "documentID": "doc", "changedAt": "2026-03-01T14:05:09Z", "extra": [1]})";

    const auto entry = ScreenplayRecoveryEntry::fromJSON(minimal);

    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->filePath.isEmpty());
    EXPECT_TRUE(entry->process.executable.isEmpty()); // an older entry: its process counts as gone
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(entry->process));
    for (const char* key : {"words", "title", "processID", "pages", "launchID", "id", "documentID", "changedAt"}) {
        QByteArray without = minimal;
        // The quotes are part of the search, so that renaming "id" does not also hit "launchID" or
        // "documentID". Each pass starts from the whole entry and spoils one key.
        without.replace(QByteArray(QByteArray("\"") + key + "\""), QByteArray("\"other\""));
        EXPECT_FALSE(ScreenplayRecoveryEntry::fromJSON(without).has_value()) << key;
    }
    // Entries hold whole seconds, and a time with a fraction is refused rather than rounded.
    QByteArray fractional = minimal;
    fractional.replace("09Z", "09.5Z");
    EXPECT_FALSE(ScreenplayRecoveryEntry::fromJSON(fractional).has_value());
}

TEST(RecoveryProcess, ARunningProcessIsKnownByItsProgramStartAndBoot)
{
    QProcess child;
    child.start(u"/bin/sleep"_s, {u"60"_s});
    ASSERT_TRUE(child.waitForStarted());
    const auto found = RecoveryProcess::find(qint32(child.processId()));
    ASSERT_TRUE(found.has_value());
    // Comparing just the end of the path accepts /usr/bin/sleep as well as /bin/sleep.
    EXPECT_TRUE(found->executable.endsWith(u"sleep"_s)) << found->executable.toStdString();

    RecoveryProcess reused = *found; // another program that got the same id, or a later start
    reused.startTime = u"1"_s;
    RecoveryProcess otherProgram = *found;
    otherProgram.executable = u"/usr/bin/other"_s;
    RecoveryProcess otherBoot = *found;
    otherBoot.bootID = u"00000000-0000-0000-0000-000000000000"_s;
    RecoveryProcess unknown{found->processID, {}, {}, {}};

    // The child is sleep, so a match means that the recorded program, start time and boot fit the
    // live process, not that the program has a certain name. Each record below changes one of the
    // three, and one difference is enough to fail.
    EXPECT_TRUE(RecoveryProcess::isQuirewellRunning(*found));
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(reused));
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(otherProgram));
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(otherBoot));
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(unknown));
    // The calling process is excluded even though it runs: work recorded under its own id came
    // from an earlier launch.
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(RecoveryProcess::current())); // this very process

    child.kill();
    // Waiting also reaps the child. Until then a killed process keeps its id in the system's
    // process table.
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(RecoveryProcess::isQuirewellRunning(*found));
}

TEST(ScreenplayStores, LiveInTheApplicationFolder)
{
    const ScreenplayStores stores = ScreenplayStores::application();

    // This needs XDG_DATA_HOME to be set for the test run; unset, the expected path would shrink
    // to /Quirewell.
    EXPECT_EQ(ScreenplayStores::defaultDirectory(), qEnvironmentVariable("XDG_DATA_HOME") + u"/Quirewell"_s);
    EXPECT_EQ(stores.recovery->directory(), ScreenplayStores::defaultDirectory() + u"/Recovery"_s);
    EXPECT_EQ(stores.versions->directory(), ScreenplayStores::defaultDirectory() + u"/Versions"_s);
    const ScreenplayStores copy = stores;
    EXPECT_EQ(copy.recovery, stores.recovery) << "a copy shares the stores";
    EXPECT_NE(ScreenplayStores::application().recovery->launchID(), stores.recovery->launchID())
        << "each application's stores are a launch of their own";
}
