/*
 * Assembles Automerge chunks byte by byte and checks how chunks(), changes() and changeBytes()
 * split, hash and reject them. The helpers build on each other: contents get a checksum, then a
 * frame, and can be deflated in between, so a test can break one part and leave the rest correct.
 * The last tests check inflate() at its size limit and the ULEB length encoding by themselves.
 */
#include "crypto/E2EEDigest.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include "SharedTestSupport.h"

#include <zlib.h>

using namespace SharedAutomerge;

namespace {

// Layout: 4 bytes magic, 4 bytes checksum, 1 byte type, the ULEB length of the stored bytes, then
// those bytes. The checksum is passed in separately because a compressed chunk carries that of its
// uncompressed contents.
QByteArray framed(quint8 type, const QByteArray& stored, const QByteArray& checksum)
{
    return QByteArray("\x85\x6f\x4a\x83", 4) + checksum + QByteArray(1, char(type)) + ulebBytes(quint64(stored.size()))
        + stored;
}

// The first four bytes of SHA-256 over type, length and contents. The type is fixed at 1, also
// when the result goes into a type 2 frame, which gives both forms of a change the same hash.
QByteArray checksumOf(const QByteArray& contents)
{
    return E2EEDigest::sha256({QByteArray(1, '\x01'), ulebBytes(quint64(contents.size())), contents}).first(4);
}

// An uncompressed change chunk with these contents (deps count, deps, then anything).
QByteArray changeChunk(const QByteArray& contents)
{
    return framed(1, contents, checksumOf(contents));
}

// Negative window bits make zlib write a raw deflate stream, without its header and trailer.
QByteArray deflateRaw(const QByteArray& plain, int level = Z_BEST_COMPRESSION)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible output size, so the single deflate call with
    // Z_FINISH has room to complete; the array is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray contentsWithDeps(const QList<QByteArray>& deps, const QByteArray& rest)
{
    QByteArray contents = ulebBytes(quint64(deps.size()));
    for (const auto& dep : deps)
        contents += dep;
    return contents + rest;
}

} // namespace

TEST(SharedAutomergeChunks, GenesisIsOneChunkWithoutDeps)
{
    const auto parsed = chunks(sharedRootChange());
    ASSERT_TRUE(ok(parsed));
    ASSERT_EQ(parsed->size(), 1);
    EXPECT_TRUE(parsed->first().deps.isEmpty());
    EXPECT_EQ(parsed->first().begin, 0);
    // 34 bytes are a 10-byte header (4 + 4 + 1 + 1) and 24 bytes of contents.
    EXPECT_EQ(parsed->first().end, 34);
    EXPECT_EQ(parsed->first().hash.hex(), u"45058735e23bf8b0aab9d8ccb69c70c033a111d703d40540c76d40d117edd869");
}

TEST(SharedAutomergeChunks, EmptyInput)
{
    EXPECT_TRUE(chunks({})->isEmpty());
    EXPECT_TRUE(changes({})->isEmpty());
    // Unlike the two calls above, changeBytes() treats empty input as no result, not as an empty
    // list.
    EXPECT_FALSE(changeBytes({}));
}

TEST(SharedAutomergeChunks, MalformedInputsFailWhole)
{
    const QByteArray genesis = sharedRootChange();
    // Two good chunks, shown to parse first, so the failures with bytes appended come from those
    // bytes alone.
    const QByteArray two = genesis + changeChunk(contentsWithDeps({QByteArray(32, 'g')}, "xyz"));
    ASSERT_TRUE(ok(chunks(two)));

    QList<std::pair<const char*, QByteArray>> cases;
    // The smallest header takes 10 bytes, so 1 to 9 extra bytes can never be a chunk. They begin
    // with the first magic byte, so they could pass for the start of one.
    for (int extra = 1; extra <= 9; ++extra)
        cases.append({"trailing bytes", two + QByteArray(extra, '\x85')});
    QByteArray documentType = genesis;
    // Index 8 is the type byte, after 4 bytes of magic and 4 of checksum.
    documentType[8] = 0;
    cases.append({"document chunk", documentType});
    QByteArray typeThree = genesis;
    typeThree[8] = 3;
    cases.append({"type 3", typeThree});
    QByteArray badChecksum = genesis;
    badChecksum[5] = char(badChecksum[5] ^ 1);
    cases.append({"checksum", badChecksum});
    QByteArray badMagic = genesis;
    badMagic[0] = 0;
    cases.append({"magic", badMagic});
    QByteArray overlong = genesis;
    // Index 9 is the length. 25 is one more than the 24 bytes present, so the chunk would end at
    // 35 of 34.
    overlong[9] = 25;
    cases.append({"length past the end", overlong});
    // The checksums of both empty chunks are right, so it is the missing contents that must be
    // refused.
    cases.append({"empty type 1", framed(1, {}, checksumOf({}))});
    cases.append({"empty type 2", framed(2, {}, checksumOf({}))});
    // Two hashes of 32 bytes need 64 bytes, and 40 follow.
    cases.append({"two deps, 40 bytes", changeChunk(ulebBytes(2) + QByteArray(40, 'd'))});
    cases.append({"nine-byte ULEB length",
                  QByteArray("\x85\x6f\x4a\x83", 4) + QByteArray(4, 0) + QByteArray(1, 1) + QByteArray(8, char(0x80))
                      + QByteArray(1, 0)});
    cases.append({"corrupt deflate", framed(2, QByteArray("\xff\xff\xff", 3), checksumOf("x"))});

    for (const auto& [name, bytes] : cases) {
        EXPECT_TRUE(failedWith(chunks(bytes), SharedAutomergeError::Kind::malformedChange)) << name;
        EXPECT_FALSE(changeBytes(bytes)) << name;
    }
}

TEST(SharedAutomergeChunks, CompressedEqualsUncompressed)
{
    const QByteArray dep(32, 'h');
    // 300 equal bytes compress well, which the size check below relies on.
    const QByteArray contents = contentsWithDeps({dep}, QByteArray(300, 'a'));
    const QByteArray plain = changeChunk(contents);
    const QByteArray compressed = framed(2, deflateRaw(contents), checksumOf(contents));
    ASSERT_LT(compressed.size(), plain.size());

    const QByteArray input = plain + compressed;
    const auto parsed = chunks(input);
    ASSERT_TRUE(ok(parsed));
    ASSERT_EQ(parsed->size(), 2);
    EXPECT_EQ((*parsed)[0].hash, (*parsed)[1].hash);
    EXPECT_EQ((*parsed)[0].deps, (*parsed)[1].deps);
    EXPECT_EQ((*parsed)[1].deps.first().bytes(), dep);
    EXPECT_EQ((*parsed)[0].end, plain.size());
    EXPECT_EQ((*parsed)[1].begin, plain.size());
    EXPECT_EQ((*parsed)[1].end, input.size());
    // changes() is keyed by hash, so both forms of the change fall together into one entry, while
    // changeBytes() keeps each as it was stored.
    EXPECT_EQ(changes(input)->size(), 1);
    EXPECT_EQ(changeBytes(input), (QList<QByteArray>{plain, compressed}));
}

TEST(SharedAutomergeChunks, SliceReportsItsOwnPositions)
{
    const QByteArray larger = QByteArray(7, 'z') + sharedRootChange() + QByteArray(3, 'z');
    // Positions count from the start of the view: 0 to 34, not 7 to 41 as in the larger array.
    const auto parsed = chunks(QByteArrayView(larger).sliced(7, 34));
    ASSERT_TRUE(ok(parsed));
    EXPECT_EQ(parsed->first().begin, 0);
    EXPECT_EQ(parsed->first().end, 34);
}

TEST(SharedAutomergeChunks, InflateCap)
{
    // Deflate reaches about 1,032:1, under the 1,100:1 of the cap, so only the 64 MiB ceiling can be hit.
    const QByteArray exact = deflateRaw(QByteArray(InflateCeiling, '\0'), Z_BEST_SPEED);
    // Confirms that the allowance by ratio lies above the ceiling for this input, so the refusal
    // of one byte more below can only come from the ceiling.
    ASSERT_GT(exact.size() * 1'100 + 1'024, InflateCeiling);
    const auto inflated = inflate(exact);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->size(), InflateCeiling);
    EXPECT_FALSE(inflate(deflateRaw(QByteArray(InflateCeiling + 1, '\0'), Z_BEST_SPEED)));

    EXPECT_EQ(inflate(deflateRaw("abc")), QByteArray("abc"));
    EXPECT_FALSE(inflate({}));
    EXPECT_FALSE(inflate(deflateRaw("abcdef").chopped(2))) << "a truncated stream";
    // Deflating nothing gives a valid stream, yet a result of zero bytes counts as failure.
    EXPECT_FALSE(inflate(deflateRaw({}))) << "nothing decoded";
}

TEST(SharedAutomergeChunks, UlebBytes)
{
    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 is 2 * 128 +
    // 44, so 44 with the high bit gives ac, then 02. Zero is built by length because a literal
    // would end at its null byte.
    const QList<std::pair<quint64, QByteArray>> cases{
        {0, QByteArray(1, '\x00')}, {127, "\x7f"}, {128, "\x80\x01"}, {300, "\xac\x02"}};
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(ulebBytes(value), bytes) << value;
}
