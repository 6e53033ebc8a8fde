// The engine's compiled code kept between runs: a later run's first host reads the optimizing tier's
// module and the engine's own code that an earlier run kept, and makes the same documents; a kept file
// that is damaged, cut or of another key is never handed to the engine, and goes.
#include "AutomergeTestSupport.h"

#include "automerge/engine/EngineCodeCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char childMode[] = "QW_ENGINE_CODE_CHILD";
constexpr char childWaits[] = "QW_ENGINE_CODE_CHILD_WAITS";
const QString ModuleFile = QStringLiteral("automerge-module.bin");

// The folder of this program's own copy of the cache (the engine module keeps its own): set once.
QString unitFolder()
{
    static QTemporaryDir folder;
    static const bool set = [] {
        EngineCodeCache::setFolder(folder.filePath(QStringLiteral("code")));
        return true;
    }();
    (void)set;
    return folder.filePath(QStringLiteral("code"));
}

QString fileOf(const QString& name)
{
    return QDir(unitFolder()).filePath(name + QStringLiteral(".bin"));
}

void damage(const QString& path, qint64 at)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_LT(at, bytes.size());
    bytes[at] = char(bytes[at] ^ 0x20);
    file.seek(0);
    file.write(bytes);
}

// What one run of the child told: the saved document's bytes, whether the module was read from kept code.
struct ChildRun {
    QByteArray saved;
    bool readKept = false;
    bool refused = false;
    bool finished = false;
};

ChildRun runChild(const QString& folder, bool waitForKeptModule)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMode), folder);
    if (waitForKeptModule)
        environment.insert(QString::fromLatin1(childWaits), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qw.automerge.engine.info=true"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineCodeChild.MakesADocument")});
    ChildRun run;
    run.finished = child.waitForFinished(300'000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("@@ saved "))
            run.saved = QByteArray::fromHex(line.mid(9));
    }
    run.readKept = errors.contains("read from the code an earlier run kept");
    run.refused = errors.contains("refused the kept Automerge module");
    EXPECT_TRUE(run.finished) << errors.constData();
    return run;
}

} // namespace

TEST(EngineCodeChild, MakesADocument)
{
    const QString folder = qEnvironmentVariable(childMode);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of EngineCode";
    AutomergeHost::keepCompiledCodeIn(folder);
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(succeeded(host));
    auto doc = AutomergeDocument::create(*host, actorId(QStringLiteral("c0de")));
    ASSERT_TRUE(succeeded(doc));
    const auto text = doc->putObject(AutomergeObjectId::root(), QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(text));
    ASSERT_TRUE(succeeded(doc->splice(*text, 0, 0, QStringLiteral("Kept code, the same document."))));
    ASSERT_TRUE(succeeded(doc->put(AutomergeObjectId::root(), QStringLiteral("pages"), qint64(120))));
    ASSERT_TRUE(succeeded(doc->commit(QStringLiteral("made"), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC))));
    const auto saved = doc->save();
    ASSERT_TRUE(succeeded(saved));
    std::printf("@@ saved %s\n", saved->toHex().constData());
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet(childWaits)) {
        // The optimizing tier finishes in the background; its code is kept once it is done.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(QDir(folder).filePath(ModuleFile)) && waited.elapsed() < 240'000)
            QThread::msleep(50);
    }
}

TEST(EngineCode, ALaterRunReadsTheKeptCodeAndMakesTheSameDocument)
{
    ASSERT_FALSE(unitFolder().isEmpty());
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("engine-code"));

    const ChildRun first = runChild(folder, true);
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(ModuleFile)));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("self-hosted.bin"))));
    EXPECT_FALSE(first.readKept);
    ASSERT_FALSE(first.saved.isEmpty());
    // Private to the writer.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(ModuleFile)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const ChildRun later = runChild(folder, false);
    EXPECT_TRUE(later.readKept);
    EXPECT_EQ(later.saved, first.saved);

    // Whole and of the right key, but code the engine refuses (another processor, say): it goes, and the
    // bytes are compiled again, to the same document.
    // The key as the file holds it: after the magic (14 bytes), its length (4) and the key.
    QFile kept(QDir(folder).filePath(ModuleFile));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray header = kept.read(18);
    ASSERT_EQ(header.size(), 18);
    const QByteArray key = kept.read(qFromLittleEndian<quint32>(header.constData() + 14));
    kept.close();
    ASSERT_TRUE(EngineCodeCache::write(QStringLiteral("refused-module"), key, "no code the engine reads"));
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(ModuleFile)));
    ASSERT_TRUE(QFile::copy(fileOf(QStringLiteral("refused-module")), QDir(folder).filePath(ModuleFile)));
    const ChildRun refused = runChild(folder, false);
    EXPECT_FALSE(refused.readKept);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.saved, first.saved);

    // A damaged module is never handed to the engine: the bytes are compiled again, to the same document.
    ASSERT_TRUE(QFile::copy(fileOf(QStringLiteral("refused-module")), QDir(folder).filePath(ModuleFile))
                || QFileInfo::exists(QDir(folder).filePath(ModuleFile)));
    damage(QDir(folder).filePath(ModuleFile), QFileInfo(QDir(folder).filePath(ModuleFile)).size() - 1);
    const ChildRun afterDamage = runChild(folder, false);
    EXPECT_FALSE(afterDamage.readKept);
    EXPECT_FALSE(afterDamage.refused);
    EXPECT_EQ(afterDamage.saved, first.saved);
}

TEST(EngineCodeCache, AnEntryReadsBackOnlyWholeAndUnderItsOwnKey)
{
    ASSERT_FALSE(unitFolder().isEmpty());
    const QByteArray payload = QByteArray("compiled code ").repeated(1000) + QByteArray(7, '\0');
    ASSERT_TRUE(EngineCodeCache::write(QStringLiteral("round"), "build-1/module-a", payload));
    const auto read = EngineCodeCache::read(QStringLiteral("round"), "build-1/module-a");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->payload, QByteArrayView(payload));
    EXPECT_EQ(QFileInfo(fileOf(QStringLiteral("round"))).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Writing again replaces the entry.
    ASSERT_TRUE(EngineCodeCache::write(QStringLiteral("round"), "build-2/module-a", "newer"));
    EXPECT_EQ(EngineCodeCache::read(QStringLiteral("round"), "build-2/module-a")->payload, QByteArrayView("newer"));

    // Another key (another build of the engine, another module) reads nothing, and the file goes.
    EXPECT_FALSE(EngineCodeCache::read(QStringLiteral("round"), "build-3/module-a").has_value());
    EXPECT_FALSE(QFileInfo::exists(fileOf(QStringLiteral("round"))));
    EXPECT_FALSE(EngineCodeCache::read(QStringLiteral("never-kept"), "build-1/module-a").has_value());
}

TEST(EngineCodeCache, AFileCutOrDamagedAnywhereReadsAsNothingAndGoes)
{
    ASSERT_FALSE(unitFolder().isEmpty());
    const QByteArray key = "build-1/module-b";
    const QByteArray payload = QByteArray("machine code").repeated(500);
    ASSERT_TRUE(EngineCodeCache::write(QStringLiteral("probe"), key, payload));
    const qint64 size = QFileInfo(fileOf(QStringLiteral("probe"))).size();

    const struct {
        const char* what;
        std::function<void(const QString&)> harm;
    } cases[] = {
        {"the magic", [](const QString& path) { damage(path, 3); }},
        {"the key's length", [](const QString& path) { damage(path, 15); }},
        {"the digest", [&](const QString& path) { damage(path, 14 + 4 + key.size() + 2); }},
        {"the payload's first byte", [&](const QString& path) { damage(path, 14 + 4 + key.size() + 16); }},
        {"the payload's last byte", [&](const QString& path) { damage(path, size - 1); }},
        {"cut short", [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, size - 3)); }},
        {"cut to its magic", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 10)); }},
        {"emptied", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 0)); }},
        {"a byte more", [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, size + 1)); }},
    };
    for (const auto& entry : cases) {
        ASSERT_TRUE(EngineCodeCache::write(QStringLiteral("probe"), key, payload));
        entry.harm(fileOf(QStringLiteral("probe")));
        EXPECT_FALSE(EngineCodeCache::read(QStringLiteral("probe"), key).has_value()) << entry.what;
        EXPECT_FALSE(QFileInfo::exists(fileOf(QStringLiteral("probe")))) << entry.what;
    }
}
