/*
 * Checks how binary Automerge changes are read, from single numbers up to whole histories. The
 * helpers build bytes from the inside out: numbers make columns, columns make a change body, and a
 * body is wrapped into a chunk, plain or deflated. The first tests feed such handmade bytes to
 * NativeAttribution and NativeChangeOps to reach limits and malformed input. The later ones take
 * changes from AutomergeDocument and compare the result with the library's own ids and hashes,
 * then with what a Node.js script decodes from the same file.
 */
#include "../SharedModelTestSupport.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeChangeOps.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// Chunks open with these four bytes. After them come a four-byte checksum, a type byte, the body's
// length and the body.
const QByteArray magic = QByteArray::fromHex("856f4a83");
const QByteArray actorBytes = QByteArray::fromHex("0a0b0c0d");
// Must stay the hex form of actorBytes, because decoded actors and object ids are compared with it
// as text.
const QString actorText = u"0a0b0c0d"_qs;

QByteArray uleb(quint64 value)
{
    return SharedAutomerge::ulebBytes(value);
}

// Signed LEB128: seven bits a byte, lowest first, with 0x80 set while more follow. The last byte's
// 0x40 bit is the sign, so a number ends only when that bit agrees with what is left. -2 fits in
// 7e, but 64 needs c0 00, as 40 alone would read as -64.
QByteArray sleb(qint64 value)
{
    QByteArray out;
    while (true) {
        const quint8 low = quint8(value & 0x7F);
        value >>= 7;
        const bool done = (value == 0 && !(low & 0x40)) || (value == -1 && (low & 0x40));
        out.append(char(done ? low : low | 0x80));
        if (done)
            return out;
    }
}

// The checksum is left as four zero bytes. chunks, body, decode and snapshotActors take such a
// chunk in these tests, whereas rowChanges compares the checksum and needs bytes that come from
// the library.
QByteArray chunk(quint8 type, const QByteArray& body)
{
    return magic + QByteArray(4, '\0') + char(type) + uleb(quint64(body.size())) + body;
}

// One encoded column: the number that tells the reader what it holds, and its bytes. Below, 1 and
// 2 are the actor and counter of the object acted on and 0x42 is the action; adding 0x08 marks the
// data as deflated.
struct Column {
    quint64 kind;
    QByteArray data;
};

// A change body by hand: no dependencies, our actor, the other actors, and the given columns.
QByteArray changeBody(quint64 startOp, const QList<Column>& columns, const QList<QByteArray>& others = {})
{
    // The order is fixed, since nothing in the body labels these fields: dependency count, actor,
    // sequence number 1, first operation, time 0, an empty message, then the number of other
    // actors. Time is the one signed number here.
    QByteArray body = uleb(0) + uleb(quint64(actorBytes.size())) + actorBytes + uleb(1) + uleb(startOp) + sleb(0)
        + uleb(0) + uleb(quint64(others.size()));
    for (const QByteArray& other : others)
        body += uleb(quint64(other.size())) + other;
    body += uleb(quint64(columns.size()));
    // All the kinds and lengths come before any data, so the reader finds a column by adding up
    // the lengths ahead of it. Both loops must walk the columns in the same order.
    for (const Column& column : columns)
        body += uleb(column.kind) + uleb(quint64(column.data.size()));
    for (const Column& column : columns)
        body += column.data;
    return body;
}

// Negative window bits give a raw deflate stream, without the zlib header and trailer.
// deflateBound sizes the buffer for the worst case, so one Z_FINISH call is enough. The unused
// tail is cut off afterwards, or its zeros would be counted as part of the chunk or column.
QByteArray deflated(const QByteArray& plain)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A run of `count` copies of `value`.
QByteArray repeated(qint64 count, quint64 value)
{
    return sleb(count) + uleb(value);
}

class ChangeOpsTest : public SharedModelFixture {};

TEST_F(ChangeOpsTest, UnsignedNumbersStopBelowTwoToTheFiftyThird)
{
    struct Case {
        QByteArray bytes;
        std::optional<quint64> value;
    };
    // ac02 is 0x2c + 2 * 128 = 300. Seven ff bytes give 49 set bits and 0f four more, which makes
    // 2^53 - 1; with 10 in place of 0f, bit 53 is set and the number is refused. The nine-byte
    // case is 2^56. A lone 80 promises a byte that does not come.
    const QList<Case> cases = {
        {QByteArray::fromHex("00"), 0},
        {QByteArray::fromHex("ac02"), 300},
        {QByteArray::fromHex("ffffffffffffff0f"), (quint64(1) << 53) - 1},
        {QByteArray::fromHex("ffffffffffffff10"), std::nullopt},
        {QByteArray::fromHex("808080808080808001"), std::nullopt},
        {QByteArray::fromHex("80"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The reader moves this past the number, so that calls can follow one another through a
        // buffer. Where it stands after a refusal is not checked.
        qsizetype at = 0;
        EXPECT_EQ(NativeAttribution::uleb(c.bytes, at), c.value) << c.bytes.toHex().toStdString();
        if (c.value)
            EXPECT_EQ(at, c.bytes.size());
    }
}

TEST_F(ChangeOpsTest, ActorIdsAreEvenRunsOfLowerCaseDigits)
{
    // 32 digits pass. The refusals are, in turn, an empty id, one of 130 digits, an odd count and
    // a capital letter.
    EXPECT_TRUE(NativeAttribution::isActorId(QString(32, u'a')));
    EXPECT_FALSE(NativeAttribution::isActorId(QString()));
    EXPECT_FALSE(NativeAttribution::isActorId(QString(130, u'0')));
    EXPECT_FALSE(NativeAttribution::isActorId(u"abc"_qs));
    EXPECT_FALSE(NativeAttribution::isActorId(u"0A"_qs));
    EXPECT_EQ(NativeAttribution::hex(QByteArray::fromHex("0aff")), u"0aff"_qs);
}

TEST_F(ChangeOpsTest, TheContainerMustEndWhereItsLastChunkEnds)
{
    const QByteArray one = chunk(1, changeBody(1, {}));
    // One plain chunk and one deflated chunk with the same body, so both types go through the same
    // walk.
    const QByteArray two = one + chunk(2, deflated(changeBody(1, {})));
    const auto list = NativeChangeOps::chunks(two);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).type, 1);
    // Ranges are half open and count from the start of the container. The first covers the header
    // too, from 0 up to one.size(), which is where the second begins.
    EXPECT_EQ(list->at(0).whole, (NativeChangeOps::Range{0, one.size()}));
    EXPECT_EQ(list->at(1).whole.end, two.size());
    EXPECT_EQ(list->at(1).type, 2);

    // Five stray bytes after the last chunk refuse the whole list, not just the tail.
    EXPECT_FALSE(NativeChangeOps::chunks(QByteArray(two + QByteArray(5, '\1'))).has_value());
    EXPECT_FALSE(NativeChangeOps::chunks(QByteArray()).has_value());
    // body wants exactly one change chunk: two in a row are refused, and so is a chunk of type 0.
    // For type 2 it gives the inflated bytes, which is why the last line can compare with the
    // plain body.
    EXPECT_FALSE(NativeChangeOps::body(two).has_value());
    EXPECT_FALSE(NativeChangeOps::body(chunk(0, QByteArray(4, '\0'))).has_value());
    EXPECT_EQ(NativeChangeOps::body(two.sliced(list->at(1).whole.begin)), changeBody(1, {}));
}

TEST_F(ChangeOpsTest, DecodingListsTheObjectsActedOnAndMade)
{
    // Operation 3 of a change starting at 10 makes a text inside object 7@actor; the others act on the root.
    const QByteArray actorColumn = sleb(0) + uleb(3) + repeated(1, 0);
    // Row by row this pairs with the actor column. The first three rows are null in both, which
    // means the root; the fourth has counter 7 and actor index 0, the change's own actor, so it
    // reads as 7@0a0b0c0d.
    const QByteArray counterColumn = sleb(0) + uleb(3) + repeated(1, 7);
    // Three rows of action 1 and one of action 4, which makes a text. Rows are numbered from
    // startOp, so the fourth is operation 10 + 3 = 13 and its object is 13@0a0b0c0d.
    const QByteArray actionColumn = repeated(3, 1) + repeated(1, 4);
    const auto change =
        NativeChangeOps::decode(chunk(1, changeBody(10, {{1, actorColumn}, {2, counterColumn}, {0x42, actionColumn}})));
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->actor, actorText);
    EXPECT_EQ(change->startOp, 10u);
    EXPECT_EQ(change->objects, (QSet<QString>{u"_root"_qs, u"7@0a0b0c0d"_qs, u"13@0a0b0c0d"_qs}));

    // Actor index 1 names the first other actor; 2 is beyond a table of one.
    const QByteArray other = QByteArray::fromHex("ff01");
    const auto byOther =
        NativeChangeOps::decode(chunk(1, changeBody(1, {{1, repeated(1, 1)}, {2, repeated(1, 5)}}, {other})));
    ASSERT_TRUE(byOther.has_value());
    // Without an action column no row makes an object, and no row here is null, so neither a new
    // id nor _root joins the set.
    EXPECT_EQ(byOther->objects, (QSet<QString>{u"5@ff01"_qs}));
    EXPECT_FALSE(NativeChangeOps::decode(chunk(1, changeBody(1, {{1, repeated(1, 2)}, {2, repeated(1, 5)}}, {other})))
                     .has_value());

    // A deflated column reads as its plain form; one of no bytes is refused.
    const auto compressed = NativeChangeOps::decode(chunk(1, changeBody(10, {{0x42 | 0x08, deflated(actionColumn)}})));
    ASSERT_TRUE(compressed.has_value());
    // The deflated column holds the same four rows as before, so the fourth again makes object 13.
    EXPECT_TRUE(compressed->objects.contains(u"13@0a0b0c0d"_qs));
    EXPECT_FALSE(NativeChangeOps::decode(chunk(1, changeBody(10, {{0x42 | 0x08, QByteArray()}}))).has_value());
    // A change without operations is valid and touches nothing, unlike empty input, which is no
    // change at all.
    EXPECT_TRUE(NativeChangeOps::decode(chunk(1, changeBody(10, {})))->objects.isEmpty());
    EXPECT_FALSE(NativeChangeOps::decode(QByteArray()).has_value());
}

TEST_F(ChangeOpsTest, RunLengthColumnsKeepToTheirLimit)
{
    // The second argument is the most rows a column may give. Five copies break a limit of 4,
    // while exactly four are accepted.
    EXPECT_FALSE(NativeChangeOps::runLength(repeated(5, 1), 4).has_value());
    EXPECT_EQ(NativeChangeOps::runLength(repeated(4, 1), 4)->size(), 4);
    // A negative count announces that many separate values, here 3 and 4. A count of 0 is followed
    // by a number of nulls, here 2, so the column has four rows.
    const auto mixed = NativeChangeOps::runLength(QByteArray(sleb(-2) + uleb(3) + uleb(4) + sleb(0) + uleb(2)), 10);
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(*mixed, (QList<std::optional<quint64>>{3, 4, std::nullopt, std::nullopt}));
    // Nulls count towards the limit as well, so 11 of them are too many for 10.
    EXPECT_FALSE(NativeChangeOps::runLength(QByteArray(sleb(0) + uleb(11)), 10).has_value());
    // Three values are announced and one follows. The next case gives a count of 2 with no value
    // to repeat. Both end too early and are refused.
    EXPECT_FALSE(NativeChangeOps::runLength(QByteArray(sleb(-3) + uleb(1)), 10).has_value());
    EXPECT_FALSE(NativeChangeOps::runLength(sleb(2), 10).has_value());
    // No bytes mean no rows, which is a result and not a failure.
    EXPECT_TRUE(NativeChangeOps::runLength(QByteArray(), 0)->isEmpty());
}

// A delta column sums its steps, a repeated step stepping each time; nulls leave the sum as it is.
TEST_F(ChangeOpsTest, DeltaColumnsSumTheirSteps)
{
    // Three steps of 2 give 2, 4 and 6, then comes one null. The separate steps 5 and -4 go on
    // from 6 to 11 and 7.
    const auto summed =
        NativeChangeOps::deltas(QByteArray(sleb(3) + sleb(2) + sleb(0) + uleb(1) + sleb(-2) + sleb(5) + sleb(-4)), 10);
    ASSERT_TRUE(summed.has_value());
    EXPECT_EQ(*summed, (QList<std::optional<quint64>>{2, 4, 6, std::nullopt, 11, 7}));
    // The steps 1 and -2 would end at -1, and a sum below zero is refused.
    EXPECT_FALSE(NativeChangeOps::deltas(QByteArray(sleb(-2) + sleb(1) + sleb(-2)), 10).has_value());
    EXPECT_FALSE(NativeChangeOps::deltas(QByteArray(sleb(4) + sleb(1)), 3).has_value());
    // The first step is the largest signed 64-bit number, so adding 1 to it would overflow. The
    // column has to be refused, not wrapped round.
    EXPECT_FALSE(NativeChangeOps::deltas(
                     QByteArray(sleb(-1) + sleb(std::numeric_limits<qint64>::max()) + sleb(-1) + sleb(1)), 10)
                     .has_value());
}

TEST_F(ChangeOpsTest, RealChangesReadAsTheLibraryMadeThem)
{
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    const auto text = take(doc.putObject(AutomergeObjectId::root(), u"title"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(doc.splice(text, 0, 0, u"Act"_qs).has_value());
    take(doc.commit());
    // Empty heads ask for the whole history, which is a single change because there was one
    // commit.
    const QByteArray encoded = take(doc.encodeChangesSince(AutomergeHeads()));
    const auto change = NativeChangeOps::decode(encoded);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->actor, doc.actor().hex());
    EXPECT_TRUE(change->objects.contains(u"_root"_qs));
    // The library's object ids and the decoder's must be the same "counter@actor" text, or touched
    // objects could not be looked up in a document.
    EXPECT_TRUE(change->objects.contains(text.text()));

    // The row reader checks each checksum and hashes a compressed chunk as its plain change.
    const auto rows = NativeAttribution::rowChanges(encoded);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().actor, doc.actor().hex());
    // With one change in the history, the document's only head is that change's hash.
    EXPECT_EQ(rows->first().hash, *take(doc.heads()).begin());
    const QByteArray plainBody = *NativeChangeOps::body(encoded);
    // Keeps the marker and the checksum and replaces the type byte. The checksum still holds
    // because it is taken over the plain form of the change, not over the deflated bytes.
    QByteArray packed = encoded.first(8) + char(2);
    packed += uleb(quint64(deflated(plainBody).size())) + deflated(plainBody);
    const auto packedRows = NativeAttribution::rowChanges(packed);
    ASSERT_TRUE(packedRows.has_value());
    EXPECT_EQ(packedRows->first().hash, rows->first().hash);
    QByteArray altered = encoded;
    // Byte 5 lies inside the checksum, at bytes 4 to 7, so the change itself is untouched and only
    // the comparison can fail.
    altered[5] = char(altered[5] ^ 0x01);
    EXPECT_FALSE(NativeAttribution::rowChanges(altered).has_value());

    // A saved document lists its actors, the table's and those of change chunks after it, sorted.
    const QByteArray saved = take(doc.save());
    EXPECT_EQ(NativeAttribution::snapshotActors(saved), QStringList{doc.actor().hex()});
    EXPECT_EQ(NativeAttribution::snapshotActors(QByteArray(saved + chunk(1, changeBody(1, {})))),
              (QStringList{actorText, doc.actor().hex()}));
    // The packed change has the same actor as the document, and that actor is listed once.
    EXPECT_EQ(NativeAttribution::snapshotActors(QByteArray(saved + packed)), QStringList{doc.actor().hex()});
    // Changes alone are not a saved document, so they are refused even though their actor could be
    // read.
    EXPECT_FALSE(NativeAttribution::snapshotActors(encoded).has_value());
    EXPECT_FALSE(NativeAttribution::snapshotActors(QByteArray()).has_value());
}

// Another client decodes the same changes: every chunk of two writers' history reads with the actor, first
// operation, hash, objects, operation count and deletions it gives.
TEST_F(ChangeOpsTest, ChangesReadAsAnotherClientDecodesThem)
{
    AutomergeDocument a = take(AutomergeDocument::create(host, actor('a')));
    const auto lines = take(a.putObject(AutomergeObjectId::root(), u"lines"_qs, AutomergeObjectType::List));
    const auto first = take(a.insertObject(lines, 0, AutomergeObjectType::Map));
    const auto text = take(a.putObject(first, u"text"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(a.splice(text, 0, 0, u"INT. ROOM \U0001F3AC"_qs).has_value());
    take(a.commit());
    AutomergeDocument b = take(a.fork(actor('b')));
    ASSERT_TRUE(b.splice(text, 4, 1, u"-"_qs).has_value());
    const auto second = take(b.insertObject(lines, 1, AutomergeObjectType::Map));
    take(b.putObject(second, u"text"_qs, AutomergeObjectType::Text));
    take(b.commit());
    // Made before the merge, so this change and b's stand side by side in the history instead of
    // one following the other.
    ASSERT_TRUE(a.put(first, u"type"_qs, AutomergeScalar(u"heading"_qs)).has_value());
    take(a.commit());
    ASSERT_TRUE(a.merge(b).has_value());
    ASSERT_TRUE(a.splice(text, 0, 3, QString()).has_value());
    take(a.commit());
    // Deletions of a character outside the basic plane, a line and a map key, and a run of characters.
    ASSERT_TRUE(a.splice(text, 8, 2, QString()).has_value());
    ASSERT_TRUE(a.remove(lines, qint64(1)).has_value());
    ASSERT_TRUE(a.remove(first, u"type"_qs).has_value());
    take(a.commit());
    ASSERT_TRUE(a.splice(text, 0, 4, u"EXT"_qs).has_value());
    take(a.commit());
    const QByteArray encoded = take(a.encodeChangesSince(AutomergeHeads()));

    // A missing Node.js fails the test instead of skipping it.
    const QString node = QStandardPaths::findExecutable(u"node"_qs);
    ASSERT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
    QTemporaryDir folder;
    QFile file(folder.filePath(u"changes"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded);
    file.close();
    QProcess process;
    // The script gets the path of the Automerge package and the file of changes, and prints a JSON
    // array with one entry for each change.
    process.start(node,
                  {QwTest::sourceDir() + u"/tests/shared/authorship/ChangeOpsNode.cjs"_qs,
                   QwTest::sourceDir() + u"/third_party/automerge/node_modules/@automerge/automerge"_qs,
                   file.fileName()});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray decoded = QJsonDocument::fromJson(process.readAllStandardOutput()).array();

    const auto chunks = NativeChangeOps::chunks(encoded);
    const auto rows = NativeAttribution::rowChanges(encoded);
    ASSERT_TRUE(chunks && rows);
    // Five commits by a and one by b. The loop pairs entries by position, so all three lists must
    // be equally long and in file order.
    ASSERT_EQ(decoded.size(), 6);
    ASSERT_EQ(chunks->size(), decoded.size());
    ASSERT_EQ(rows->size(), decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QJsonObject theirs = decoded[i].toObject();
        const NativeChangeOps::Chunk& where = chunks->at(i);
        // decode takes a single chunk, so each one is cut out by its whole range, header included.
        const auto ours = NativeChangeOps::decode(
            QByteArrayView(encoded).sliced(where.whole.begin, where.whole.end - where.whole.begin));
        ASSERT_TRUE(ours.has_value()) << i;
        // A set has no fixed order, so our ids are sorted. The script's list is compared as it
        // arrives and must already be sorted.
        QStringList objects(ours->objects.begin(), ours->objects.end());
        objects.sort();
        QStringList expected;
        for (const QJsonValue& object : theirs[u"objects"_qs].toArray())
            expected.append(object.toString());
        EXPECT_EQ(ours->actor, theirs[u"actor"_qs].toString()) << i;
        EXPECT_EQ(qint64(ours->startOp), theirs[u"startOp"_qs].toInteger()) << i;
        EXPECT_EQ(objects, expected) << i;
        EXPECT_EQ(qint64(ours->operations), theirs[u"operations"_qs].toInteger()) << i;
        // Deletions are pairs of strings, compared in order and without sorting, so the decoder
        // must give them in the same order as the script.
        QList<NativeChangeOps::Deletion> deletions;
        for (const QJsonValue& deletion : theirs[u"deletions"_qs].toArray())
            deletions.append({deletion[0].toString(), deletion[1].toString()});
        EXPECT_EQ(ours->deletions, deletions) << i;
        EXPECT_EQ(rows->at(i).actor, theirs[u"actor"_qs].toString()) << i;
        EXPECT_EQ(rows->at(i).hash.hex(), theirs[u"hash"_qs].toString()) << i;
    }
}

} // namespace
