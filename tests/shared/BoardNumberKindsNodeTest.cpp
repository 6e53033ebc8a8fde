// The kinds of number a board write stores, as Node reads them with the same npm package: a new card stores
// positive whole numbers as integers and every other number as a float; a later field write stores every
// whole number in the safe range, zero and negatives too, as an integer. Both read back as the same numbers.
#include "SharedModelTestSupport.h"

#include "platform/JsonReader.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Saves a document into a temporary folder, has a Node script read it there, and takes the
// script's JSON report back. The stored kind of a number is therefore judged by the npm package
// and not by the native code that wrote it.
class BoardNumberKindsNodeTest : public SharedModelFixture {
protected:
    // The number fields of one card as Node reads them: each field's value and stored kind.
    JSONObject nodeReading(AutomergeDocument& doc, const QString& key)
    {
        // The result is empty when node is not on the PATH. EXPECT is used because gtest's ASSERT
        // macros return void and cannot stand in a function that returns a value.
        const QString node = QStandardPaths::findExecutable(u"node"_qs);
        EXPECT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
        // Both names are the same for each call, so a second reading in one test replaces the
        // first. A caller must keep the returned object, not the files.
        const QString saved = folder.filePath(u"board.automerge"_qs), report = folder.filePath(u"report.json"_qs);
        QFile file(saved);
        if (!file.open(QIODevice::WriteOnly) || file.write(take(doc.save())) < 0)
            return {};
        // Closing flushes QFile's buffer; without it Node could open a file that is still short.
        file.close();
        QProcess process;
        process.start(node,
                      {QwTest::sourceDir() + u"/tests/shared/BoardNumberKinds.cjs"_qs,
                       QwTest::sourceDir() + u"/third_party/automerge/node_modules/@automerge/automerge"_qs, saved, key,
                       report});
        // This also returns false when the process could not start. The exit code means something
        // only after a normal exit, so that is tested first.
        const bool finished = process.waitForFinished(60000);
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << process.readAllStandardError().toStdString();
        QFile read(report);
        if (!read.open(QIODevice::ReadOnly))
            return {};
        const auto value = JsonReader::read(read.readAll());
        return value && value->as<JSONObject>() ? *value->as<JSONObject>() : JSONObject{};
    }

    // Deletes the saved document and the report when the fixture is destroyed.
    QTemporaryDir folder;
};

const QString boardNumberKindsNodeUuid = u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_qs;

} // namespace

TEST_F(BoardNumberKindsNodeTest, NewCardsAndLaterWritesStoreTheirNumbersAsNodeReadsThem)
{
    ASSERT_TRUE(folder.isValid());
    AutomergeDocument doc =
        take(NativeSharedScriptModel::create(script({line(1, u"INT. ROOM - DAY"_qs, u"scene"_qs)}), u"user-1"_qs,
                                             u"owner@example.com"_qs, actor('a'), fixedTime()));
    const NativeRandomSource random = [] { return quint64(7); };
    // A card sits in its map under its id with a type prefix, and Node needs that full key to find
    // it.
    const QString key = u"string:"_qs + boardNumberKindsNodeUuid;
    // The largest whole number whose neighbours a double still tells apart. One more,
    // 9007199254740992, is still exact as a double but lies outside the safe range.
    constexpr double safe = 9007199254740991.0; // 2^53 - 1
    struct Field {
        const char* name;
        double added;
        const char* addedKind;
        double written;
        const char* writtenKind;
    };
    // Each row crosses a rule between the two writes. For example, x is added as 0, which is not
    // positive and so becomes a float, then is written as -5, a whole number and so an integer. h
    // and z cross the safe limit in opposite directions.
    const Field fields[] = {
        {"x", 0, "float64", -5, "int"},
        {"y", 2.5, "float64", 0, "int"},
        {"order", 3, "int", 2.9, "float64"},
        {"w", -4, "float64", -4e15, "int"},
        {"h", safe, "int", safe + 1, "float64"},
        {"z", safe + 1, "float64", safe, "int"},
        {"t", 1e300, "float64", -1e300, "float64"},
    };
    JSONObject fresh{{u"id"_qs, boardNumberKindsNodeUuid}, {u"title"_qs, u"New"_qs}};
    for (const Field& f : fields)
        fresh.insert(QString::fromLatin1(f.name), f.added);
    // An empty list before and one card after make this a new card, so the rule for added cards
    // applies.
    ASSERT_TRUE(NativeBeatBoardEdits::apply(doc, {}, {fresh}, false, random));
    ASSERT_TRUE(doc.commit());

    const JSONObject added = nodeReading(doc, key);
    for (const Field& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        EXPECT_EQ(added.value(u"kinds"_qs).as<JSONObject>()->value(name), JSONValue(QString::fromLatin1(f.addedKind)))
            << f.name;
        EXPECT_EQ(added.value(u"values"_qs).as<JSONObject>()->value(name), JSONValue(f.added)) << f.name;
    }

    // Copied from the first card so that id and title stay equal and just the numbers differ. The
    // same id makes this a field write on the existing card and not another new one.
    JSONObject later = fresh;
    for (const Field& f : fields)
        later.insert(QString::fromLatin1(f.name), f.written);
    ASSERT_TRUE(NativeBeatBoardEdits::apply(doc, {fresh}, {later}, false, random));
    ASSERT_TRUE(doc.commit());

    const JSONObject written = nodeReading(doc, key);
    for (const Field& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        EXPECT_EQ(written.value(u"kinds"_qs).as<JSONObject>()->value(name),
                  JSONValue(QString::fromLatin1(f.writtenKind)))
            << f.name;
        EXPECT_EQ(written.value(u"values"_qs).as<JSONObject>()->value(name), JSONValue(f.written)) << f.name;
    }
    // This side reads the same numbers back.
    const auto cards = take(NativeBeatBoardEdits::cards(doc));
    // Stops here on a wrong count, since the loop below reads the first card.
    ASSERT_EQ(cards.size(), 1);
    for (const Field& f : fields)
        EXPECT_EQ(cards[0].value(QString::fromLatin1(f.name)), JSONValue(f.written)) << f.name;
}
