// The whole read in the engine's compact form against its JSON form, node by node, for the same loaded
// document: the documents a script's element list holds and every kind of value beside them, then the
// compact form's reader on bytes that are not a whole tree.
#include "AutomergeTestSupport.h"

#include "automerge/AutomergeForms.h"
#include "automerge/engine/WasmGlue.h"
#include "automerge/engine/WasmPackage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Recurses through both trees in step. A fatal check leaves only the call it fails in, so a size
// mismatch stops the indexing at that node while the caller goes on with its siblings. The path in
// where grows by a key or an index at each level, for example "_root/elements/0" in form, and says
// which node differs.
void expectSameTree(const AutomergeTree& compact, const AutomergeTree& json, const std::string& where)
{
    EXPECT_EQ(compact.value, json.value) << where;
    EXPECT_EQ(compact.text, json.text) << where;
    // Must come before the loop, which takes its bound from json and indexes compact with it.
    ASSERT_EQ(compact.entries.size(), json.entries.size()) << where;
    for (qsizetype i = 0; i < json.entries.size(); ++i) {
        // Entries are matched by position, so the two forms must agree on the order of keys as
        // well as on their content.
        EXPECT_EQ(compact.entries[i].first, json.entries[i].first) << where;
        expectSameTree(compact.entries[i].second, json.entries[i].second,
                       where + "/" + json.entries[i].first.toStdString());
    }
    ASSERT_EQ(compact.items.size(), json.items.size()) << where;
    for (qsizetype i = 0; i < json.items.size(); ++i)
        expectSameTree(compact.items[i], json.items[i], where + "/" + std::to_string(i));
}

// A line of a script: its id, type and text, and what else a line may hold.
AutomergeObjectId addLine(AutomergeDocument& doc, const AutomergeObjectId& list, qsizetype at, qint64 id,
                          const QString& type, const QString& text)
{
    // The result is dereferenced unchecked, so at must be an index the list accepts: at most its
    // present length.
    const auto line = *doc.insertObject(list, at, AutomergeObjectType::Map);
    EXPECT_TRUE(doc.put(line, QStringLiteral("id"), id).has_value());
    EXPECT_TRUE(doc.put(line, QStringLiteral("type"), type).has_value());
    // The text is an object of its own inside the line, not a string value, so it is made empty
    // first and then filled by a splice.
    const auto content = *doc.putObject(line, QStringLiteral("text"), AutomergeObjectType::Text);
    EXPECT_TRUE(doc.splice(content, 0, 0, text).has_value());
    return line;
}

// One document to compare: name labels its failures, and fill edits a fresh document whose
// "elements" list already exists.
struct Case {
    const char* name;
    std::function<void(AutomergeDocument&, const AutomergeObjectId& elements)> fill;
};

class AutomergeCompactTree : public AutomergeFixture {};

// Each case is built in a document, saved, and loaded into a separate package. There the same
// "tree" call is made for bytes and for JSON. The JSON result is the reference for both the
// compact reader and the document's own tree().
TEST_F(AutomergeCompactTree, GivesTheTreeTheJsonFormGivesForEveryDocument)
{
    // The repeated piece is 25 UTF-16 units long, the emoji counting as two, so the text has
    // 10,000 units.
    const QString longText = QString(QStringLiteral(u"a long line of action \U0001F3AC ")).repeated(400);
    const std::vector<Case> cases = {
        {"an empty list", [](AutomergeDocument&, const AutomergeObjectId&) {}},
        {"every kind of line",
         [](AutomergeDocument& doc, const AutomergeObjectId& elements) {
             const QStringList types = {u"sceneHeading"_qs, u"action"_qs,     u"character"_qs, u"parenthetical"_qs,
                                        u"dialogue"_qs,     u"transition"_qs, u"shot"_qs,      u"general"_qs,
                                        u"lyrics"_qs,       u"section"_qs,    u"synopsis"_qs,  u"note"_qs};
             // Index i is also the list length at that moment, so lines are appended in order and
             // get the ids 1 to 12.
             for (qsizetype i = 0; i < types.size(); ++i)
                 addLine(doc, elements, i, i + 1, types[i], u"line "_qs + types[i]);
         }},
        {"empty, long and astral texts",
         [&](AutomergeDocument& doc, const AutomergeObjectId& elements) {
             addLine(doc, elements, 0, 1, u"action"_qs, QString());
             addLine(doc, elements, 1, 2, u"action"_qs, longText);
             // Two surrogate pairs, a precomposed letter followed by a combining accent, and a
             // lone joiner: 9 UTF-16 units that must come back unchanged, neither normalized nor
             // trimmed.
             addLine(doc, elements, 2, 3, u"dialogue"_qs, QStringLiteral(u"\U0001F600\U00010348 \u00e9\u0301 \u200d"));
         }},
        {"marks, notes, versions and a hidden line",
         [](AutomergeDocument& doc, const AutomergeObjectId& elements) {
             const auto line = addLine(doc, elements, 0, 7, u"action"_qs, u"She runs."_qs);
             const auto marks = *doc.putObject(line, QStringLiteral("marks"), AutomergeObjectType::List);
             const auto bold = *doc.insertObject(marks, 0, AutomergeObjectType::Map);
             EXPECT_TRUE(doc.put(bold, QStringLiteral("style"), QStringLiteral("bold")).has_value());
             // The cast picks the signed integer kind of scalar; the range 0 to 3 covers "She".
             EXPECT_TRUE(doc.put(bold, QStringLiteral("start"), qint64(0)).has_value());
             EXPECT_TRUE(doc.put(bold, QStringLiteral("end"), qint64(3)).has_value());
             const auto notes = *doc.putObject(line, QStringLiteral("notes"), AutomergeObjectType::Map);
             const auto note = *doc.putObject(notes, QStringLiteral("n-1"), AutomergeObjectType::Map);
             const auto body = *doc.putObject(note, QStringLiteral("text"), AutomergeObjectType::Text);
             EXPECT_TRUE(doc.splice(body, 0, 0, QStringLiteral(u"check \U0001F4DD")).has_value());
             EXPECT_TRUE(doc.put(note, QStringLiteral("createdAt"), AutomergeTimestamp{1'700'000'000'000}).has_value());
             const auto versions = *doc.putObject(line, QStringLiteral("versions"), AutomergeObjectType::Map);
             EXPECT_TRUE(doc.put(versions, QStringLiteral("aaaa"), QStringLiteral("She walks.")).has_value());
             // The same map now holds a plain string under "aaaa" and a text object under "bbbb",
             // two kinds that both carry characters and must stay distinct in the tree.
             const auto other = *doc.putObject(versions, QStringLiteral("bbbb"), AutomergeObjectType::Text);
             EXPECT_TRUE(doc.splice(other, 0, 0, QStringLiteral("She flies.")).has_value());
             const auto hidden = addLine(doc, elements, 1, 8, u"action"_qs, u"Gone."_qs);
             EXPECT_TRUE(doc.put(hidden, QStringLiteral("deletedAs"), QStringLiteral("Gone.")).has_value());
             // List items need not be maps: a bare string and a null follow the two lines.
             EXPECT_TRUE(doc.insert(elements, 2, QStringLiteral("not a line")).has_value());
             EXPECT_TRUE(doc.insert(elements, 3, nullptr).has_value());
         }},
        {"every scalar",
         [](AutomergeDocument& doc, const AutomergeObjectId& elements) {
             const auto line = *doc.insertObject(elements, 0, AutomergeObjectType::Map);
             // The values sit where a lossy form would show. 18e18 is above the signed 64-bit
             // maximum, 9007199254740993 is 2^53 + 1 and would become ...992 as a double, and 0.0
             // must not turn into an integer. The keys "0", "10" and "9" sort differently as
             // strings and as numbers, which the comparison by position would notice.
             const QList<std::pair<QString, AutomergeScalar>> scalars = {
                 {u"0"_qs, qint64(0)},
                 {u"10"_qs, qint64(-3)},
                 {u"9"_qs, quint64(18'000'000'000'000'000'000ull)},
                 {u"__proto__"_qs, u"not a prototype"_qs},
                 {u"big"_qs, qint64(9'007'199'254'740'993)},
                 {u"least"_qs, std::numeric_limits<qint64>::min()},
                 {u"bytes"_qs, QByteArray("\x00\xff", 2)},
                 {u"no bytes"_qs, QByteArray()},
                 {u"counter"_qs, AutomergeCounter{-5}},
                 {u"f64"_qs, 1.5},
                 {u"whole f64"_qs, 0.0},
                 {u"true"_qs, true},
                 {u"null"_qs, nullptr},
                 {u"str"_qs, QString()},
                 {u"time"_qs, AutomergeTimestamp{-1}},
             };
             for (const auto& [key, value] : scalars)
                 EXPECT_TRUE(doc.put(line, key, value).has_value()) << key.toStdString();
             // The inner list and text stay empty, so nothing but their type tells them apart.
             const auto nested = *doc.putObject(line, u"nested"_qs, AutomergeObjectType::List);
             EXPECT_TRUE(succeeded(doc.insertObject(nested, 0, AutomergeObjectType::List)));
             EXPECT_TRUE(succeeded(doc.insertObject(nested, 1, AutomergeObjectType::Text)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument doc = newDocument();
        const auto elements =
            *doc.putObject(AutomergeObjectId::root(), QStringLiteral("elements"), AutomergeObjectType::List);
        c.fill(doc, elements);
        // There is always something to commit, even for the empty list, because making "elements"
        // is itself an edit.
        ASSERT_TRUE(doc.commit().has_value());
        const QByteArray saved = *doc.save();

        QString error;
        // Each case loads into a package of its own, so one case leaves nothing behind for the
        // next.
        std::unique_ptr<WasmPackage> package = WasmPackage::make(&error);
        ASSERT_TRUE(package) << error.toStdString();
        WasmHeap& h = package->heap();
        WasmHeap::Scope scope(h);
        auto loaded = package->load(h.bytes(saved), h.object());
        ASSERT_TRUE(loaded);
        // Reads once from the root map and once from the list itself, so the outermost node of the
        // compact form is not always a map.
        for (const QString& object : {AutomergeObjectId::root().text(), elements.text()}) {
            // Both calls below share these arguments, which leaves the form of the answer as the
            // only difference between them.
            const std::vector<WasmValue*> arguments = {h.string(object), WasmHeap::null(), WasmHeap::boolean(false)};
            auto bytes = WasmGlue::callForBytes(*package, u"tree"_qs, *loaded, arguments);
            auto json = WasmGlue::callForJson(*package, u"tree"_qs, *loaded, arguments);
            // Two layers are checked: that the call went through, and that its answer could be
            // taken in the form asked for.
            ASSERT_TRUE(bytes && *bytes && json && *json);
            // The reader refuses empty bytes anyway; checking here first gives that failure its
            // own message.
            ASSERT_FALSE((*bytes)->isEmpty()) << "every value here has a compact form";
            const auto compact = AutomergeForms::treeFromBytes(**bytes);
            const auto fromJson = AutomergeForms::tree(**json);
            ASSERT_TRUE(compact.has_value());
            ASSERT_TRUE(succeeded(fromJson));
            expectSameTree(*compact, *fromJson, object.toStdString());
            // Object ids survive saving and loading, so the id used in the package names the same
            // object in the original document.
            const auto read = doc.tree(*AutomergeObjectId::fromText(object));
            ASSERT_TRUE(succeeded(read));
            expectSameTree(*read, *fromJson, object.toStdString());
        }
        package->free(*loaded);
    }
}

// A compact tree of one map "1@aa" holding "k": the str "v".
QByteArray oneEntryMap()
{
    // Layout of the 30 bytes: tag at 0, id length at 1, id at 5, entry count at 13, key length at
    // 17, key at 21, value tag at 23, value length at 24, value at 28. The test below overwrites
    // bytes by these offsets, so a change here must be carried over there.
    QByteArray bytes;
    // Copies the number in the machine's own byte order; the edits below rely on the low byte
    // coming first.
    const auto put32 = [&](quint32 n) { bytes.append(reinterpret_cast<const char*>(&n), 4); };
    const auto text = [&](const QString& s) {
        // The length counts UTF-16 units, while the characters take two bytes each: "1@aa" is
        // written as 4, then 8 bytes.
        put32(quint32(s.size()));
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    bytes.append('m');
    text(u"1@aa"_qs);
    put32(1);
    text(u"k"_qs);
    bytes.append('s');
    text(u"v"_qs);
    return bytes;
}

// Works on bytes alone and needs no fixture. It has its own suite name because GoogleTest does not
// let TEST and TEST_F share one.
TEST(AutomergeCompactTreeForm, ReadsOnlyOneWholeTree)
{
    const QByteArray whole = oneEntryMap();
    const auto read = AutomergeForms::treeFromBytes(whole);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->entry(u"k"));
    EXPECT_EQ(read->entry(u"k")->value, AutomergeValue(u"v"_qs));
    EXPECT_EQ(read->object()->id, *AutomergeObjectId::fromText(u"1@aa"));

    QByteArray badId = whole;
    // Offset 5 is the low byte of the id's first character, so the length still fits and only the
    // id itself is wrong.
    badId[5] = 'x'; // "x@aa"
    QByteArray manyEntries = whole;
    // Offset 13 is the low byte of the entry count, which goes from 1 to 200 with just 13 bytes
    // left after it.
    manyEntries[13] = char(200);
    QByteArray unknownTag = whole;
    // Offset 23 is the tag of the value under "k", so the fault lies in a nested node and must
    // still refuse the whole tree.
    unknownTag[23] = 'q';
    QByteArray badBoolean;
    badBoolean.append('b').append(char(2));
    // Cutting one byte leaves half of the last character. The last case claims 0x7fffffff units, a
    // count that no longer fits a signed 32-bit number once doubled into bytes, with no bytes
    // behind it.
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"nothing", QByteArray()},
        {"cut short", whole.left(whole.size() - 1)},
        {"bytes after the tree", whole + 'n'},
        {"an id that does not read", badId},
        {"more entries than bytes", manyEntries},
        {"an unknown tag", unknownTag},
        {"a boolean that is neither", badBoolean},
        {"a text longer than what is left", QByteArray("x\xff\xff\xff\x7f", 5)},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(AutomergeForms::treeFromBytes(bytes).has_value()) << name;
}

} // namespace
