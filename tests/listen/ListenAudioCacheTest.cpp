/*
 * Exercises a disk cache for spoken audio in which an entry is a pair of files named by its key,
 * .mp3 for the sound and .json for the timing. A lookup returns the entry, if there is one,
 * together with an epoch. The store that follows hands that epoch back, which lets a clearing in
 * between win. Stores also enforce a byte limit and an entry limit by deleting the entries used
 * longest ago. The tests reach the files directly to age, damage or count them.
 */
#include "listen/cache/NativeListenAudioCache.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Cache = NativeListenAudioCache;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;

namespace {

// Two inputs of four letters each, hence the 8 characters. `previous` is absent by default, which
// differs from an empty text.
Chunk chunk(std::optional<QString> previous = std::nullopt)
{
    Chunk c;
    c.inputs = {Input{1, u"A"_s, u"v1"_s, u"One."_s}, Input{2, u"B"_s, u"v2"_s, u"Two."_s}};
    c.characters = 8;
    c.previousText = std::move(previous);
    return c;
}

// Pads n with zeros to 64 lower-case hex digits, the form of a valid key. For example, 100 gives
// 62 zeros and then 64.
QString keyNumber(int n)
{
    return QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('0'));
}

class ListenAudioCacheTest : public ::testing::Test {
protected:
    // Limits far below the application's, so that crossing them takes little disk.
    static constexpr qint64 bytesKept = 64 * 1024;
    static constexpr int entriesKept = 50;

    ListenAudioCacheTest()
        : cache(folder.filePath(u"Listen Audio"_s), bytesKept, entriesKept)
    {}

    QString file(const QString& key, const char* extension) const
    {
        return cache.directory() + u'/' + key + u'.' + QLatin1StringView(extension);
    }

    // A complete entry written behind the cache's back, last used `age` seconds ago.
    void plant(const QString& key, qint64 bytes, int age)
    {
        QDir().mkpath(cache.directory());
        QFile audio(file(key, "mp3"));
        audio.open(QIODevice::WriteOnly);
        audio.resize(bytes); // sparse: the size is all eviction reads
        QFile timing(file(key, "json"));
        timing.open(QIODevice::WriteOnly);
        timing.write(Cache::Timing{1.0, {}}.encoded());
        // Written out before the times are set, since a write left for the closing of the file
        // would stamp it with the present time.
        timing.flush();
        const QDateTime used = QDateTime::currentDateTimeUtc().addSecs(-age);
        timing.setFileTime(used, QFileDevice::FileModificationTime);
        audio.setFileTime(used, QFileDevice::FileModificationTime);
    }

    Cache::Cached small() const { return Cache::Cached{QByteArray("ID3"), Cache::Timing{2.5, {{0, 0, 1.0}}}}; }

    // Declared before the cache, whose directory is a path inside it.
    QTemporaryDir folder;
    Cache cache;
};

} // namespace

TEST_F(ListenAudioCacheTest, KeysDependOnWhatIsSpokenOnly)
{
    const QString base = Cache::key(chunk(), u"p"_s);
    EXPECT_EQ(base.size(), 64);
    EXPECT_TRUE(Cache::isValidKey(base));

    // Scene, character count, element ids and speaker names do not change the sound, so they must
    // not change the key.
    Chunk otherScene = chunk();
    otherScene.sceneElementId = 77;
    otherScene.characters = 99;
    otherScene.inputs[0].elementId = 500;
    otherScene.inputs[0].speaker = u"Z"_s;
    EXPECT_EQ(Cache::key(otherScene, u"p"_s), base);

    // The order of the inputs and their voices are heard, so each of these changes gives another
    // key.
    Chunk swapped = chunk();
    swapped.inputs.swapItemsAt(0, 1);
    Chunk voice = chunk();
    voice.inputs[1].voiceId = u"v3"_s;
    EXPECT_NE(Cache::key(swapped, u"p"_s), base);
    EXPECT_NE(Cache::key(voice, u"p"_s), base);
    EXPECT_NE(Cache::key(chunk(), u"q"_s), base);
    EXPECT_NE(Cache::key(chunk(u""_s), u"p"_s), base) << "an empty previous text is not an absent one";
}

TEST_F(ListenAudioCacheTest, MalformedKeysTouchNoFile)
{
    const QString valid = keyNumber(7);
    // One digit short, one digit too many, and the right length with an upper-case letter.
    for (const QString& key : QStringList{valid.left(63), valid + u"0"_s, valid.left(63) + u"A"_s}) {
        EXPECT_FALSE(cache.audioNow(key)) << key.toStdString();
        EXPECT_FALSE(cache.storeNow(small(), key, 0)) << key.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(cache.directory()));
}

TEST_F(ListenAudioCacheTest, AStoredEntryComesBackAndIsTouched)
{
    const QString key = keyNumber(1);
    ASSERT_TRUE(waitForTask(cache.store(small(), key, 0)));
    QFile timing(file(key, "json"));
    timing.open(QIODevice::ReadWrite);
    // Set back three days so that the lookup has to bring the time forward. Without that touch,
    // entries in use would age and be evicted.
    timing.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime);
    timing.close();

    const Cache::Lookup found = waitForTask(cache.lookup(key));

    EXPECT_EQ(found.epoch, 0);
    ASSERT_TRUE(found.cached);
    EXPECT_EQ(found.cached->audio, QByteArray("ID3"));
    EXPECT_EQ(found.cached->timing, small().timing);
    EXPECT_GT(QFileInfo(file(key, "json")).lastModified(), QDateTime::currentDateTimeUtc().addSecs(-60));
    // Neither the group nor other users may read the audio.
    EXPECT_EQ(QFileInfo(file(key, "mp3")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(ListenAudioCacheTest, DamagedEntriesAreMissesAndDeleted)
{
    struct Case {
        const char* timing;
        bool audio;
    };
    // In turn: good timing without its audio, timing without segments, and a duration that is
    // text.
    const QList<Case> cases = {
        {R"({"duration":1,"segments":[]})", false},
        {R"({"duration":1})", true},
        {R"({"duration":"1","segments":[]})", true},
    };
    for (const Case& c : cases) {
        const QString key = keyNumber(3);
        QDir().mkpath(cache.directory());
        QFile timing(file(key, "json"));
        timing.open(QIODevice::WriteOnly);
        timing.write(c.timing);
        timing.close();
        if (c.audio) {
            QFile audio(file(key, "mp3"));
            audio.open(QIODevice::WriteOnly);
            audio.write("ID3");
        }

        EXPECT_FALSE(cache.audioNow(key)) << c.timing;
        // Both halves must go, whichever one was damaged. That also leaves the key free for the
        // next case.
        EXPECT_FALSE(QFileInfo::exists(file(key, "json"))) << c.timing;
        EXPECT_FALSE(QFileInfo::exists(file(key, "mp3"))) << c.timing;
    }
}

TEST_F(ListenAudioCacheTest, TheByteLimitIsTheLargestAudioAccepted)
{
    const QByteArray all(bytesKept + 1, '\0');

    // 65537 bytes are refused before the folder is even created, while exactly 65536 are accepted.
    EXPECT_FALSE(cache.storeNow(Cache::Cached{all, {}}, keyNumber(2), 0));
    EXPECT_FALSE(QFileInfo::exists(cache.directory()));
    EXPECT_TRUE(cache.storeNow(Cache::Cached{all.left(bytesKept), {}}, keyNumber(2), 0));
    EXPECT_EQ(QFileInfo(file(keyNumber(2), "mp3")).size(), bytesKept);
    EXPECT_EQ(Cache(u"elsewhere"_s).bytesKept(), 512 * 1024 * 1024) << "the application keeps 512 MiB";
}

TEST_F(ListenAudioCacheTest, AClearingBetweenLookupAndStoreWins)
{
    // Nothing is stored under this key, but a miss carries the current epoch too. It is 0 here,
    // and the clearing raises it to 1, so a store that still brings 0 is turned away.
    const qint64 epoch = waitForTask(cache.lookup(keyNumber(4))).epoch;
    waitForTask(cache.removeAll());

    EXPECT_FALSE(waitForTask(cache.store(small(), keyNumber(4), epoch)));
    EXPECT_FALSE(QFileInfo::exists(cache.directory()));
    EXPECT_EQ(waitForTask(cache.epoch()), 1);
}

TEST_F(ListenAudioCacheTest, OneEntryPastTheLimitLosesTheOldest)
{
    // A store first, so that the cache has looked at its folder before entries arrive behind its back.
    ASSERT_TRUE(cache.storeNow(small(), keyNumber(2), 0));
    // The 49 planted entries are 10 to 58 seconds old. With the first store that makes 50, which
    // is still within the limit.
    for (int n = 0; n < entriesKept - 1; ++n)
        plant(keyNumber(100 + n), 10, 10 + n);
    // Number 148, planted 58 seconds back. The next store makes 51 entries, so this one goes and
    // number 147 stays.
    const QString oldest = keyNumber(100 + entriesKept - 2);

    ASSERT_TRUE(cache.storeNow(small(), keyNumber(1), 0));

    EXPECT_FALSE(QFileInfo::exists(file(oldest, "json")));
    EXPECT_FALSE(QFileInfo::exists(file(oldest, "mp3")));
    EXPECT_TRUE(QFileInfo::exists(file(keyNumber(100 + entriesKept - 3), "json")));
    EXPECT_TRUE(QFileInfo::exists(file(keyNumber(2), "json")));
    EXPECT_TRUE(QFileInfo::exists(file(keyNumber(1), "mp3")));
}

TEST_F(ListenAudioCacheTest, OnceTheLimitIsCrossedEveryOlderEntryGoes)
{
    // 33792 bytes, so two such entries come to 67584 and pass the limit of 65536.
    const qint64 part = bytesKept / 2 + 1024;
    plant(keyNumber(11), part, 100);
    plant(keyNumber(12), 1024, 200);
    // Its name is not a key, so eviction must leave it alone.
    QFile other(cache.directory() + u"/notes.JSON"_s);
    other.open(QIODevice::WriteOnly);
    other.close();
    ASSERT_TRUE(cache.storeNow(Cache::Cached{QByteArray(part, '\0'), {}}, keyNumber(10), 0));

    EXPECT_TRUE(QFileInfo::exists(file(keyNumber(10), "mp3")));
    EXPECT_FALSE(QFileInfo::exists(file(keyNumber(11), "mp3")));
    // Counting from the newest, the second entry crosses the limit. The third would fit beside the
    // first, at 34816 bytes, but it is older than the crossing and goes as well.
    EXPECT_FALSE(QFileInfo::exists(file(keyNumber(12), "mp3"))) << "1 KiB goes once the total is past the limit";
    EXPECT_TRUE(QFileInfo::exists(other.fileName()));
}
