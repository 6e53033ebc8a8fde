/*
 * Exchanges scripts with Node's Automerge through files in a temporary folder. A script is begun
 * and titled here and saved; the Node process loads it, reports what it saw as JSON on standard
 * output, and leaves an edit and a script of its own in two more files. Both are then taken in
 * here and compared by title and heads. Heads are change hashes, so equal heads mean both sides
 * hold the same history.
 */
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"
#include "support/TestPaths.h"

#include "SharedTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace SharedAutomerge;

namespace {

// Unreadable hex becomes a default hash, so a bad report shows up as unequal heads in the
// comparison.
AutomergeHeads headsOf(const QJsonValue& list)
{
    QList<AutomergeChangeHash> hashes;
    for (const auto& hex : list.toArray())
        hashes.append(AutomergeChangeHash::fromHex(hex.toString()).value_or(AutomergeChangeHash()));
    return AutomergeHeads(hashes);
}

// The title may be a plain string or a Text object, and both read the same here. A failed read, a
// missing key or another type gives an empty string.
QString titleOf(AutomergeDocument& document)
{
    const auto value = document.get(AutomergeObjectId::root(), u"title"_qs);
    if (!value || !*value)
        return {};
    if (std::holds_alternative<QString>(**value))
        return std::get<QString>(**value);
    if (std::holds_alternative<AutomergeObject>(**value))
        return document.text(std::get<AutomergeObject>(**value).id).value_or(QString());
    return {};
}

// Adds nothing to the fixture; it gives the suite a name of its own.
class SharedNodeInteropTest : public SharedFixture {};

} // namespace

// A script begun here from the genesis change loads under Node with the same first change; Node's
// edits apply here, and a script Node began from the same bytes joins this one at its root.
TEST_F(SharedNodeInteropTest, NodeReadsAndWritesSharedScripts)
{
    // Without Node the test fails outright and is not skipped, so a missing install cannot pass
    // unnoticed.
    const QString node = QStandardPaths::findExecutable(u"node"_qs);
    ASSERT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    auto live = take(createScript(host, actorId(u"a1a1a1a1"_qs)));
    // Taken before the title edit, so these heads name the genesis change alone. They are the base
    // of the edit and, further down, the expected first change on both sides.
    const auto genesisHeads = take(live.heads());
    const auto made =
        change(live, genesisHeads, nullptr,
               [](AutomergeDocument& working, const NativeChangeAt&) -> std::expected<void, SharedAutomergeError> {
                   // The emoji takes two UTF-16 units and four UTF-8 bytes, so a difference in how
                   // the two sides encode text would show in the title.
                   auto title = working.putObject(AutomergeObjectId::root(), u"title"_qs, AutomergeObjectType::Text);
                   if (!title || !working.splice(*title, 0, 0, u"Night 😀 Shift"_qs))
                       return std::unexpected(SharedAutomergeError::of(SharedAutomergeError::Kind::editNotApplied));
                   return {};
               });
    ASSERT_TRUE(ok(made));
    const QString saved = folder.filePath(u"script.automerge"_qs);
    {
        // The enclosing block closes the file, which flushes it to disk before Node opens it.
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(take(live.save()));
    }

    QProcess process;
    process.start(node,
                  {QwTest::sourceDir() + u"/tests/shared/SharedNodeInterop.cjs"_qs,
                   QwTest::sourceDir() + u"/third_party/automerge/node_modules/@automerge/automerge"_qs, saved,
                   folder.filePath(u"changes"_qs), folder.filePath(u"own.automerge"_qs)});
    // Also false when the process never started, so the exit code below is read only after a real
    // run.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Standard output must hold nothing but the report: other text parses to an empty object, and
    // the comparisons below fail.
    const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    EXPECT_EQ(report[u"first"_qs].toString(), genesisHeads.hashes().first().hex());
    EXPECT_EQ(report[u"title"_qs].toString(), u"Night 😀 Shift");
    EXPECT_EQ(headsOf(report[u"heads"_qs]), take(live.heads()));

    // Node's edit applies here with patches.
    QFile changesFile(folder.filePath(u"changes"_qs));
    ASSERT_TRUE(changesFile.open(QIODevice::ReadOnly));
    const auto patches = applyWithPatches(changesFile.readAll(), live);
    ASSERT_TRUE(ok(patches));
    EXPECT_FALSE(patches->isEmpty());
    // Node put "Late " in front, and the rest, emoji included, must survive the edit.
    EXPECT_EQ(titleOf(live), u"Late Night 😀 Shift");
    EXPECT_EQ(take(live.heads()), headsOf(report[u"editedHeads"_qs]));

    // Node's own script loads into an empty document here and shares the root change with ours.
    QFile ownFile(folder.filePath(u"own.automerge"_qs));
    ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
    const QByteArray own = ownFile.readAll();
    auto target = newDocument(actorId(u"d1d1d1d1"_qs));
    ASSERT_TRUE(ok(loadEmpty(own, target, true)));
    EXPECT_EQ(take(target.heads()), headsOf(report[u"ownHeads"_qs]));
    EXPECT_EQ(titleOf(target), u"From Node");
    // Loading brings in Node's changes but leaves the document its own actor, so later edits are
    // not signed with Node's.
    EXPECT_EQ(target.actor(), actorId(u"d1d1d1d1"_qs));
    ASSERT_TRUE(ok(target.merge(live)));
    // After the merge the genesis change is still the first in history, so the two scripts grew
    // from one root.
    EXPECT_EQ(take(target.history()).first(), genesisHeads.hashes().first());
}
