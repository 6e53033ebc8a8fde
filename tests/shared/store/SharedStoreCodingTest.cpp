/*
 * Pins the exact JSON bytes that the store's records, outbox entries and keys are written as, and
 * which bytes are accepted when they are read back. Most tests feed handwritten JSON to a reader,
 * then compare the parsed value or write it out again and compare the text, so key order, escaping
 * and left-out keys all matter. The remaining tests cover the helpers around that: splitting an
 * array into rows, tidying known keys, reading a generation from a file name and hashing an invite
 * address.
 */
#include "shared/store/NativeSharedInviteSeal.h"
#include "shared/store/NativeSharedStoreCoding.h"

#include <gtest/gtest.h>

namespace Coding = NativeSharedStoreCoding;

namespace {

// The extra text goes in just before the closing brace, so it has to bring its own leading comma.
QByteArray recordWith(const QByteArray& extra)
{
    return R"({"documentId":"d","generation":2,"lastSeq":5,"snapshotCt":"ct","savedAt":7)" + extra + "}";
}

} // namespace

// Bad optional numbers cost only themselves: the record still reads, without the unusable refusals
// and with -1 for an unusable revision.
TEST(SharedStoreCoding, RecordKeepsOnlyUsableSequenceNumbers)
{
    struct Case {
        const char* name;
        QByteArray extra;
        QList<qint64> refused;
        qint64 revisionSeen;
    };
    // Usable means a whole JSON number within 2^53 - 1 either side of zero. In the first case the
    // text "4", 5.5, null and 2^53 fall out, leaving 3 and -7. Order and duplicates are kept, as
    // the two 3s in "limits" show.
    const QList<Case> cases{
        {"mixed refusals", R"(,"refusedSeqs":[3,"4",5.5,null,9007199254740992,-7])", {3, -7}, -1},
        {"limits",
         R"(,"refusedSeqs":[9007199254740991,-9007199254740991,-9007199254740992,3,3])",
         {9007199254740991, -9007199254740991, 3, 3},
         -1},
        {"refusals not an array", R"(,"refusedSeqs":{"a":1},"revisionSeen":-3)", {}, -3},
        {"revision as text", R"(,"revisionSeen":"12")", {}, -1},
        {"revision at 2^53", R"(,"revisionSeen":9007199254740992)", {}, -1},
        {"lowest safe revision", R"(,"revisionSeen":-9007199254740991)", {}, -9007199254740991},
        {"revision null", R"(,"revisionSeen":null,"refusedSeqs":null)", {}, -1},
    };
    for (const Case& c : cases) {
        const auto record = Coding::readRecord(recordWith(c.extra));
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->refusedSeqs, c.refused) << c.name;
        EXPECT_EQ(record->revisionSeen, c.revisionSeen) << c.name;
        EXPECT_FALSE(record->attribution) << c.name;
    }
}

TEST(SharedStoreCoding, RecordWithoutARequiredKeyDoesNotRead)
{
    // Unlike the optional numbers, a required key that is missing, null, text in place of a number
    // or fractional refuses the whole record, as does input that is not an object.
    for (const QByteArray& bytes :
         {QByteArray(R"({"documentId":"d","generation":2,"lastSeq":5,"snapshotCt":"ct"})"),
          QByteArray(R"({"documentId":"d","generation":2,"lastSeq":"5","snapshotCt":"ct","savedAt":7})"),
          QByteArray(R"({"documentId":null,"generation":2,"lastSeq":5,"snapshotCt":"ct","savedAt":7})"),
          QByteArray(R"({"documentId":"d","generation":2.5,"lastSeq":5,"snapshotCt":"ct","savedAt":7})"),
          QByteArray(""), QByteArray("null"), QByteArray("[]")})
        EXPECT_FALSE(Coding::readRecord(bytes)) << bytes.constData();
}

TEST(SharedStoreCoding, RecordIsWrittenCompactSortedAndWithoutForeignKeys)
{
    const auto read = Coding::readRecord(recordWith(R"(,"refusedSeqs":[9],"extra":true,"attribution":{"x":1})"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->attribution) << "an attribution of the wrong shape reads as none";
    // The unknown key is gone, and revisionSeen appears as -1 although the input had none, because
    // it is written even at its default.
    EXPECT_EQ(
        Coding::write(*read),
        QByteArray(
            R"({"documentId":"d","generation":2,"lastSeq":5,"refusedSeqs":[9],"revisionSeen":-1,"savedAt":7,"snapshotCt":"ct"})"));

    // An attribution with two empty lists is present, not absent, so it is written with both
    // arrays and must survive the round trip.
    NativeSharedLocalRecord record{
        u"a/b"_qs, 3, 40, 12, {}, u"x/y"_qs, 1'700'000'000'123, NativeAttributionRecord{{}, {}}};
    const QByteArray bytes = Coding::write(record);
    // Slashes are written escaped, so a/b appears as a\/b; a writer that leaves them plain would
    // change the stored bytes.
    EXPECT_TRUE(bytes.startsWith(R"({"attribution":{"evidence":[],"seenHeads":[]},"documentId":"a\/b")"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"("refusedSeqs":[])"));
    EXPECT_FALSE(bytes.contains("shownCt")) << "no kept lines, no key";
    EXPECT_EQ(Coding::readRecord(bytes), record);

    record.shownCt = u"lines"_qs;
    const QByteArray withLines = Coding::write(record);
    // The key sits between savedAt and snapshotCt in the sorted order, so it is expected directly
    // before snapshotCt.
    EXPECT_TRUE(withLines.contains(R"("shownCt":"lines","snapshotCt":"x\/y")")) << withLines.constData();
    EXPECT_EQ(Coding::readRecord(withLines), record);
    EXPECT_EQ(Coding::readRecord(recordWith(R"(,"shownCt":7)"))->shownCt, QString())
        << "lines of the wrong kind read as none";
}

TEST(SharedStoreCoding, OutboxEntryFlagsAndForm)
{
    const NativeSharedOutboxEntry entry{u"d"_qs, u"b"_qs, 2, u"ct"_qs, 9, true, false};
    // attempted is written whatever its value, while unopenable is written only when true.
    EXPECT_EQ(Coding::write(entry),
              QByteArray(R"({"attempted":true,"batchId":"b","ct":"ct","documentId":"d","generation":2,"queuedAt":9})"));
    auto unopenable = entry;
    unopenable.unopenable = true;
    EXPECT_TRUE(Coding::write(unopenable).endsWith(R"("queuedAt":9,"unopenable":true})"));
    EXPECT_EQ(Coding::readEntry(Coding::write(unopenable)), unopenable);

    // Left without its closing brace so each case can append to it. A missing or null unopenable
    // reads as false, but one of the wrong kind refuses the entry, and so does a missing
    // attempted.
    const QByteArray base =
        R"({"attempted":false,"batchId":"b","ct":"ct","documentId":"d","generation":1,"queuedAt":1)";
    EXPECT_EQ(Coding::readEntry(QByteArray(base + "}"))->unopenable, false);
    EXPECT_EQ(Coding::readEntry(QByteArray(base + R"(,"unopenable":null})"))->unopenable, false);
    EXPECT_FALSE(Coding::readEntry(QByteArray(base + R"(,"unopenable":"yes"})")));
    EXPECT_FALSE(Coding::readEntry(R"({"batchId":"b","ct":"ct","documentId":"d","generation":1,"queuedAt":1})"));
}

TEST(SharedStoreCoding, SealedKeyWritesAbsentWrappersAsNull)
{
    // Absent wrappers are read as none and written as explicit nulls, the opposite of the known
    // keys below, which leave absent values out. A wrapper of the wrong kind refuses the key.
    const auto key = Coding::readKey(R"({"documentId":"d","generation":3,"wrappedKey":"w"})");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->wrappedBy);
    EXPECT_EQ(
        Coding::write(*key),
        QByteArray(R"({"documentId":"d","generation":3,"wrappedBy":null,"wrappedByKeyId":null,"wrappedKey":"w"})"));
    EXPECT_FALSE(Coding::readKey(R"({"documentId":"d","generation":3,"wrappedKey":"w","wrappedBy":4})"));
}

TEST(SharedStoreCoding, KnownKeyOptionalsAreLeftOutNeverNull)
{
    // Already in sorted key order, so a plain key must come back byte for byte.
    const QByteArray base =
        R"({"confirmed":false,"firstSeenAt":5,"keyId":"k","publicKey":"p","state":"trusted","userId":"u","version":1)";
    const auto plain = Coding::readKnownKey(QByteArray(base + "}"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->rank);
    EXPECT_EQ(Coding::write(*plain), QByteArray(base + "}"));

    struct Case {
        QByteArray extra;
        bool reads;
    };
    // Null is not accepted as absent here, so "rank":null refuses the key. An unlisted source or
    // state refuses it too, while an unknown key is ignored. The "lost" case puts a second state
    // after the one in the base text.
    for (const Case& c :
         {Case{R"(,"rank":null)", false}, Case{R"(,"rank":2)", true}, Case{R"(,"source":"mail")", false},
          Case{R"(,"source":"invite","seenIn":"d","noticeDismissed":true,"replacedAt":9)", true},
          Case{R"(,"state":"lost")", false}, Case{R"(,"unknown":[1])", true}})
        EXPECT_EQ(Coding::readKnownKey(QByteArray(base + c.extra + "}")).has_value(), c.reads) << c.extra.constData();

    const auto full =
        Coding::readKnownKey(QByteArray(base + R"(,"source":"invite","seenIn":"d","noticeDismissed":true,"rank":2})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(
        Coding::write(*full),
        QByteArray(
            R"({"confirmed":false,"firstSeenAt":5,"keyId":"k","noticeDismissed":true,"publicKey":"p","rank":2,"seenIn":"d","source":"invite","state":"trusted","userId":"u","version":1})"));
}

TEST(SharedStoreCoding, RowsAreSplitAtTheArraysOwnCommas)
{
    // Commas and brackets inside strings or nested values do not split, and the escaped quote does
    // not end its string. Outer white space is trimmed, the empty slot between two commas is
    // skipped, and each row keeps its own bytes unparsed.
    const QByteArray file = " [ {\"a\":\"x,]}\\\"[\"} ,\n\t[1,2] , 42,\"s,t\" , ,{\"b\":{}} ] ";
    EXPECT_EQ(Coding::rows(file), (QList<QByteArray>{"{\"a\":\"x,]}\\\"[\"}", "[1,2]", "42", "\"s,t\"", "{\"b\":{}}"}));
    EXPECT_TRUE(Coding::rows("[ ]").isEmpty());
    EXPECT_EQ(Coding::rows("[{\"a\":1},{\"b\":"), QList<QByteArray>{"{\"a\":1}"}) << "an element still open is dropped";
}

TEST(SharedStoreCoding, TidiedKeepsTheLastOfAPairInIdOrder)
{
    auto key = [](QString user, QString id, qint64 version) {
        NativeKnownKey k;
        k.userId = user;
        k.keyId = id;
        k.version = version;
        return k;
    };
    // The pair u1/k9 comes twice and the later version 2 wins. The order is by user, then key id:
    // u1/k1, u1/k9, u2/k2.
    const auto tidy = Coding::tidied({key(u"u2"_qs, u"k2"_qs, 1), key(u"u1"_qs, u"k9"_qs, 1),
                                      key(u"u1"_qs, u"k1"_qs, 1), key(u"u1"_qs, u"k9"_qs, 2)});
    ASSERT_EQ(tidy.size(), 3);
    EXPECT_EQ(tidy[0].keyId, u"k1"_qs);
    EXPECT_EQ(tidy[1].keyId, u"k9"_qs);
    EXPECT_EQ(tidy[1].version, 2);
    EXPECT_EQ(tidy[2].userId, u"u2"_qs);
}

TEST(SharedStoreCoding, FileNamesAsGenerations)
{
    struct Case {
        QString stem;
        std::optional<qint64> generation;
    };
    // A sign and leading zeros are fine, so "007" is 7, and the full qint64 range is accepted. One
    // past the maximum gives none instead of wrapping, and so do a leading space, a lone sign and
    // digits outside ASCII.
    for (const Case& c : {Case{u"3"_qs, 3}, Case{u"+4"_qs, 4}, Case{u"-2"_qs, -2}, Case{u"007"_qs, 7},
                          Case{u"9223372036854775807"_qs, std::numeric_limits<qint64>::max()},
                          Case{u"-9223372036854775808"_qs, std::numeric_limits<qint64>::min()},
                          Case{u"9223372036854775808"_qs, std::nullopt}, Case{u""_qs, std::nullopt},
                          Case{u"-"_qs, std::nullopt}, Case{u"1.5"_qs, std::nullopt}, Case{u" 1"_qs, std::nullopt},
                          Case{u"x"_qs, std::nullopt}, Case{u"٣"_qs, std::nullopt}})
        EXPECT_EQ(Coding::generationOf(c.stem), c.generation) << c.stem.toStdString();
}

TEST(SharedStoreCoding, InviteSealHashesTheNormalisedAddress)
{
    // Outer spaces, the tab and capitals are removed before hashing, so both spellings give one
    // seal and count as the same invitation address.
    const QString seal = NativeSharedInviteSeal::hash(u"ada@example.com"_qs);
    EXPECT_EQ(seal.size(), 64);
    EXPECT_EQ(NativeSharedInviteSeal::hash(u"  Ada@Example.COM\t"_qs), seal);
    // Every unusable address shares the hash of the empty text.
    EXPECT_EQ(NativeSharedInviteSeal::hash(u"no at sign"_qs),
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_qs);
}
