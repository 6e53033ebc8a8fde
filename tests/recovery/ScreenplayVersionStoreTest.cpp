/*
 * Checks the history of saved versions kept for each script: naming and hashing, writing,
 * skipping, listing, moving between ids and pruning. A version is a compressed script file beside
 * a JSON record, in a folder named after the document id. The fixture's record() queues one
 * version, flushes and returns the outcome, which is recorded, skipped or failed; most tests then
 * compare it with what versions() lists or with the files on disk. Some tests damage those files
 * directly, since listing has to reflect what is really there.
 */
#include "RecoveryTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "platform/JsonReader.h"
#include "platform/Lzfse.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using RecoveryTest::script;
using RecoveryTest::utc;
using Outcome = ScreenplayVersionStore::RecordOutcome;

TEST(ScreenplayVersionStoreNames, PlainIdsKeepTheirNameAndEverythingElseIsHashed)
{
    const QString emptyDigest = u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s;
    struct Case {
        QString id;
        bool kept;
    };
    // Letters, digits, hyphens and underscores up to 96 characters stay as they are. One character
    // more, a space, a dot, a slash, an accent or nothing at all leads to a hash, so an id such as
    // ../../etc cannot lead out of the versions folder.
    const QList<Case> cases{
        {QString(96, u'a'), true},
        {u"0f6c2e1a-77b3-4f0e-9e52_X"_s, true},
        {QString(97, u'a'), false},
        {u"night shift"_s, false},
        {u"café"_s, false},
        {u"../../etc"_s, false},
        {u"."_s, false},
        {u"a/b"_s, false},
        {QString(5000, u'é'), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        const QString name = ScreenplayVersionStore::folderName(c.id);

        // Holds for kept and hashed names alike, since both are used as a folder name.
        EXPECT_TRUE(ScreenplayVersionStore::isSafeFileName(name)) << c.id.left(20).toStdString();
        if (c.kept) {
            EXPECT_EQ(name, c.id);
        } else {
            // The hash has a fixed length, so an id of 5000 characters still gives a usable name.
            EXPECT_EQ(name.size(), 64) << c.id.left(20).toStdString();
            EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(name).hasMatch());
        }
    }
    EXPECT_EQ(ScreenplayVersionStore::folderName(QString()), emptyDigest);
    EXPECT_FALSE(ScreenplayVersionStore::isSafeFileName(u".."_s));
    // The limit for a safe name is separate from the 96 characters of a plain id: 256 is refused
    // here.
    EXPECT_FALSE(ScreenplayVersionStore::isSafeFileName(QString(256, u'a')));
}

TEST(ScreenplayVersionStoreHash, OnlyIdUpdateStampAndLineageAreIgnored)
{
    const QuirewellDocumentModel model = script(u"doc-1"_s, u"She waits."_s);
    const QString hash = ScreenplayVersionStore::contentHash(model);
    // These three fields can change without the writing changing. If they counted, saving the same
    // text again would look like a new version.
    QuirewellDocumentModel volatileOnly = model;
    volatileOnly.id = u"doc-2"_s;
    volatileOnly.updatedAt = u"2030-01-01T00:00:00Z"_s;
    volatileOnly.lineage = QList<QuirewellLineageEntry>{};
    // The opposite check: a hash that ignored too much would make real edits look like repeats,
    // and they would not be kept.
    QuirewellDocumentModel otherText = model;
    otherText.elements[1].setText(u"She leaves."_s);

    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(ScreenplayVersionStore::contentHash(volatileOnly), hash);
    EXPECT_NE(ScreenplayVersionStore::contentHash(otherText), hash);
}

class VersionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Made after the folder check, since the store's path is built from the temporary folder.
        m_store = makeStore();
    }

    std::unique_ptr<ScreenplayVersionStore> makeStore() const
    {
        ScreenplayVersionStore::Options options;
        // Pruning sorts versions by calendar day and week, so a fixed UTC calendar keeps the
        // results the same in any time zone.
        options.calendar = [] { return RecoveryTest::utcCalendar(); };
        return std::make_unique<ScreenplayVersionStore>(versionsFolder(), options);
    }

    QString versionsFolder() const { return m_dir.path() + u"/Versions"_s; }
    QString scriptFolder(const QString& id) const
    {
        return versionsFolder() + u'/' + ScreenplayVersionStore::folderName(id);
    }

    Outcome record(const QuirewellDocumentModel& model, const QDateTime& at,
                   ScreenplayVersion::Kind kind = ScreenplayVersion::Kind::Saved,
                   std::optional<double> unlessWithin = std::nullopt, const QString& filePath = {})
    {
        // The callback runs from the store's queue, so the outcome lives in shared memory that the
        // callback co-owns. The flush must come before the return; without it the caller could get
        // the default outcome.
        auto outcome = std::make_shared<Outcome>();
        m_store->record(model, kind, u"Night Shift"_s, filePath, at, unlessWithin,
                        [outcome](const Outcome& o) { *outcome = o; });
        m_store->flush();
        return *outcome;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScreenplayVersionStore> m_store;
};

TEST_F(VersionStoreTest, AVersionIsAnLzfseScriptFileWithAPrivateRecordAndReadsBack)
{
    const QuirewellDocumentModel model = script(u"doc-1"_s, u"She waits by the door."_s);

    const Outcome outcome = record(model, utc("2026-03-01T12:00:00.250Z"), ScreenplayVersion::Kind::Opened, 600,
                                   u"/home/writer/Scripts/Night Shift.qwg"_s);

    // Stops the test before the optional version is dereferenced, as an outcome without a recorded
    // version may have none.
    ASSERT_EQ(outcome.kind, Outcome::Kind::Recorded); // the first version ignores the time window
    const ScreenplayVersion& version = *outcome.version;
    EXPECT_TRUE(version.id.startsWith(u"1772366400250-"_s)) << version.id.toStdString();
    // The id is 13 digits of milliseconds and a hyphen, which make 14, plus 8 characters that tell
    // apart versions of the same millisecond.
    EXPECT_EQ(version.id.size(), 14 + 8);
    // The folders of the path are dropped, and the record's key list below has no place for them
    // either.
    EXPECT_EQ(version.fileName, u"Night Shift.qwg"_s);
    QuirewellDocumentModel asSaved = model; // the hash is of the content a save writes, stats counted
    asSaved.stats = ScreenplayMeasure::oneOffStats(model.elements);
    EXPECT_EQ(version.contentHash, ScreenplayVersionStore::contentHash(asSaved));
    EXPECT_EQ(version.words, asSaved.stats.words);
    EXPECT_EQ(m_store->versions(u"doc-1"_s), QList<ScreenplayVersion>{version});

    const QString base = scriptFolder(u"doc-1"_s) + u'/' + version.id;
    QFile compressed(base + u".qwg.lzfse"_s);
    ASSERT_TRUE(compressed.open(QIODevice::ReadOnly));
    const QByteArray bytes = compressed.readAll();
    // LZFSE data starts with a block mark whose first bytes are these, which shows the file was
    // really compressed.
    EXPECT_TRUE(bytes.startsWith("bvx"));
    const auto plain = Lzfse::decode(bytes);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->endsWith("}\n"));
    // Reading through the store covers the whole way back: find the file, decompress it and decode
    // the script.
    const auto readBack = m_store->model(version);
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(readBack->elements, model.elements);
    EXPECT_EQ(readBack->meta, model.meta);
    EXPECT_EQ(readBack->app, u"quirewell"_s);

    QFile recordFile(base + u".json"_s);
    ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
    const QByteArray record = recordFile.readAll();
    const auto json = JsonReader::read(record);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->as<JSONObject>()->keys(),
              (QStringList{u"contentHash"_s, u"createdAt"_s, u"documentID"_s, u"fileName"_s, u"id"_s, u"kind"_s,
                           u"pages"_s, u"title"_s, u"words"_s}));
    // The time is stored as seconds since 1970 with a fraction, unlike the id, which uses
    // milliseconds. The quarter second survives exactly because 0.25 is exact in binary.
    EXPECT_EQ(*json->as<JSONObject>()->value(u"createdAt"_s).as<double>(), 1772366400.25);
    EXPECT_EQ(*json->as<JSONObject>()->value(u"kind"_s).as<QString>(), u"opened"_s);
    EXPECT_LT(record.indexOf("\"contentHash\""), record.indexOf("\"words\""));

    // Both folder levels and both files are checked, since each is created on its own and could be
    // left open to others.
    EXPECT_EQ(RecoveryTest::permissions(versionsFolder()), 0700);
    EXPECT_EQ(RecoveryTest::permissions(scriptFolder(u"doc-1"_s)), 0700);
    EXPECT_EQ(RecoveryTest::permissions(base + u".qwg.lzfse"_s), 0600);
    EXPECT_EQ(RecoveryTest::permissions(base + u".json"_s), 0600);
}

TEST_F(VersionStoreTest, TheSameContentIsSkippedWhateverTheKindOrStamp)
{
    QuirewellDocumentModel model = script(u"doc-1"_s, u"She waits."_s);
    ASSERT_EQ(record(model, utc("2026-03-01T12:00:00Z"), ScreenplayVersion::Kind::Autosaved).kind,
              Outcome::Kind::Recorded);
    // Time, kind, stamp and lineage all differ from the first version, but the text does not, so
    // nothing new is stored.
    model.updatedAt = u"2026-03-01T12:30:00Z"_s;
    model.lineage = QList<QuirewellLineageEntry>{};

    const Outcome same = record(model, utc("2026-03-01T13:00:00Z"), ScreenplayVersion::Kind::Saved);

    EXPECT_EQ(same.kind, Outcome::Kind::Skipped);
    // A skip still means the content is held by an existing version, which is what a caller has to
    // know before it discards its own.
    EXPECT_TRUE(same.keepsContent());
    EXPECT_EQ(m_store->versions(u"doc-1"_s).size(), 1);
}

TEST_F(VersionStoreTest, TheWindowSkipsUntilItsEndAndThenComparesContent)
{
    const QDateTime first = utc("2026-03-01T12:00:00Z");
    ASSERT_EQ(record(script(u"doc-1"_s, u"One."_s), first).kind, Outcome::Kind::Recorded);
    const auto whileWriting = ScreenplayVersion::Kind::WhileWriting;

    // At 599 seconds the window of 600 is still open and even new text is skipped. At 600 it has
    // ended, so the content decides: the same text is skipped and the new one is recorded.
    EXPECT_EQ(record(script(u"doc-1"_s, u"Two."_s), first.addSecs(599), whileWriting, 600).kind,
              Outcome::Kind::Skipped);
    EXPECT_EQ(record(script(u"doc-1"_s, u"One."_s), first.addSecs(600), whileWriting, 600).kind,
              Outcome::Kind::Skipped);
    EXPECT_EQ(record(script(u"doc-1"_s, u"Two."_s), first.addSecs(600), whileWriting, 600).kind,
              Outcome::Kind::Recorded);
    // A newest version dated after the request also stops it.
    EXPECT_EQ(record(script(u"doc-1"_s, u"Three."_s), first, whileWriting, 600).kind, Outcome::Kind::Skipped);
}

TEST_F(VersionStoreTest, AFailedWriteIsReportedApartFromASkipAndLeavesNothing)
{
    QuirewellDocumentModel unwritable = script(u"doc-1"_s, u"She waits."_s);
    // JSON has no way to write infinity, so encoding this model fails before a version can be
    // stored.
    unwritable.documentSettings = JSONObject{{u"zoom"_s, std::numeric_limits<double>::infinity()}};

    const Outcome failed = record(unwritable, utc("2026-03-01T12:00:00Z"));

    EXPECT_EQ(failed.kind, Outcome::Kind::Failed);
    // Unlike a skip, a failure means that no version holds this content.
    EXPECT_FALSE(failed.keepsContent());
    EXPECT_FALSE(failed.failure.isEmpty());
    EXPECT_TRUE(RecoveryTest::entries(scriptFolder(u"doc-1"_s)).isEmpty());

    // A file where the versions folder belongs.
    QDir(versionsFolder()).removeRecursively();
    // With a plain file in its place the folder cannot be made, so the failure now comes from the
    // disk and not from the script.
    QFile blocker(versionsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(record(script(u"doc-2"_s, u"x"_s), utc("2026-03-01T12:00:00Z")).kind, Outcome::Kind::Failed);
}

TEST_F(VersionStoreTest, ListingNeedsBothFilesAReadableRecordAndItsOwnName)
{
    const QDateTime at = utc("2026-03-01T12:00:00Z");
    QList<ScreenplayVersion> made;
    // The texts differ because equal ones would be skipped, leaving no version to dereference.
    for (const QString& text : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        made.append(*record(script(u"doc-1"_s, text), at).version); // all in the same millisecond
    const QString folder = scriptFolder(u"doc-1"_s);

    // The end of the id is not predictable, so the order of these five is unknown beforehand. The
    // test checks that ids fall from one to the next and later finds the survivor by id, not by
    // position.
    QList<ScreenplayVersion> listed = m_store->versions(u"doc-1"_s);
    ASSERT_EQ(listed.size(), 5);
    for (qsizetype i = 1; i < listed.size(); ++i)
        EXPECT_GT(listed[i - 1].id, listed[i].id); // equal dates: the greater id first

    QFile::remove(folder + u'/' + made[0].id + u".qwg.lzfse"_s); // record without its model
    QFile::remove(folder + u'/' + made[1].id + u".json"_s);      // model without its record
    // A kind the reader does not know makes the whole record unreadable, rather than being
    // replaced by a default.
    QFile kindFile(folder + u'/' + made[2].id + u".json"_s);
    ASSERT_TRUE(kindFile.open(QIODevice::ReadWrite));
    QByteArray record = kindFile.readAll().replace("\"saved\"", "\"draft\"");
    kindFile.resize(0);
    kindFile.write(record);
    kindFile.close();
    // A record that names files other than its own.
    QFile::rename(folder + u'/' + made[3].id + u".json"_s, folder + u"/1-deadbeef.json"_s);

    // Four versions have been spoilt, each in a different way, so just the fifth may be listed.
    listed = m_store->versions(u"doc-1"_s);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, made[4].id);
    // A script without a folder has an empty history, not an error.
    EXPECT_TRUE(m_store->versions(u"doc-unknown"_s).isEmpty());
}

TEST_F(VersionStoreTest, AnUnreadableVersionIsAnErrorOfItsKind)
{
    // The version object stays in memory while its file is changed, so each read below goes to the
    // same path and meets a different fault.
    const ScreenplayVersion version = *record(script(u"doc-1"_s, u"a"_s), utc("2026-03-01T12:00:00Z")).version;
    const QString path = scriptFolder(u"doc-1"_s) + u'/' + version.id + u".qwg.lzfse"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    file.resize(0);
    // Half of the compressed data cannot be expanded, so reading stops at decompression.
    file.write(bytes.left(bytes.size() / 2));
    file.close();

    EXPECT_EQ(m_store->model(version).error().kind, ScreenplayVersionReadError::Kind::Decompress);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This expands correctly but is not a script, so the fault shows up one step later, in
    // decoding.
    file.write(Lzfse::encode("not a script"));
    file.close();
    EXPECT_EQ(m_store->model(version).error().kind, ScreenplayVersionReadError::Kind::Decode);

    // Without a file there is nothing to expand, and the earliest of the three steps fails.
    QFile::remove(path);
    EXPECT_EQ(m_store->model(version).error().kind, ScreenplayVersionReadError::Kind::Read);
}

TEST_F(VersionStoreTest, MovingVersionsKeepsWhatCannotMoveAndTheOldFolderUntilItIsEmpty)
{
    const QDateTime at = utc("2026-03-01T12:00:00Z");
    const ScreenplayVersion first = *record(script(u"old"_s, u"a"_s), at).version;
    const ScreenplayVersion second = *record(script(u"old"_s, u"b"_s), at.addSecs(60)).version;
    bool called = false;
    // Moving an id onto itself must do nothing but still call back. Handled as a real move, it
    // could delete the files it had just placed.
    m_store->moveVersions(u"old"_s, u"old"_s, [&] { called = true; });
    m_store->flush();
    EXPECT_TRUE(called);
    EXPECT_EQ(m_store->versions(u"old"_s).size(), 2);

    // The first version cannot move: a folder stands where its model file would go.
    ASSERT_TRUE(QDir().mkpath(scriptFolder(u"new id"_s) + u'/' + first.id + u".qwg.lzfse"_s));
    m_store->moveVersions(u"old"_s, u"new id"_s);
    m_store->flush();

    const QList<ScreenplayVersion> moved = m_store->versions(u"new id"_s);
    ASSERT_EQ(moved.size(), 1);
    // The version that could move did so although the other was blocked, with its id and time kept
    // and its document id changed to the new one.
    EXPECT_EQ(moved[0].id, second.id);
    EXPECT_EQ(moved[0].documentID, u"new id"_s);
    EXPECT_EQ(moved[0].createdAt, second.createdAt);
    // The blocked version stays complete under the old id, so a failed move loses nothing and can
    // be tried again.
    EXPECT_EQ(m_store->versions(u"old"_s), QList<ScreenplayVersion>{first});

    QDir(scriptFolder(u"new id"_s) + u'/' + first.id + u".qwg.lzfse"_s).removeRecursively();
    // The second call has just the remaining version to move. With the old folder then empty, it
    // is removed as well.
    m_store->moveVersions(u"old"_s, u"new id"_s);
    m_store->flush();
    EXPECT_FALSE(QFileInfo::exists(scriptFolder(u"old"_s)));
    EXPECT_TRUE(m_store->versions(u"old"_s).isEmpty());
    EXPECT_EQ(m_store->versions(u"new id"_s).size(), 2);

    // The moved newest version is the comparison base of the new id.
    EXPECT_EQ(record(script(u"new id"_s, u"b"_s), at.addSecs(120)).kind, Outcome::Kind::Skipped);
}

TEST_F(VersionStoreTest, EachNewVersionPrunesItsScriptToTheCap)
{
    // 250 versions of the last hour already on disk (listing needs only a record and a model file).
    const QDateTime start = utc("2026-03-01T12:00:00Z");
    const QString folder = scriptFolder(u"doc-1"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The files are written directly, one second apart, instead of through 250 calls to record().
    // The model files are left empty, which is enough because listing does not read them.
    for (int i = 0; i < 250; ++i) {
        ScreenplayVersion version;
        // Builds an id of the usual shape: the milliseconds, a hyphen and eight digits, the last
        // of which is i modulo 10.
        version.id = u"%1-0000000%2"_s.arg(start.addSecs(i).toMSecsSinceEpoch()).arg(i % 10);
        version.documentID = u"doc-1"_s;
        version.createdAt = start.addSecs(i);
        version.contentHash = QString(64, u'0');
        QFile recordFile(folder + u'/' + version.id + u".json"_s);
        ASSERT_TRUE(recordFile.open(QIODevice::WriteOnly));
        recordFile.write(version.recordJSON());
        QFile modelFile(folder + u'/' + version.id + u".qwg.lzfse"_s);
        ASSERT_TRUE(modelFile.open(QIODevice::WriteOnly));
    }
    // Lists run from newest to oldest, so the last one is the next to go.
    const QString oldest = m_store->versions(u"doc-1"_s).last().id;

    // This is version 251. At 300 seconds after the start all of them are still under an hour old,
    // so the cap is what removes one, not the buckets.
    ASSERT_EQ(record(script(u"doc-1"_s, u"new"_s), start.addSecs(300)).kind, Outcome::Kind::Recorded);

    const QList<ScreenplayVersion> kept = m_store->versions(u"doc-1"_s);
    EXPECT_EQ(kept.size(), 250);
    EXPECT_NE(kept.last().id, oldest);
    // Both files must go; a record or model left behind would be hidden from listing yet stay on
    // disk.
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + oldest + u".json"_s));
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + oldest + u".qwg.lzfse"_s));
}

TEST_F(VersionStoreTest, ANewStoreFindsThePreviousVersionOnDisk)
{
    const QDateTime at = utc("2026-03-01T12:00:00Z");
    ASSERT_EQ(record(script(u"doc-1"_s, u"a"_s), at).kind, Outcome::Kind::Recorded);
    // Replacing the store drops whatever the first one held in memory, as a restart of the program
    // would.
    m_store = makeStore();

    // Both skips need the earlier version: the first compares its content, and the second its
    // time, since 5 seconds lie within the window of 600.
    EXPECT_EQ(record(script(u"doc-1"_s, u"a"_s), at.addSecs(5)).kind, Outcome::Kind::Skipped);
    EXPECT_EQ(record(script(u"doc-1"_s, u"b"_s), at.addSecs(5), ScreenplayVersion::Kind::WhileWriting, 600).kind,
              Outcome::Kind::Skipped);
}

// A file that no longer reads has no id: its history is found by the file's name, newest first, whichever
// script kept it, and only as a listing would show it.
TEST_F(VersionStoreTest, TheNewestVersionOfAFileIsFoundByItsName)
{
    // Three scripts share the name Pilot.qwg in different folders, at 0, 60 and 120 seconds, so
    // that the time has to decide between them.
    const QDateTime at = utc("2026-03-01T12:00:00Z");
    record(script(u"doc-1"_s, u"a"_s), at, ScreenplayVersion::Kind::Saved, std::nullopt, u"/one/Pilot.qwg"_s);
    const ScreenplayVersion second = *record(script(u"doc-2"_s, u"b"_s), at.addSecs(60), ScreenplayVersion::Kind::Saved,
                                             std::nullopt, u"/two/Pilot.qwg"_s)
                                          .version;
    const ScreenplayVersion gone = *record(script(u"doc-3"_s, u"c"_s), at.addSecs(120), ScreenplayVersion::Kind::Saved,
                                           std::nullopt, u"/three/Pilot.qwg"_s)
                                        .version;
    record(script(u"doc-4"_s, u"d"_s), at.addSecs(180), ScreenplayVersion::Kind::Saved, std::nullopt,
           u"/one/Other.qwg"_s);
    record(script(u"doc-5"_s, u"e"_s), at.addSecs(240));                        // untitled: no file name
    QFile::remove(scriptFolder(u"doc-3"_s) + u'/' + gone.id + u".qwg.lzfse"_s); // its record without its copy

    // The version at 120 seconds is newer but has lost its model file, so the one at 60 is the
    // newest that can still be opened.
    EXPECT_EQ(m_store->newestVersionOfFile(u"Pilot.qwg"_s), second);
    EXPECT_EQ(m_store->newestVersionOfFile(u"Other.qwg"_s)->documentID, u"doc-4"_s);
    // Names are compared with case, so pilot.qwg does not match Pilot.qwg.
    EXPECT_FALSE(m_store->newestVersionOfFile(u"pilot.qwg"_s));
    // An empty name must find nothing, although the untitled script of doc-5 was recorded without
    // a file name.
    EXPECT_FALSE(m_store->newestVersionOfFile(QString()));
    // A store whose folder does not exist answers with no version, as on a first start.
    EXPECT_FALSE(
        std::make_unique<ScreenplayVersionStore>(m_dir.path() + u"/None"_s)->newestVersionOfFile(u"Pilot.qwg"_s));
}
