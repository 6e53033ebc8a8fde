/*
 * Compares this code's results with those of Node running the same Automerge package. SetUp builds
 * a small document with two branches; a test saves it to a temporary folder, runs the Node script
 * in one mode (inspect, edit or fork), and reads back a JSON report. The same work is then done or
 * looked up here, and content, heads, history and patches must agree. Files are the only channel
 * between the two sides, so each input has to be written and closed before Node starts.
 */
#include "AutomergeTestSupport.h"

#include "platform/JsonReader.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Documents made here are read and edited by Node running the same installed npm package
// (tests/automerge/NodeInterop.cjs); the two sides exchange saved documents and change bytes as files.
class AutomergeNodeInteropTest : public AutomergeFixture {
protected:
    // The base fixture goes first because buildScript calls its newDocument. A fatal failure here,
    // or within buildScript, makes GoogleTest skip the test body, so the tests can dereference the
    // document without asking whether it is there.
    void SetUp() override
    {
        AutomergeFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        ASSERT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
        buildScript();
    }

    // A small script by two actors over several commits: a title text, lines with texts (one with a
    // character outside the Basic Multilingual Plane), numbers, flags and a nested map.
    void buildScript()
    {
        // Fixed actors and commit times make the document the same on every run, hashes included.
        document.emplace(newDocument(actorId(QStringLiteral("a1").repeated(16))));
        const AutomergeObjectId root = AutomergeObjectId::root();
        auto title = document->putObject(root, QStringLiteral("title"), AutomergeObjectType::Text);
        ASSERT_TRUE(succeeded(title));
        ASSERT_TRUE(succeeded(document->splice(*title, 0, 0, QStringLiteral(u"Interop 😀 Script"))));
        auto elements = document->putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
        ASSERT_TRUE(succeeded(elements));
        // Kept for the fork test, which finds the list by this id in a fork.
        elementsId = *elements;
        const QStringList lines = {QStringLiteral("INT. KITCHEN - NIGHT"), QStringLiteral("Rain on the glass."),
                                   QStringLiteral("MARA"), QStringLiteral(u"Who’s there? 🌧"),
                                   QStringLiteral("Nobody.")};
        for (int i = 0; i < lines.size(); ++i) {
            auto line = document->insertObject(*elements, i, AutomergeObjectType::Map);
            ASSERT_TRUE(succeeded(line));
            // The whole number is cast to qint64 so that it is stored as an integer; as a double
            // it would be another scalar type.
            ASSERT_TRUE(succeeded(document->put(*line, QStringLiteral("id"), qint64(1000000001 + i))));
            ASSERT_TRUE(succeeded(document->put(*line, QStringLiteral("type"), QStringLiteral("action"))));
            auto text = document->putObject(*line, QStringLiteral("text"), AutomergeObjectType::Text);
            ASSERT_TRUE(succeeded(text));
            ASSERT_TRUE(succeeded(document->splice(*text, 0, 0, lines[i])));
        }
        // Index 2 is the third line, "MARA". The get gives a result holding an optional, hence the
        // double dereference to reach the object and its id.
        auto second = document->get(*elements, qint64(2));
        ASSERT_TRUE(succeeded(second));
        ASSERT_TRUE(succeeded(document->put(std::get<AutomergeObject>(**second).id, QStringLiteral("extra"), true)));
        ASSERT_TRUE(
            succeeded(document->commit(QStringLiteral("Lines"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC))));
        // Taken before the fork and the later commits, so these heads name the state with the
        // lines alone. Moving this down would change where the fork test branches off.
        olderHeads = *document->heads();

        // The fork writes as an actor of its own. Two copies writing on as the same actor would
        // give different operations the same ids.
        auto other = document->fork(actorId(QStringLiteral("c2").repeated(16)));
        ASSERT_TRUE(succeeded(other));
        auto meta = other->putObject(root, QStringLiteral("meta"), AutomergeObjectType::Map);
        ASSERT_TRUE(succeeded(meta));
        ASSERT_TRUE(succeeded(other->put(*meta, QStringLiteral("pages"), 1.5)));
        ASSERT_TRUE(
            succeeded(other->commit(QStringLiteral("Meta"), QDateTime::fromSecsSinceEpoch(1700000030, Qt::UTC))));
        // Written after the fork and without its change, so "Version" and "Meta" both follow
        // "Lines" and neither knows the other.
        ASSERT_TRUE(succeeded(document->put(root, QStringLiteral("version"), qint64(3))));
        ASSERT_TRUE(
            succeeded(document->commit(QStringLiteral("Version"), QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC))));
        // Merging brings in the fork's change but makes no commit to join the branches, which is
        // why two heads remain.
        ASSERT_TRUE(succeeded(document->merge(*other)));
        ASSERT_EQ(document->heads()->size(), 2);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed, and its buffer flushed, when this local goes out of scope. It has to
        // be closed by the time Node opens it.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& name)
    {
        QFile file(path(name));
        // A function that returns a value cannot use ASSERT, so a file that will not open is
        // recorded as a failure and an empty array returned.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // Runs the Node side and reads its report.
    JSONObject runNode(const QStringList& arguments, const QString& reportName)
    {
        QProcess process;
        const QString script = QwTest::sourceDir() + QStringLiteral("/tests/automerge/NodeInterop.cjs");
        // The folder of the installed package is passed to the script, so the script does not have
        // to look it up.
        const QString package =
            QwTest::sourceDir() + QStringLiteral("/third_party/automerge/node_modules/@automerge/automerge");
        process.start(node, QStringList{script, package} + arguments);
        // Waits at most 60000 ms, one minute. A process that is still running, has crashed or
        // exits with a code other than 0 fails the expectation, and its error output becomes the
        // message.
        const bool finished = process.waitForFinished(60000);
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << process.readAllStandardError().toStdString();
        auto report = JsonReader::read(readFile(reportName));
        EXPECT_TRUE(report && report->is<JSONObject>());
        // A report that is missing or is not an object has already been counted as a failure
        // above; the caller then gets an empty object.
        return report && report->is<JSONObject>() ? *report->as<JSONObject>() : JSONObject();
    }

    static AutomergeHeads headsOf(const JSONValue& list)
    {
        QList<AutomergeChangeHash> hashes;
        // Anything but an array gives no heads. An entry that is not a valid hash stays in the
        // list as a default hash instead of being dropped. AutomergeHeads is a set, so the order
        // in which Node lists them does not matter.
        for (const JSONValue& hex : list.is<JSONArray>() ? *list.as<JSONArray>() : JSONArray())
            hashes.append(AutomergeChangeHash::fromHex(*hex.as<QString>()).value_or(AutomergeChangeHash()));
        return AutomergeHeads(hashes);
    }

    // Removes the folder and the files in it when the fixture is destroyed, so each test starts
    // with an empty one.
    QTemporaryDir folder;
    QString node;
    std::optional<AutomergeDocument> document;
    AutomergeObjectId elementsId;
    AutomergeHeads olderHeads;
};

QString actionName(AutomergePatch::Action action)
{
    // The words are those of Node's patches and differ from the enumerators in places: SpliceText
    // is "splice", Delete is "del". With no default case, a compiler can warn when an enumerator
    // is added and not handled; the return after the switch serves values outside the enumeration.
    switch (action) {
    case AutomergePatch::Action::Put:
        return QStringLiteral("put");
    case AutomergePatch::Action::Insert:
        return QStringLiteral("insert");
    case AutomergePatch::Action::SpliceText:
        return QStringLiteral("splice");
    case AutomergePatch::Action::Delete:
        return QStringLiteral("del");
    case AutomergePatch::Action::Increment:
        return QStringLiteral("inc");
    case AutomergePatch::Action::Conflict:
        return QStringLiteral("conflict");
    case AutomergePatch::Action::Mark:
        return QStringLiteral("mark");
    case AutomergePatch::Action::Unmark:
        return QStringLiteral("unmark");
    }
    return {};
}

JSONValue propJson(const AutomergeProp& prop)
{
    if (const QString* key = std::get_if<QString>(&prop))
        return *key;
    return double(std::get<qint64>(prop));
}

// How Node's patches show a value: objects as an empty map, list or string, scalars as themselves.
JSONValue patchValueJson(const AutomergeValue& value)
{
    // Only the object's type counts here, not its content: a patch that makes an object shows it
    // empty, and later patches fill it.
    if (const auto* object = std::get_if<AutomergeObject>(&value)) {
        switch (object->type) {
        case AutomergeObjectType::List:
            return JSONArray();
        case AutomergeObjectType::Text:
            return QString(QLatin1String(""));
        // Maps end up here, and so does any type other than a list or text.
        default:
            return JSONObject();
        }
    }
    if (const auto* number = std::get_if<qint64>(&value))
        return double(*number);
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    // Null itself arrives here, but so do scalars not handled above, such as byte arrays,
    // timestamps and counters. An edit that uses those needs a case of its own, or the comparison
    // would see only null.
    return nullptr;
}

TEST_F(AutomergeNodeInteropTest, ADocumentMadeHereLoadsInNodeWithEqualContentHeadsAndHistory)
{
    const QByteArray saved = *document->save();
    writeFile(QStringLiteral("script.automerge"), saved);

    const JSONObject report = runNode(
        {QStringLiteral("inspect"), path(QStringLiteral("script.automerge")), path(QStringLiteral("report.json"))},
        QStringLiteral("report.json"));

    EXPECT_TRUE(report.value(QStringLiteral("json")) == *document->toJson());
    // Heads are change hashes, and a change hash covers the change's content and its dependencies.
    // Equal heads therefore mean equal histories, not just equal content.
    EXPECT_TRUE(headsOf(report.value(QStringLiteral("heads"))) == *document->heads());
    // Node saves the document it loaded to the very bytes saved here.
    EXPECT_EQ(report.value(QStringLiteral("saved")).as<QString>()
                  ? report.value(QStringLiteral("saved")).as<QString>()->toStdString()
                  : std::string(),
              saved.toHex().toStdString());
    const JSONArray history = report.value(QStringLiteral("history")).is<JSONArray>()
        ? *report.value(QStringLiteral("history")).as<JSONArray>()
        : JSONArray();
    // Fatal, so that the loop below runs only when both sides list the same number of changes.
    ASSERT_EQ(history.size(), document->history()->size());
    for (const JSONValue& entry : history) {
        const JSONObject node = *entry.as<JSONObject>();
        // Each change is looked up by the hash Node gives, so the two histories need not be in the
        // same order.
        auto change =
            document->change(*AutomergeChangeHash::fromHex(*node.value(QStringLiteral("hash")).as<QString>()));
        ASSERT_TRUE(succeeded(change) && change->has_value());
        EXPECT_EQ(*node.value(QStringLiteral("actor")).as<QString>(), (*change)->actor.hex());
        // Compared in whole seconds, the unit of the report, and as a double because JSON numbers
        // are.
        EXPECT_EQ(*node.value(QStringLiteral("time")).as<double>(), double((*change)->time.toSecsSinceEpoch()));
        EXPECT_EQ(*node.value(QStringLiteral("message")).as<QString>(), (*change)->message.value_or(QString()));
        // Compared as sets: the order of the dependencies may differ.
        EXPECT_TRUE(headsOf(node.value(QStringLiteral("deps"))) == AutomergeHeads((*change)->dependencies));
    }
}

TEST_F(AutomergeNodeInteropTest, ChangesMadeInNodeApplyHereWithTheExpectedPatches)
{
    // Has to be read before Node's changes go in. Afterwards the heads include them, and
    // encodeChangesSince would have nothing to give.
    const AutomergeHeads before = *document->heads();
    writeFile(QStringLiteral("script.automerge"), *document->save());

    const JSONObject report = runNode({QStringLiteral("edit"), path(QStringLiteral("script.automerge")),
                                       path(QStringLiteral("changes.bin")), path(QStringLiteral("report.json"))},
                                      QStringLiteral("report.json"));
    const QByteArray changes = readFile(QStringLiteral("changes.bin"));
    auto patches = document->applyEncodedChangesWithPatches(changes);

    ASSERT_TRUE(succeeded(patches));
    EXPECT_TRUE(headsOf(report.value(QStringLiteral("heads"))) == *document->heads());
    EXPECT_TRUE(report.value(QStringLiteral("json")) == *document->toJson());
    // Asking for what came after the old heads must return just the changes Node made, byte for
    // byte as Node encoded them.
    EXPECT_EQ(*document->encodeChangesSince(before), changes);
    // Two lists run side by side: entry i of "patches" is Node's patch, and entry i of "objects"
    // holds the ids of the objects along its path. The loop indexes both by the same i.
    const JSONArray expected = *report.value(QStringLiteral("patches")).as<JSONArray>();
    const JSONArray objects = *report.value(QStringLiteral("objects")).as<JSONArray>();
    ASSERT_EQ(patches->size(), expected.size());
    QSet<QString> actions;
    for (const AutomergePatch& patch : *patches)
        actions.insert(actionName(patch.action));
    // Guards the loop below: if Node's edit stopped making one of these four kinds, its case in
    // the switch would go untested without a word.
    EXPECT_EQ(actions,
              (QSet<QString>{QStringLiteral("put"), QStringLiteral("insert"), QStringLiteral("splice"),
                             QStringLiteral("del")}));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const AutomergePatch& patch = patches->at(i);
        const JSONObject nodePatch = *expected[i].as<JSONObject>();
        SCOPED_TRACE("patch " + std::to_string(i) + " " + actionName(patch.action).toStdString());

        EXPECT_EQ(actionName(patch.action), *nodePatch.value(QStringLiteral("action")).as<QString>());
        // Node gives one path that ends with the prop itself, while a patch here keeps the steps
        // and its own prop apart, so they are joined again. A step at "elements" in the root
        // followed by prop 3 gives ["elements", 3], with the ids of the root and of the list
        // beside it.
        JSONArray props;
        QStringList ids;
        for (const AutomergePathElement& step : patch.path) {
            props.append(propJson(step.prop));
            ids.append(step.object.text());
        }
        props.append(propJson(patch.prop));
        ids.append(patch.object.text());
        EXPECT_TRUE(JSONValue(props) == nodePatch.value(QStringLiteral("path")));
        const JSONArray nodeIds = *objects[i].as<JSONArray>();
        // Node's list may be longer, but a shorter one would be read past its end below. Only the
        // entries that have a counterpart here are compared.
        ASSERT_GE(nodeIds.size(), ids.size());
        for (qsizetype k = 0; k < ids.size(); ++k)
            EXPECT_EQ(ids[k], *nodeIds[k].as<QString>()) << "path step " << k;
        switch (patch.action) {
        case AutomergePatch::Action::Put:
            ASSERT_EQ(patch.values.size(), 1);
            EXPECT_TRUE(patchValueJson(patch.values[0]) == nodePatch.value(QStringLiteral("value")));
            break;
        case AutomergePatch::Action::Insert: {
            JSONArray values;
            for (const AutomergeValue& value : patch.values)
                values.append(patchValueJson(value));
            EXPECT_TRUE(JSONValue(values) == nodePatch.value(QStringLiteral("values")));
            break;
        }
        case AutomergePatch::Action::SpliceText:
            EXPECT_EQ(patch.text, *nodePatch.value(QStringLiteral("value")).as<QString>());
            break;
        case AutomergePatch::Action::Delete:
            // A patch that deletes a single item may carry no length, and counts as 1.
            EXPECT_EQ(patch.length,
                      qint64(nodePatch.value(QStringLiteral("length")).is<double>()
                                 ? *nodePatch.value(QStringLiteral("length")).as<double>()
                                 : 1.0));
            break;
        default:
            // Reports the surprise without ending the loop, so the remaining patches are still
            // compared.
            ADD_FAILURE() << "Node's edit makes no such patch";
        }
    }
}

TEST_F(AutomergeNodeInteropTest, ForkAtOlderHeadsAndMergeGiveTheSameHeadsOnBothSides)
{
    writeFile(QStringLiteral("script.automerge"), *document->save());
    QStringList heads;
    // Builds the JSON array by hand. The hashes are plain hex, so nothing in them needs escaping.
    for (const AutomergeChangeHash& hash : olderHeads)
        heads.append(QLatin1Char('"') + hash.hex() + QLatin1Char('"'));
    writeFile(QStringLiteral("heads.json"),
              (QLatin1Char('[') + heads.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8());

    const JSONObject report = runNode({QStringLiteral("fork"), path(QStringLiteral("script.automerge")),
                                       path(QStringLiteral("heads.json")), path(QStringLiteral("report.json"))},
                                      QStringLiteral("report.json"));
    // Both sides make the same edit separately. A change's hash covers its actor, message, time
    // and operations, so "f0", "Fork edit", 1700000200 and the splice below have to match what
    // NodeInterop.cjs does. Change one of them here and the heads no longer agree.
    auto fork = document->forkAt(olderHeads, actorId(QStringLiteral("f0").repeated(16)));
    ASSERT_TRUE(succeeded(fork));
    // Object ids are the same in a fork, so the id stored while building the document finds the
    // list here too. The line and its text already exist at olderHeads.
    auto firstLine = fork->get(elementsId, qint64(0));
    ASSERT_TRUE(succeeded(firstLine) && firstLine->has_value());
    auto text = fork->get(std::get<AutomergeObject>(**firstLine).id, QStringLiteral("text"));
    ASSERT_TRUE(succeeded(text) && text->has_value());
    // Deletes nothing and inserts at the front: the first line becomes "FORK INT. KITCHEN -
    // NIGHT".
    ASSERT_TRUE(succeeded(fork->splice(std::get<AutomergeObject>(**text).id, 0, 0, QStringLiteral("FORK "))));
    ASSERT_TRUE(
        succeeded(fork->commit(QStringLiteral("Fork edit"), QDateTime::fromSecsSinceEpoch(1700000200, Qt::UTC))));
    ASSERT_TRUE(succeeded(document->merge(*fork)));

    EXPECT_TRUE(headsOf(report.value(QStringLiteral("forkHeads"))) == *fork->heads());
    EXPECT_TRUE(headsOf(report.value(QStringLiteral("heads"))) == *document->heads());
    // "Meta" and "Version" were the two heads. The fork's change follows "Lines" and neither of
    // them, so it adds a third instead of replacing one.
    EXPECT_EQ(document->heads()->size(), 3);
    EXPECT_TRUE(report.value(QStringLiteral("json")) == *document->toJson());
}

} // namespace
