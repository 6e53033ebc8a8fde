// The shown lines as a record keeps them: read back whole at the heads they were kept at, and nothing at
// any other heads or from bytes that are not whole.
#include "ShownLinesTestSupport.h"

#include "shared/engine/ShownLinesRecord.h"

#include <gtest/gtest.h>

namespace {

// Each character becomes one hash by filling all 64 hex digits with it, so headsOf({'a', 'b'})
// holds the hash of 64 a's and the hash of 64 b's. The characters must be hex digits, since the
// result of fromHex is dereferenced unchecked.
AutomergeHeads headsOf(std::initializer_list<char> digits)
{
    QList<AutomergeChangeHash> hashes;
    for (const char digit : digits)
        hashes.append(*AutomergeChangeHash::fromHex(QString(64, QChar::fromLatin1(digit))));
    return AutomergeHeads(hashes);
}

// Every field a line can carry, on lines built by hand: restored marks, versions, hidden entries.
ShownLines everyField()
{
    // The text mixes two-byte, three-byte and four-byte UTF-8 characters; the last one takes a
    // surrogate pair in a QString, so a record that counts characters wrongly would not read back
    // equal.
    ScreenplayElement plain(1, u"action"_qs, u"Rain on the café window — 𝄞."_qs);
    ScreenplayElement dressed(2, u"dialogue"_qs, u"If you knock, knock.\nOtherwise go."_qs);
    dressed.setDualDialogue(DualDialogueSide::Left);
    dressed.setSceneNumber(u"12A"_qs);
    EXPECT_TRUE(dressed.setElementWidth(3.25));
    EXPECT_TRUE(dressed.setFirstLineIndent(-0.125));
    // A third has no exact binary or short decimal form, unlike 3.25 and -0.125, so a record that
    // rounded its numbers would fail the comparison here.
    EXPECT_TRUE(dressed.setIndentLeft(1.0 / 3));
    dressed.setOmitted(false);
    dressed.setPageBreakBefore(true);
    dressed.setRevised(true);
    // Unknown fields must survive with their nesting, down to a null inside an array.
    dressed.setUnknownFields(JSONObject{
        {u"colour"_qs, JSONValue(u"blue"_qs)},
        {u"nested"_qs, JSONValue(JSONObject{{u"list"_qs, JSONValue(JSONArray{JSONValue(1.5), JSONValue()})}})}});
    ScreenplayElement empty(3, QString(), QString());

    ShownLines lines;
    const NativeObjectIdentity a{QByteArray("\x01\x02", 2)}, b{QByteArray("\x03", 1)}, c{QByteArray("\x04", 1)},
        hidden{QByteArray("\x05", 1)};
    // Five entries in list order: the empty slot stands for an entry that is no line, and hidden
    // is a line that is listed but has no element in shown.
    lines.items = {a, std::nullopt, b, hidden, c};
    lines.listed = {a, b, c, hidden};
    lines.shown.insert(a, NativeVisibleElement{plain, false, {}});
    lines.shown.insert(b,
                       NativeVisibleElement{dressed, true, {{u"v1"_qs, u"Earlier words"_qs}, {u"v2"_qs, QString()}}});
    lines.shown.insert(c, NativeVisibleElement{empty, false, {}});
    // The elements are not filled by hand, so this has to run after items and shown are complete;
    // the tests expect three elements from the five items.
    lines.recompute();
    return lines;
}

} // namespace

TEST(ShownLinesRecord, LinesReadBackWholeOnlyAtTheHeadsTheyWereKeptAt)
{
    const AutomergeHeads heads = headsOf({'a', 'b'});
    const ShownLines lines = everyField();
    const auto bytes = ShownLinesRecord::write(lines, heads);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(bytes->startsWith("\x85\x6f\x4a\x83")); // never an Automerge document's magic

    const auto read = ShownLinesRecord::read(*bytes, heads);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, lines);
    ASSERT_EQ(read->elements.size(), 3);
    for (qsizetype i = 0; i < read->elements.size(); ++i)
        EXPECT_TRUE(ShownLines::sameShown(read->elements[i], lines.elements[i])) << i;

    // The heads in another order are the same heads; any other heads are not.
    EXPECT_TRUE(ShownLinesRecord::read(*bytes, headsOf({'b', 'a'})).has_value());
    // A subset of the heads, a set with one head replaced and no heads at all are each refused.
    EXPECT_FALSE(ShownLinesRecord::read(*bytes, headsOf({'a'})).has_value());
    EXPECT_FALSE(ShownLinesRecord::read(*bytes, headsOf({'a', 'c'})).has_value());
    EXPECT_FALSE(ShownLinesRecord::read(*bytes, AutomergeHeads()).has_value());
}

TEST(ShownLinesRecord, BytesThatAreNotWholeReadAsNothing)
{
    const AutomergeHeads heads = headsOf({'c'});
    const QByteArray bytes = *ShownLinesRecord::write(everyField(), heads);
    QByteArray otherMagic = bytes;
    // The last of the eight magic bytes changes, so the first seven still match.
    otherMagic[7] = '9';
    QByteArray flipped = bytes;
    // One flipped bit in the middle leaves the length and the magic right, so the damage has to be
    // noticed from the contents.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"the magic alone", bytes.first(8)},
        {"another format's magic", otherMagic},
        {"cut short", bytes.first(bytes.size() - 5)},
        {"a byte changed", flipped},
    };
    // The heads are the ones the bytes were written at, so a refusal here cannot come from the
    // heads.
    for (const auto& entry : cases)
        EXPECT_FALSE(ShownLinesRecord::read(entry.bytes, heads).has_value()) << entry.what;
}

TEST(ShownLinesRecord, LinesOfADocumentReadBackAsARebuildReadsThem)
{
    auto host = take(AutomergeHost::forThisThread());
    QuirewellDocumentModel model =
        script({line(1, u"INT. KITCHEN - NIGHT"_qs, u"sceneHeading"_qs), line(2, u"MARA"_qs, u"character"_qs),
                line(3, u"Knock, then."_qs, u"dialogue"_qs)});
    auto doc = take(NativeSharedScriptModel::create(model, u"user-1"_qs, u"one@example.com"_qs,
                                                    *AutomergeActorId::fromHex(u"aaaa0000"_qs), fixedTime()));
    const ShownLines lines = rebuilt(doc);
    const AutomergeHeads heads = take(doc.heads());
    const auto read = ShownLinesRecord::read(*ShownLinesRecord::write(lines, heads), heads);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, lines);

    // Lines read without identities are never kept.
    ShownLines uncached;
    // The lookup finds no identity for any object. The rebuild still succeeds but marks the lines
    // uncached, and that mark is what the next checks rely on.
    ASSERT_TRUE(uncached.rebuild(doc, [](const AutomergeObjectId&) { return std::optional<NativeObjectIdentity>(); }));
    ASSERT_TRUE(uncached.uncached);
    EXPECT_FALSE(ShownLinesRecord::write(uncached, heads).has_value());
}
