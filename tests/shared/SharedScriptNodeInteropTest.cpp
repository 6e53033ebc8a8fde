/*
 * Checks that a script document reads the same to this code and to a Node script using the
 * Automerge package, in both directions. Documents, raw changes and JSON reports pass between the
 * two processes as files in one temporary folder. nodeReading saves a document, has Node turn it
 * into a report and parses that, while ourReading builds a value of the same shape directly, so
 * whole scripts are compared with one equality. The first test writes and edits here before
 * comparing; the second starts from a document built in Node and then carries an edit each way.
 */
#include "SharedModelTestSupport.h"

#include "platform/JsonReader.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Shared scripts written here are read by Node running the same installed package under the layout's
// reading rules (tests/shared/SharedScriptNode.cjs), and scripts Node writes by the layout read here.
class SharedScriptNodeInteropTest : public SharedModelFixture {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so the checks
        // below still run after it.
        SharedModelFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        ASSERT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // ASSERT macros need a void return type, so a failure is recorded in the test and not
    // returned. The file is flushed and closed when the function returns, before a Node process is
    // started to read it.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    void runNode(const QStringList& arguments)
    {
        QProcess process;
        const QString script = QwTest::sourceDir() + QStringLiteral("/tests/shared/SharedScriptNode.cjs");
        const QString package =
            QwTest::sourceDir() + QStringLiteral("/third_party/automerge/node_modules/@automerge/automerge");
        // The script receives the package folder first, then the command word and its file paths.
        process.start(node, QStringList{script, package} + arguments);
        const bool finished = process.waitForFinished(60000);
        // A process still running after 60 seconds fails on the first condition, before its exit
        // status is looked at. A crash fails on the second and a nonzero exit code on the third.
        ASSERT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << process.readAllStandardError().toStdString();
    }

    JSONValue nodeReading(const AutomergeDocument& doc)
    {
        // save is reached through a const_cast so that callers can pass a const document. The file
        // names are fixed, so a later call overwrites the earlier script and report.
        writeFile(u"script.automerge"_qs, take(const_cast<AutomergeDocument&>(doc).save()));
        runNode({u"read"_qs, path(u"script.automerge"_qs), path(u"report.json"_qs)});
        // A report that does not parse fails the test here and gives a default value, so the
        // caller's comparison still has something to work on.
        auto report = JsonReader::read(readFile(u"report.json"_qs));
        EXPECT_TRUE(report.has_value());
        return report ? *report : JSONValue();
    }

    // What this side reads, in the report's shape.
    static JSONValue ourReading(const AutomergeDocument& doc)
    {
        // Title, notes and beats come from the model. The elements are read through
        // visibleElements instead, because the report also carries the restored flag of a line.
        const QuirewellDocumentModel model = take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, true));
        JSONArray elements;
        for (const NativeVisibleElement& shown : take(NativeSharedScriptModel::visibleElements(doc)))
            elements.append(JSONObject{{u"id"_qs, JSONValue(shown.element.id())},
                                       {u"type"_qs, shown.element.typeName()},
                                       {u"text"_qs, shown.element.text()},
                                       {u"restored"_qs, shown.restored}});
        JSONArray notes;
        for (const ScreenplayScriptNote& note : model.notes)
            notes.append(JSONObject{{u"id"_qs, note.id()}, {u"body"_qs, note.body()}});
        // Beats are reduced to their titles: their sequence is compared, but not their ids or
        // order values.
        JSONArray beats;
        for (const JSONValue& card : model.beats)
            beats.append(card.as<JSONObject>()->value(u"title"_qs));
        return JSONObject{
            {u"title"_qs, model.meta.title}, {u"elements"_qs, elements}, {u"notes"_qs, notes}, {u"beats"_qs, beats}};
    }

    QTemporaryDir folder;
    QString node;
};

TEST_F(SharedScriptNodeInteropTest, AScriptWrittenHereReadsTheSameUnderNode)
{
    QuirewellDocumentModel model =
        script({line(1, u"INT. HALL - NIGHT"_qs, u"scene"_qs), line(2, u"Rain. \U0001F327"_qs),
                line(3, u"Gone soon."_qs), line(4, u"Last."_qs)});
    // The two notes share one creation time and are given with id b before id a, so time alone
    // cannot order them. Both readers must still settle on the same sequence.
    ScreenplayScriptNote first, second;
    first.setId(u"b"_qs);
    first.setElementId(1);
    first.setBody(u"On the hall"_qs);
    first.setCreatedAt(u"2024-01-01T00:00:00Z"_qs);
    second.setId(u"a"_qs);
    second.setElementId(2);
    second.setBody(u"On the rain"_qs);
    second.setCreatedAt(u"2024-01-01T00:00:00Z"_qs);
    model.notes = {first, second};
    // One card has a number as id and no order, the other a string id and the order -1, so both
    // kinds pass through both readers.
    model.beats = {JSONObject{{u"id"_qs, 2}, {u"title"_qs, u"Two"_qs}},
                   JSONObject{{u"id"_qs, u"one"_qs}, {u"title"_qs, u"One"_qs}, {u"order"_qs, -1}}};
    AutomergeDocument doc = take(NativeSharedScriptModel::create(model, u"u"_qs, {}, actor('a'), fixedTime()));
    // Edits: typing inside the emoji line, a deletion, a move, a pasted line.
    QList<ScreenplayElement> after{model.elements[3], model.elements[0], model.elements[1], line(9, u"Pasted"_qs)};
    after[2].setText(u"Rain! \U0001F327 Rain."_qs);
    auto edited = NativeElementEdits::apply(doc, model.elements, after, std::nullopt, std::nullopt, false,
                                            [] { return quint64(42) << 20; });
    ASSERT_TRUE(succeeded(edited));
    ASSERT_TRUE(doc.commit().has_value());

    const JSONValue ours = ourReading(doc);
    // Four lines, less the one deleted, plus the one pasted, give 4. The fixed count catches a
    // line that both readers might lose alike.
    EXPECT_EQ(ours.as<JSONObject>()->value(u"elements"_qs).as<JSONArray>()->size(), 4);
    EXPECT_EQ(nodeReading(doc), ours);
}

TEST_F(SharedScriptNodeInteropTest, AScriptBuiltUnderNodeReadsTheSameHereAndChangesCrossBothWays)
{
    // Node builds on the same root change this side uses, which gives the two sides a common start
    // of history.
    writeFile(u"genesis"_qs, SharedAutomerge::sharedRootChange());
    runNode({u"build"_qs, path(u"genesis"_qs), path(u"built.automerge"_qs)});
    AutomergeDocument doc = take(AutomergeDocument::load(host, readFile(u"built.automerge"_qs), actor('a')));
    EXPECT_EQ(take(doc.history()).size(), 2);
    const JSONValue ours = ourReading(doc);
    EXPECT_EQ(ours, nodeReading(doc));
    const JSONObject& read = *ours.as<JSONObject>();
    // The fixed values below guard against both readers making the same mistake, which the
    // comparison above would let through.
    EXPECT_EQ(read.value(u"title"_qs), JSONValue(u"From Node"_qs));
    EXPECT_EQ(read.value(u"beats"_qs), JSONValue(JSONArray{u"First card"_qs, u"Second card"_qs}));
    EXPECT_EQ(read.value(u"notes"_qs),
              JSONValue(JSONArray{JSONObject{{u"id"_qs, u"number:NaN"_qs}, {u"body"_qs, u"No id"_qs}},
                                  JSONObject{{u"id"_qs, u"n"_qs}, {u"body"_qs, u"Note body"_qs}}}));
    ASSERT_EQ(read.value(u"elements"_qs).as<JSONArray>()->size(), 3); // the hidden line stays hidden

    // Node edits the script; the change applies here.
    writeFile(u"script.automerge"_qs, take(doc.save()));
    runNode({u"edit"_qs, path(u"script.automerge"_qs), path(u"changes"_qs)});
    ASSERT_TRUE(doc.applyEncodedChanges(readFile(u"changes"_qs)).has_value());
    EXPECT_EQ(shownTexts(doc).first(), u"Node: EXT. ROOF - DAWN"_qs);
    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, false)).meta.title, u"Edited in Node"_qs);
    // And an edit here reads the same there.
    const QList<ScreenplayElement> before = take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, true)).elements;
    // The untouched copy in before is the base the edit is worked out against. Text is added to
    // the second of three lines and the third is removed.
    QList<ScreenplayElement> after = before;
    after[1].setText(after[1].text() + u" More."_qs);
    after.removeAt(2);
    ASSERT_TRUE(succeeded(
        NativeElementEdits::apply(doc, before, after, std::nullopt, std::nullopt, false, [] { return quint64(7); })));
    EXPECT_EQ(nodeReading(doc), ourReading(doc));
}

} // namespace
