// Edits applied in one crossing leave a document exactly as the same writes made one by one, and are
// checked as those are.
#include "AutomergeTestSupport.h"

#include "automerge/AutomergeEdits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class AutomergeEditsTest : public AutomergeFixture {};

// Both documents commit with this same time. The commit time is part of the saved change, so
// taking the clock twice could make their bytes differ.
const QDateTime buildTime = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// A few lines of a script with every kind of write and scalar: made one by one, or gathered.
void writeOneByOne(AutomergeDocument& doc)
{
    // ASSERT_TRUE returns from the function it stands in, which is why this helper is void and
    // hands nothing back. The root map takes the list under "elements", and the id returned is
    // needed for the inserts below.
    auto elements = doc.putObject(AutomergeObjectId::root(), QStringLiteral("elements"), AutomergeObjectType::List);
    ASSERT_TRUE(succeeded(elements));
    for (int i = 0; i < 3; ++i) {
        auto line = doc.insertObject(*elements, i, AutomergeObjectType::Map);
        ASSERT_TRUE(succeeded(line));
        ASSERT_TRUE(succeeded(doc.put(*line, QStringLiteral("id"), qint64(1000000001 + i))));
        ASSERT_TRUE(succeeded(doc.put(*line, QStringLiteral("type"), QStringLiteral("action"))));
        auto text = doc.putObject(*line, QStringLiteral("text"), AutomergeObjectType::Text);
        ASSERT_TRUE(succeeded(text));
        ASSERT_TRUE(succeeded(doc.splice(*text, 0, 0, QStringLiteral("Line %1 — café 🎬").arg(i))));
        ASSERT_TRUE(succeeded(doc.splice(*text, 1, 2, QStringLiteral("I"))));
    }
    auto tags = doc.putObject(AutomergeObjectId::root(), QStringLiteral("tags"), AutomergeObjectType::List);
    ASSERT_TRUE(succeeded(tags));
    ASSERT_TRUE(succeeded(doc.insert(*tags, 0, QStringLiteral("night"))));
    ASSERT_TRUE(succeeded(doc.insert(*tags, 1, 2.5)));
    // Inserting at 0 pushes the earlier items along: the list ends as counter 3, "night", 2.5.
    ASSERT_TRUE(succeeded(doc.insert(*tags, 0, AutomergeCounter{3})));
    ASSERT_TRUE(
        succeeded(doc.put(AutomergeObjectId::root(), QStringLiteral("when"), AutomergeTimestamp{1700000000123})));
    // 2 to the power 60 lies above 9007199254740991, the largest integer a JavaScript number holds
    // safely, so this write covers the path for big integers.
    ASSERT_TRUE(succeeded(doc.put(AutomergeObjectId::root(), QStringLiteral("big"), quint64(1) << 60)));
    // The length is given because the first byte is zero: without it QByteArray would stop there
    // and hold nothing.
    ASSERT_TRUE(succeeded(doc.put(AutomergeObjectId::root(), QStringLiteral("bytes"), QByteArray("\x00\xff", 2))));
    ASSERT_TRUE(succeeded(doc.put(AutomergeObjectId::root(), QStringLiteral("none"), nullptr)));
    ASSERT_TRUE(succeeded(doc.put(AutomergeObjectId::root(), QStringLiteral("shared"), true)));
}

// Repeats writeOneByOne write for write, but only records the writes. The order has to stay the
// same in both functions, since operations are numbered in the order they are made and those
// numbers end up in object ids and saved bytes. Change one function and the other must follow.
AutomergeEdits gathered()
{
    AutomergeEdits edits;
    // Names an object that is already in the document. The other handles here come from putObject
    // and insertObject and stand for objects that will exist only once the batch is applied, yet
    // later edits can already write into them.
    const auto root = AutomergeEdits::existing(AutomergeObjectId::root());
    const auto elements = edits.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    for (int i = 0; i < 3; ++i) {
        const auto line = edits.insertObject(elements, i, AutomergeObjectType::Map);
        edits.put(line, QStringLiteral("id"), qint64(1000000001 + i));
        edits.put(line, QStringLiteral("type"), QStringLiteral("action"));
        const auto text = edits.putObject(line, QStringLiteral("text"), AutomergeObjectType::Text);
        edits.splice(text, 0, 0, QStringLiteral("Line %1 — café 🎬").arg(i));
        edits.splice(text, 1, 2, QStringLiteral("I"));
    }
    const auto tags = edits.putObject(root, QStringLiteral("tags"), AutomergeObjectType::List);
    edits.insert(tags, 0, QStringLiteral("night"));
    edits.insert(tags, 1, 2.5);
    edits.insert(tags, 0, AutomergeCounter{3});
    edits.put(root, QStringLiteral("when"), AutomergeTimestamp{1700000000123});
    edits.put(root, QStringLiteral("big"), quint64(1) << 60);
    edits.put(root, QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
    edits.put(root, QStringLiteral("none"), nullptr);
    edits.put(root, QStringLiteral("shared"), true);
    return edits;
}

TEST_F(AutomergeEditsTest, GatheredEditsMakeTheSameDocumentAsSingleWrites)
{
    // One actor serves both documents, because object ids and changes carry the actor. With two
    // actors the saved bytes could not match.
    const AutomergeActorId actor = actorId(QStringLiteral("a1").repeated(16));
    AutomergeDocument single = newDocument(actor);
    writeOneByOne(single);
    ASSERT_TRUE(succeeded(single.commit(QStringLiteral("Build"), buildTime)));

    AutomergeDocument batched = newDocument(actor);
    const AutomergeEdits edits = gathered();
    auto made = batched.apply(edits);
    ASSERT_TRUE(succeeded(made));
    ASSERT_TRUE(succeeded(batched.commit(QStringLiteral("Build"), buildTime)));

    EXPECT_EQ(made->size(), edits.madeCount());
    // One "elements" list, then a map and a text for each of three lines, then the "tags" list: 8
    // objects. Scalar writes and splices make no object and add no id.
    EXPECT_EQ(made->size(), 1 + 3 * 2 + 1);
    // The two fallbacks differ on purpose of the comparison: if both saves failed, an empty array
    // against "?" still fails the test.
    EXPECT_EQ(batched.save().value_or(QByteArray()), single.save().value_or(QByteArray("?")));
    // The ids given are the objects made, in order: the first is the list, the third the first line's text.
    auto elements = batched.get(AutomergeObjectId::root(), QStringLiteral("elements"));
    ASSERT_TRUE(succeeded(elements) && *elements);
    // The outer dereference opens the call's result, the inner one the optional that says whether
    // the key is there.
    EXPECT_EQ(std::get<AutomergeObject>(**elements).id, made->at(0));
    // Index 0 is the list, 1 the first line's map, 2 its text. Reading the text also proves both
    // splices went in, and in order.
    EXPECT_EQ(batched.text(made->at(2)).value_or(QString()), QStringLiteral("LIe 0 — café 🎬"));
    // Nothing gathered: nothing crosses, and the document is as it was.
    EXPECT_TRUE(succeeded(batched.apply(AutomergeEdits())));
    // The fallback of -1 keeps a failed call from passing as zero pending operations.
    EXPECT_EQ(batched.pendingOperations().value_or(-1), 0);
}

// A write its single call would refuse is refused before any edit goes in; the library's own refusal
// ends the rest, as a single write's would.
TEST_F(AutomergeEditsTest, RefusedEditsAreRefusedAsSingleWritesAre)
{
    // A handle for an existing object is not tied to one batch, so every batch in this test can
    // share it.
    const auto root = AutomergeEdits::existing(AutomergeObjectId::root());
    const struct {
        const char* what;
        std::function<void(AutomergeEdits&)> write;
    } refused[] = {
        {"a table", [&](AutomergeEdits& e) { e.putObject(root, QStringLiteral("t"), AutomergeObjectType::Table); }},
        {"a negative index",
         [&](AutomergeEdits& e) {
             // The inner call runs first and returns the handle of a list made in the same batch,
             // so the index is the only thing wrong with the insert.
             e.insert(e.putObject(root, QStringLiteral("l"), AutomergeObjectType::List), -1, true);
         }},
        {"a negative count",
         [&](AutomergeEdits& e) {
             e.splice(e.putObject(root, QStringLiteral("x"), AutomergeObjectType::Text), 0, -1, QString());
         }},
        {"a lone surrogate in a key", [&](AutomergeEdits& e) { e.put(root, QString(QChar(0xd800)), true); }},
        {"a lone surrogate in a value",
         [&](AutomergeEdits& e) { e.put(root, QStringLiteral("k"), QString(QChar(0xdc00))); }},
        {"a lone surrogate in a text",
         [&](AutomergeEdits& e) {
             e.splice(e.putObject(root, QStringLiteral("x"), AutomergeObjectType::Text), 0, 0, QString(QChar(0xd800)));
         }},
    };
    // Each case gets a fresh document and a batch whose first write is valid. That zero operations
    // are pending afterwards shows the whole batch is checked before its first write goes in,
    // rather than being stopped at the bad one.
    for (const auto& write : refused) {
        AutomergeDocument doc = newDocument();
        AutomergeEdits edits;
        edits.put(root, QStringLiteral("first"), qint64(1));
        write.write(edits);
        EXPECT_TRUE(failedWith(doc.apply(edits), AutomergeError::Kind::InvalidArgument)) << write.what;
        EXPECT_EQ(doc.pendingOperations().value_or(-1), 0) << write.what;
    }

    // An object named before any edit makes it.
    AutomergeEdits other;
    // The handle comes from another batch. In the batch "early" no edit has made an object yet, so
    // the handle points at nothing there and the apply is refused.
    const auto elsewhere = other.putObject(root, QStringLiteral("m"), AutomergeObjectType::Map);
    AutomergeEdits early;
    early.put(elsewhere, QStringLiteral("k"), true);
    AutomergeDocument doc = newDocument();
    EXPECT_TRUE(failedWith(doc.apply(early), AutomergeError::Kind::InvalidArgument));

    // The library refuses a splice into a map: the writes before it are in, none after.
    AutomergeEdits partly;
    // Here the arguments pass the check made beforehand, and the mistake shows only when the
    // splice meets a map. The writes already made are not taken back, so a caller that gets an
    // error from apply may hold a document with part of the batch in it.
    partly.put(root, QStringLiteral("before"), qint64(1));
    const auto map = partly.putObject(root, QStringLiteral("m"), AutomergeObjectType::Map);
    partly.splice(map, 0, 0, QStringLiteral("no"));
    partly.put(root, QStringLiteral("after"), qint64(2));
    auto applied = doc.apply(partly);
    ASSERT_FALSE(applied.has_value());
    // Terminated would be a different outcome from a refused write; the edits and the commit at
    // the end show the document still works.
    EXPECT_NE(applied.error().kind, AutomergeError::Kind::Terminated);
    // The get answers with an optional inside a result; value_or turns a failed call into an
    // absent value, leaving one question to ask.
    EXPECT_TRUE(doc.get(AutomergeObjectId::root(), QStringLiteral("before")).value_or(std::nullopt).has_value());
    EXPECT_FALSE(doc.get(AutomergeObjectId::root(), QStringLiteral("after")).value_or(std::nullopt).has_value());
    // The document goes on taking edits.
    AutomergeEdits later;
    later.put(root, QStringLiteral("later"), qint64(3));
    EXPECT_TRUE(succeeded(doc.apply(later)));
    EXPECT_TRUE(succeeded(doc.commit()));
}

} // namespace
