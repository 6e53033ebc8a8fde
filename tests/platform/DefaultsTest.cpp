#include "platform/Defaults.h"

#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sys/stat.h>

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path() const { return folder.filePath(QStringLiteral("defaults.ini")); }

    void writeFile(const QByteArray& text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray fileText() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

namespace {

// One value of each kind, written by one Defaults and read by the same one and by a fresh one on the
// same file: the two reads must agree with what was written.
struct RoundTrip {
    const char* name;
    std::function<void(Defaults&)> write;
    std::function<void(const Defaults&, const char* reader)> check;
};

const QString key = QStringLiteral("quirewell.test.value");

RoundTrip boolCase(bool value)
{
    return {value ? "true" : "false", [value](Defaults& d) { d.setBool(key, value); },
            [value](const Defaults& d, const char* reader) {
                EXPECT_EQ(d.boolValue(key), value) << reader;
                EXPECT_EQ(d.intValue(key), std::nullopt) << reader;
                EXPECT_EQ(d.doubleValue(key), std::nullopt) << reader;
            }};
}

RoundTrip intCase(const char* name, qint64 value)
{
    return {name, [value](Defaults& d) { d.setInt(key, value); },
            [value](const Defaults& d, const char* reader) {
                EXPECT_EQ(d.intValue(key), value) << reader;
                EXPECT_EQ(d.doubleValue(key), double(value)) << reader;
                EXPECT_EQ(d.boolValue(key), std::nullopt) << reader;
            }};
}

RoundTrip doubleCase(const char* name, double value)
{
    return {name, [value](Defaults& d) { d.setDouble(key, value); },
            [value](const Defaults& d, const char* reader) {
                const auto read = d.doubleValue(key);
                ASSERT_TRUE(read) << reader;
                if (std::isnan(value))
                    EXPECT_TRUE(std::isnan(*read)) << reader;
                else
                    EXPECT_EQ(*read, value) << reader;
                EXPECT_EQ(d.boolValue(key), std::nullopt) << reader;
            }};
}

RoundTrip stringCase(const char* name, const QString& value)
{
    return {name, [value](Defaults& d) { d.setString(key, value); },
            [value](const Defaults& d, const char* reader) {
                EXPECT_EQ(d.stringValue(key), value) << reader;
                EXPECT_EQ(d.dataValue(key), std::nullopt) << reader;
            }};
}

RoundTrip listCase(const char* name, const QStringList& value)
{
    return {name, [value](Defaults& d) { d.setStringList(key, value); },
            [value](const Defaults& d, const char* reader) { EXPECT_EQ(d.stringListValue(key), value) << reader; }};
}

RoundTrip dataCase(const char* name, const QByteArray& value)
{
    return {name, [value](Defaults& d) { d.setData(key, value); },
            [value](const Defaults& d, const char* reader) {
                EXPECT_EQ(d.dataValue(key), value) << reader;
                EXPECT_EQ(d.boolValue(key), std::nullopt) << reader;
            }};
}

} // namespace

TEST_F(DefaultsTest, EveryKindRoundTripsThroughTheFile)
{
    const QList<RoundTrip> cases = {
        boolCase(true),
        boolCase(false),
        intCase("zero", 0),
        intCase("negative", -5),
        intCase("beyond 32 bits", 9'007'199'254'740'993),
        doubleCase("whole", 340),
        doubleCase("tenth", 0.1),
        doubleCase("negative", -2.5),
        doubleCase("huge", 1e300),
        doubleCase("infinite", std::numeric_limits<double>::infinity()),
        doubleCase("not a number", std::numeric_limits<double>::quiet_NaN()),
        stringCase("empty", QString()),
        stringCase("comma", QStringLiteral("hello, world")),
        stringCase("at sign", QStringLiteral("@ByteArray(not really)")),
        stringCase("looks like a Boolean", QStringLiteral("false")),
        stringCase("unicode and lines", QStringLiteral("Scène “one”\nline two; ok=1")),
        listCase("two", {QStringLiteral("a"), QStringLiteral("b")}),
        listCase("one", {QStringLiteral("only")}),
        listCase("empty", {}),
        listCase("commas inside", {QStringLiteral("a,b"), QStringLiteral(""), QStringLiteral("c")}),
        dataCase("binary", QByteArray("\0\x01\xff bytes", 9)),
        dataCase("JSON record", QByteArray(R"({"enabled":true,"pairs":[["teh","the"]]})")),
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const RoundTrip& c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QString written = folder.filePath(QStringLiteral("written-%1.ini").arg(i));
        // QSettings keeps what it last wrote for a path; a copy makes the reader parse the file.
        const QString copy = folder.filePath(QStringLiteral("copy-%1.ini").arg(i));

        {
            Defaults writer(written);
            c.write(writer);
            c.check(writer, "writer");
        }
        ASSERT_TRUE(QFile::copy(written, copy));
        const Defaults reader(copy);

        c.check(reader, "reader");
    }
}

TEST_F(DefaultsTest, TextInTheFileReadsAsTheKindAsked)
{
    writeFile("[General]\n"
              "flag=false\n"
              "on=true\n"
              "count=5\n"
              "ratio=0.5\n"
              "word=yes\n"
              "list=a, b\n"
              "grouped=\"1,000\"\n"
              "spaced= 7 \n");
    const Defaults defaults(path());
    const auto k = [](const char* name) { return QString::fromLatin1(name); };

    EXPECT_EQ(defaults.boolValue(k("flag")), false);
    EXPECT_EQ(defaults.boolValue(k("on")), true);
    EXPECT_EQ(defaults.intValue(k("count")), 5);
    EXPECT_EQ(defaults.doubleValue(k("count")), 5.0);
    EXPECT_EQ(defaults.doubleValue(k("ratio")), 0.5);
    EXPECT_EQ(defaults.stringValue(k("flag")), QStringLiteral("false"));
    EXPECT_EQ(defaults.stringListValue(k("list")), (QStringList{k("a"), k("b")}));
    EXPECT_EQ(defaults.stringValue(k("grouped")), k("1,000"));
    EXPECT_EQ(defaults.intValue(k("spaced")), 7);

    // The wrong kind reads as absent, never as a default nobody chose.
    EXPECT_EQ(defaults.boolValue(k("word")), std::nullopt);
    EXPECT_EQ(defaults.boolValue(k("count")), std::nullopt);
    EXPECT_EQ(defaults.intValue(k("flag")), std::nullopt);
    EXPECT_EQ(defaults.intValue(k("ratio")), std::nullopt);
    EXPECT_EQ(defaults.intValue(k("word")), std::nullopt);
    EXPECT_EQ(defaults.intValue(k("grouped")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(k("list")), std::nullopt);
    EXPECT_EQ(defaults.dataValue(k("count")), std::nullopt);
    EXPECT_TRUE(defaults.contains(k("word")));
    EXPECT_FALSE(defaults.contains(k("missing")));
    EXPECT_EQ(defaults.boolValue(k("missing")), std::nullopt);
    EXPECT_EQ(defaults.stringListValue(k("missing")), std::nullopt);
}

TEST_F(DefaultsTest, KeysAreWrittenAsCallersSpellThem)
{
    {
        Defaults defaults(path());
        defaults.setInt(QStringLiteral("quirewell.autosave.intervalMinutes"), 5);
        defaults.setDouble(QStringLiteral("QuirewellSidePanelWidth"), 340);
        defaults.setBool(QStringLiteral("listen.6F9619FF-8B86-D011-B42D-00C04FC964FF"), false);
    }

    const QByteArray text = fileText();

    EXPECT_TRUE(text.contains("\nquirewell.autosave.intervalMinutes=5\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nQuirewellSidePanelWidth=340\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nlisten.6F9619FF-8B86-D011-B42D-00C04FC964FF=false\n")) << text.constData();
}

TEST_F(DefaultsTest, WritesReachTheFileAtTheNextTurnOfTheEventLoop)
{
    Defaults writer(path());
    writer.setBool(QStringLiteral("analytics.shareAnonymousUsage"), true);

    EXPECT_FALSE(fileText().contains("analytics.shareAnonymousUsage"));
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(fileText().contains("\nanalytics.shareAnonymousUsage=true\n")) << fileText().constData();
}

TEST_F(DefaultsTest, ChangeSignalNamesTheKeyOnEveryWriteAndRemoval)
{
    Defaults defaults(path());
    QSignalSpy changed(&defaults, &Defaults::valueChanged);
    const QString width = QStringLiteral("QuirewellSidePanelWidth");

    defaults.setDouble(width, 300);
    defaults.setDouble(width, 300);
    defaults.remove(width);
    defaults.remove(width); // absent: nothing changes

    ASSERT_EQ(changed.size(), 3);
    for (const QList<QVariant>& emission : changed)
        EXPECT_EQ(emission.at(0).toString(), width);
    EXPECT_FALSE(defaults.contains(width));
    EXPECT_EQ(defaults.doubleValue(width), std::nullopt);
}

TEST(DefaultsStandard, LivesInTheUsersConfigurationFolder)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);

    EXPECT_EQ(Defaults::standard().fileName(), config + QStringLiteral("/Quirewell/Quirewell.ini"));
    EXPECT_EQ(&Defaults::standard(), &Defaults::standard());
}

// A program that gives each application a home of its own: what waited for the old folder's file goes
// there, small values and those kept in files of their own alike, and the new folder starts empty.
TEST(DefaultsStandard, FollowsTheConfigurationFolderTheEnvironmentNames)
{
    Defaults& standard = Defaults::standard();
    const QString width = QStringLiteral("QuirewellSidePanelWidth");
    const QString layout = QStringLiteral("QuirewellBoardLayout");
    const QByteArray large(Defaults::ownFileBytes, 'x');
    standard.setDouble(width, 300);
    standard.setData(layout, large);
    const QString first = standard.fileName();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(other.path()));

    EXPECT_EQ(&Defaults::standard(), &standard);
    EXPECT_EQ(standard.fileName(), other.path() + QStringLiteral("/Quirewell/Quirewell.ini"));
    EXPECT_FALSE(standard.contains(width));
    EXPECT_FALSE(standard.contains(layout));
    const Defaults before(first);
    EXPECT_EQ(before.doubleValue(width), 300);
    EXPECT_EQ(before.dataValue(layout), large);
    standard.setDouble(width, 200);
    standard.sync();
    EXPECT_EQ(Defaults(standard.fileName()).doubleValue(width), 200);
    EXPECT_EQ(Defaults(first).doubleValue(width), 300);
}

namespace {

int modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Lets every process on the machine read what is created while it lives, as a careless umask would.
class OpenUmask {
public:
    OpenUmask()
        : m_previous(::umask(0))
    {}
    ~OpenUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

// The file lists the writer's recent scripts: only its owner may read it, whatever the umask, whether
// it is new or was left readable by an older version, and after every rewrite.
TEST_F(DefaultsTest, FileAndFolderArePrivate)
{
    const OpenUmask umask;
    struct Case {
        const char* name;
        bool existing;
    };
    for (const Case& c : {Case{"new file in a new folder", false}, Case{"readable file in a readable folder", true}}) {
        SCOPED_TRACE(c.name);
        const QString settingsFolder = folder.filePath(QString::fromLatin1(c.existing ? "old" : "new/Quirewell"));
        const QString file = settingsFolder + QStringLiteral("/Quirewell.ini");
        if (c.existing) {
            ASSERT_TRUE(QDir().mkpath(settingsFolder));
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("[General]\nrecent=/home/writer/Pilot.qwg\n");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(settingsFolder).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }

        Defaults defaults(file);

        EXPECT_EQ(modeOf(settingsFolder), 0700);
        EXPECT_EQ(modeOf(file), 0600);
        defaults.setString(QStringLiteral("recent"), QStringLiteral("/home/writer/Second.qwg"));
        defaults.sync();
        EXPECT_EQ(modeOf(file), 0600);
        EXPECT_EQ(Defaults(file).stringValue(QStringLiteral("recent")), QStringLiteral("/home/writer/Second.qwg"));
    }
}

namespace {

// Bytes of every value, so that nothing could pass as text.
QByteArray largeValue(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xff);
    return bytes;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh reader of what is on disk: QSettings keeps what it last wrote for a path, so the INI file and
// its value files are copied to a new name.
QString copyToFreshName(const QString& ini, const QString& freshIni)
{
    QFile::copy(ini, freshIni);
    const QDir values(ini + QStringLiteral(".values"));
    if (values.exists()) {
        QDir().mkpath(freshIni + QStringLiteral(".values"));
        for (const QString& name : values.entryList(QDir::Files))
            QFile::copy(values.filePath(name), freshIni + QStringLiteral(".values/") + name);
    }
    return freshIni;
}

} // namespace

// Large data values are written to a file of their own, named after the key, and read back the same by the
// writer and by a fresh reader; smaller ones stay in the INI file.
TEST_F(DefaultsTest, LargeDataIsKeptInAFileOfItsOwn)
{
    const OpenUmask umask;
    struct Case {
        const char* name;
        QString key;
        qsizetype size;
        const char* fileName; // nullptr: kept in the INI file
    };
    const QList<Case> cases = {
        {"one byte short", QStringLiteral("quirewell.test.value"), Defaults::ownFileBytes - 1, nullptr},
        {"at the size", QStringLiteral("quirewell.test.value"), Defaults::ownFileBytes, "quirewell.test.value"},
        {"large", QStringLiteral("quirewell.writingStats.histories"), 3 * 1024 * 1024,
         "quirewell.writingStats.histories"},
        {"slash, space and accent", QStringLiteral("Group/scène 1"), Defaults::ownFileBytes, "Group%2Fsc%C3%A8ne%201"},
        {"leading dot", QStringLiteral("..hidden"), Defaults::ownFileBytes, "%2E.hidden"},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QString ini = folder.filePath(QStringLiteral("large-%1.ini").arg(i));
        const QByteArray value = largeValue(c.size, char(i));
        {
            Defaults writer(ini);
            writer.setData(c.key, value);
            EXPECT_EQ(writer.dataValue(c.key), value) << "before the sync";
            writer.sync();
            EXPECT_EQ(writer.dataValue(c.key), value) << "after the sync";
            EXPECT_TRUE(writer.contains(c.key));
            EXPECT_EQ(writer.stringValue(c.key), std::nullopt);
        }
        const QString valueFile = ini + QStringLiteral(".values/") + QString::fromUtf8(c.fileName ? c.fileName : "");
        if (c.fileName) {
            EXPECT_EQ(contentsOf(valueFile), value);
            EXPECT_EQ(modeOf(valueFile), 0600);
            EXPECT_EQ(modeOf(ini + QStringLiteral(".values")), 0700);
            EXPECT_LT(contentsOf(ini).size(), 400) << contentsOf(ini).constData();
        } else {
            EXPECT_FALSE(QFileInfo::exists(ini + QStringLiteral(".values")));
            EXPECT_GT(contentsOf(ini).size(), c.size);
        }
        const Defaults reader(copyToFreshName(ini, folder.filePath(QStringLiteral("fresh-%1.ini").arg(i))));
        EXPECT_EQ(reader.dataValue(c.key), value) << "fresh reader";
    }
}

// A key's file follows what the key holds: rewritten alone while it stays large (the INI file untouched),
// deleted once the INI file no longer names it, whichever write or removal replaced it.
TEST_F(DefaultsTest, AValueFileFollowsItsKey)
{
    const QString key = QStringLiteral("quirewell.writingStats.histories");
    const QString valueFile = path() + QStringLiteral(".values/quirewell.writingStats.histories");
    struct Step {
        const char* name;
        std::function<void(Defaults&)> write;
        std::optional<QByteArray> fileHolds; // nullopt: no file
        std::function<void(const Defaults&)> check;
    };
    const QByteArray first = largeValue(Defaults::ownFileBytes + 10, 1);
    const QByteArray second = largeValue(Defaults::ownFileBytes + 20, 2);
    const QByteArray third = largeValue(Defaults::ownFileBytes, 3);
    const QByteArray small("{\"a\":1}");
    auto dataIs = [&key](const QByteArray& bytes) {
        return [&key, bytes](const Defaults& d) { EXPECT_EQ(d.dataValue(key), bytes); };
    };
    const QList<Step> steps = {
        {"large", [&](Defaults& d) { d.setData(key, first); }, first, dataIs(first)},
        {"larger", [&](Defaults& d) { d.setData(key, second); }, second, dataIs(second)},
        {"small", [&](Defaults& d) { d.setData(key, small); }, std::nullopt, dataIs(small)},
        {"large again", [&](Defaults& d) { d.setData(key, third); }, third, dataIs(third)},
        {"removed", [&](Defaults& d) { d.remove(key); }, std::nullopt,
         [&key](const Defaults& d) { EXPECT_FALSE(d.contains(key)); }},
        {"large, then removed and large before the sync",
         [&](Defaults& d) {
             d.setData(key, first);
             d.remove(key);
             d.setData(key, second);
         },
         second, dataIs(second)},
        {"text", [&](Defaults& d) { d.setString(key, QStringLiteral("plain")); }, std::nullopt,
         [&key](const Defaults& d) { EXPECT_EQ(d.stringValue(key), QStringLiteral("plain")); }},
    };
    Defaults defaults(path());
    QByteArray iniBefore;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps.at(i);
        SCOPED_TRACE(step.name);
        step.write(defaults);
        defaults.sync();
        if (step.fileHolds)
            EXPECT_EQ(contentsOf(valueFile), *step.fileHolds);
        else
            EXPECT_FALSE(QFileInfo::exists(valueFile));
        if (i == 1)
            EXPECT_EQ(contentsOf(path()), iniBefore) << "the INI file already named the file";
        iniBefore = contentsOf(path());
        step.check(defaults);
        step.check(Defaults(copyToFreshName(path(), folder.filePath(QStringLiteral("fresh-%1.ini").arg(i)))));
    }
}

// A large value rewritten under a key that already has its file reaches the disk at the next turn of the
// event loop, as every other write does.
TEST_F(DefaultsTest, ALargeRewriteReachesTheDiskAtTheNextTurnOfTheEventLoop)
{
    const QString key = QStringLiteral("quirewell.writingStats.histories");
    const QString valueFile = path() + QStringLiteral(".values/") + key;
    Defaults defaults(path());
    defaults.setData(key, largeValue(Defaults::ownFileBytes, 1));
    defaults.sync();

    const QByteArray second = largeValue(Defaults::ownFileBytes, 2);
    defaults.setData(key, second);
    EXPECT_NE(contentsOf(valueFile), second);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(contentsOf(valueFile), second);
}

// Every Defaults on one INI file shares QSettings' view of it, so one's sync writes another's note: it writes
// that value's file too, first, and a second reader sees a value not yet synced.
TEST_F(DefaultsTest, DefaultsOnOneFileShareTheirValueFiles)
{
    const QString key = QStringLiteral("quirewell.writingStats.histories");
    const QByteArray value = largeValue(Defaults::ownFileBytes, 4);
    Defaults writer(path());
    Defaults other(path());

    writer.setData(key, value);
    EXPECT_EQ(other.dataValue(key), value);
    other.sync();

    EXPECT_EQ(contentsOf(path() + QStringLiteral(".values/") + key), value);
    EXPECT_EQ(Defaults(copyToFreshName(path(), folder.filePath(QStringLiteral("fresh.ini")))).dataValue(key), value);
}

// A value whose file cannot be written is kept in the INI file instead, as a small one is.
TEST_F(DefaultsTest, AValueFileThatCannotBeWrittenStaysInTheIniFile)
{
    const QString key = QStringLiteral("quirewell.writingStats.histories");
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".values/") + key)); // a folder in the way
    const QByteArray value = largeValue(Defaults::ownFileBytes, 5);
    {
        Defaults writer(path());
        writer.setData(key, value);
        writer.sync();
        EXPECT_EQ(writer.dataValue(key), value);
    }
    const QString fresh = folder.filePath(QStringLiteral("fresh.ini"));
    ASSERT_TRUE(QFile::copy(path(), fresh));

    EXPECT_EQ(Defaults(fresh).dataValue(key), value);
}

// Settings written while the disk is full: the file stays as it was (never cut or empty), the values stay
// as written for this process, the reason is told, and the write goes through by itself once space is back.
TEST_F(DefaultsTest, AWriteTheDiskRefusesLeavesTheFileWholeSaysWhyAndGoesOnOnceSpaceIsBack)
{
    if (!FullDisk::inChild())
        return FullDisk::runChild("DefaultsTest.AWriteTheDiskRefusesLeavesTheFileWholeSaysWhyAndGoesOnOnceSpaceIsBack");
    const QString recent = QStringLiteral("quirewell.recentFiles");
    const QString flag = QStringLiteral("analytics.shareAnonymousUsage");
    const QStringList longer{QString(1500, u'a'), QString(1500, u'b')};
    Defaults defaults(path());
    defaults.setStringList(recent, {QStringLiteral("/scripts/One.qwg")});
    defaults.sync();
    const QByteArray before = fileText();
    ASSERT_FALSE(before.isEmpty());
    QSignalSpy told(&defaults, &Defaults::unsavedReasonChanged);

    {
        // Room for QSettings' lock file and the old text, not for the new text.
        ASSERT_LT(before.size(), 1024);
        const FullDisk full(1024);
        defaults.setStringList(recent, longer);
        defaults.setBool(flag, true);
        defaults.sync();
        QCoreApplication::sendPostedEvents(); // the write QSettings asked for, refused too

        EXPECT_EQ(fileText(), before) << "the defaults file is not what it was";
        ASSERT_TRUE(defaults.unsavedReason());
        EXPECT_EQ(defaults.unsavedReason()->refusal, DiskRefusal::NoSpace);
        EXPECT_EQ(defaults.unsavedReason()->message(),
                  QStringLiteral("There isn't enough space on the disk to save “defaults.ini”."));
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(defaults.stringListValue(recent), longer);
        EXPECT_EQ(defaults.boolValue(flag), true);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("defaults.ini")})
            << "a temporary file was left";
    }

    // Space is back and nothing more is written: the refused write goes through on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.unsavedReason(); }, 30'000));
    EXPECT_EQ(told.size(), 2);
    const QString copy = folder.filePath(QStringLiteral("copy.ini"));
    ASSERT_TRUE(QFile::copy(path(), copy));
    const Defaults reader(copy);
    EXPECT_EQ(reader.stringListValue(recent), longer);
    EXPECT_EQ(reader.boolValue(flag), true);
}

// Settings written while their folder is read-only: QSettings cannot even begin the write, and the reason
// is still told; the write goes through by itself once the folder is writable.
TEST_F(DefaultsTest, AWriteIntoAReadOnlyFolderSaysWhyAndGoesOnOnceItIsWritable)
{
    if (!ReadOnlyFolder::inChild())
        return ReadOnlyFolder::runChild("DefaultsTest.AWriteIntoAReadOnlyFolderSaysWhyAndGoesOnOnceItIsWritable");
    const QString flag = QStringLiteral("analytics.shareAnonymousUsage");
    Defaults defaults(path());
    defaults.setBool(flag, false);
    defaults.sync();
    const QByteArray before = fileText();

    {
        const ReadOnlyFolder readOnly(folder.path());
        defaults.setBool(flag, true);
        defaults.sync();

        EXPECT_EQ(fileText(), before);
        ASSERT_TRUE(defaults.unsavedReason());
        EXPECT_EQ(defaults.unsavedReason()->message(),
                  QStringLiteral("You don’t have permission to save the file “defaults.ini”."));
        EXPECT_EQ(defaults.boolValue(flag), true);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.unsavedReason(); }, 30'000));
    EXPECT_TRUE(fileText().contains("\nanalytics.shareAnonymousUsage=true\n")) << fileText().constData();
}
