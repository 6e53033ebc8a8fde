/*
 * Checks Lzfse::decode and Lzfse::encode against stored reference files, against streams built
 * here by hand and against each other. A stream is a row of blocks, each opened by a four-byte
 * mark such as bvx-, bvxn or bvx2, and ends with bvx$. The helpers at the top build simple blocks,
 * so a test can set a size or an opcode wrong on purpose; other tests damage or rewrite a valid
 * stream. Errors are told apart as truncated, corrupt or too large, the last against a limit the
 * caller passes.
 */
#include "platform/Lzfse.h"

#include "platform/LzfseBlockHeader.h"
#include "platform/LzfseFormat.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>
#include <span>

namespace {

QString vectorDir()
{
    return QwTest::sourceDir() + QStringLiteral("/tests/platform/testdata/lzfse");
}

QByteArray readVector(const QString& name)
{
    QFile file(vectorDir() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE records the failure and goes on, since the fatal ASSERT macros work only in
        // functions that return void. The caller gets an empty array, and the test fails even if
        // its own checks hold for empty data.
        ADD_FAILURE() << "cannot read test vector " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, and two calls with the same size and seed
    // give a repeat that the encoder can find.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray le32(quint32 v)
{
    QByteArray bytes(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(v >> (8 * i));
    return bytes;
}

QByteArray lzvnStream(const QByteArray& payload, quint32 rawBytes)
{
    // The block header is 12 bytes: the mark, the size after decoding and the size of the payload.
    // rawBytes is taken as given, so a test can make it disagree with the payload.
    return "bvxn" + le32(rawBytes) + le32(quint32(payload.size())) + payload + "bvx$";
}

// The length is given because the seven zeros belong to the opcode, and a constructor without it
// would stop at the first one.
const QByteArray LzvnEnd("\x06\0\0\0\0\0\0\0", 8);

struct Vector {
    const char* name;
    const char* firstBlock;
};

// Every reference vector, with the kind of block it starts with.
const Vector Vectors[] = {
    {"short.txt", "bvx-"},  {"small.txt", "bvxn"},   {"medium.txt", "bvx2"},       {"repeat.txt", "bvx2"},
    {"random.bin", "bvx2"}, {"script.json", "bvx2"}, {"feature.fountain", "bvx2"},
};

} // namespace

TEST(LzfseTest, decodesEveryReferenceVector)
{
    for (const Vector& vector : Vectors) {
        SCOPED_TRACE(vector.name);
        const QByteArray plain = readVector(QString::fromLatin1(vector.name));
        const QByteArray compressed = readVector(QString::fromLatin1(vector.name) + u".lzfse");
        ASSERT_TRUE(compressed.startsWith(vector.firstBlock));

        const auto decoded = Lzfse::decode(compressed);

        ASSERT_TRUE(decoded.has_value()) << decoded.error().message().toStdString();
        EXPECT_EQ(*decoded, plain);
    }
}

TEST(LzfseTest, roundTripsReferencePlainFiles)
{
    for (const Vector& vector : Vectors) {
        SCOPED_TRACE(vector.name);
        const QByteArray plain = readVector(QString::fromLatin1(vector.name));

        const QByteArray compressed = Lzfse::encode(plain);

        EXPECT_TRUE(compressed.endsWith("bvx$"));
        EXPECT_EQ(Lzfse::decode(compressed).value_or("<error>"), plain);
    }
}

TEST(LzfseTest, roundTripsEdgeCases)
{
    QByteArray mixed = randomBytes(150'000, 7);
    mixed += readVector(QStringLiteral("script.json")); // matches reach back into stored blocks
    mixed += mixed.left(100'000);
    // Empty data has to give a stream too, as decode() refuses empty input. In the case with
    // literal runs, both calls with seed 3 give the same 60,000 bytes, so a long repeat is
    // followed by bytes with nothing to match.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"seven bytes", QByteArray("INT. SE")},
        {"eight bytes", QByteArray("INT. SEA")},
        {"long run", QByteArray(3'000'000, 'a')},
        {"run of zeros after text", QByteArray("FADE IN:") + QByteArray(100'000, '\0')},
        {"short period", QByteArray("ab").repeated(200'000)},
        {"random", randomBytes(300'000, 1)},
        {"random, small", randomBytes(100, 2)},
        {"random then repeated", mixed},
        {"literal runs beyond one block", randomBytes(60'000, 3) + randomBytes(60'000, 3) + randomBytes(45'000, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        const QByteArray compressed = Lzfse::encode(c.data);
        const auto decoded = Lzfse::decode(compressed);

        ASSERT_TRUE(decoded.has_value()) << decoded.error().message().toStdString();
        EXPECT_EQ(*decoded, c.data);
    }
}

TEST(LzfseTest, usesStoredBlocksOnlyWhereCompressionDoesNotPay)
{
    const QByteArray script = readVector(QStringLiteral("script.json"));
    const QByteArray random = randomBytes(20'000, 9);

    EXPECT_TRUE(Lzfse::encode("tiny").startsWith("bvx-"));
    EXPECT_TRUE(Lzfse::encode(script).startsWith("bvx2"));
    EXPECT_TRUE(Lzfse::encode(random).startsWith("bvx-"));
    // A single stored block costs 12 bytes, 4 each for the mark, the size and the end marker, so
    // 20,000 random bytes may take 20,012 at most.
    EXPECT_LE(Lzfse::encode(random).size(), random.size() + 12);
}

TEST(LzfseTest, compressesScriptsAsWellAsTheReferenceEncoder)
{
    for (const char* name : {"script.json", "feature.fountain", "medium.txt", "repeat.txt"}) {
        SCOPED_TRACE(name);
        const QByteArray plain = readVector(QString::fromLatin1(name));
        const QByteArray reference = readVector(QString::fromLatin1(name) + u".lzfse");

        const QByteArray ours = Lzfse::encode(plain);

        // At most 5 % larger: a reference of 1000 bytes allows 1050. Multiplying first matters, as
        // 21 / 20 alone is 1 in integers.
        EXPECT_LE(ours.size(), reference.size() * 21 / 20);
    }
}

TEST(LzfseTest, everyTruncationIsAnError)
{
    for (const char* name : {"short.txt.lzfse", "small.txt.lzfse", "medium.txt.lzfse", "repeat.txt.lzfse"}) {
        SCOPED_TRACE(name);
        const QByteArray compressed = readVector(QString::fromLatin1(name));
        // Stops one short of the full size, which decodes. The end marker comes last, so losing a
        // single byte is already an error.
        for (qsizetype length = 0; length < compressed.size(); ++length) {
            // A copy of exactly that length, so ASan sees any read past the end.
            const QByteArray truncated(compressed.constData(), length);

            const auto decoded = Lzfse::decode(truncated);

            ASSERT_FALSE(decoded.has_value()) << "length " << length;
            EXPECT_FALSE(decoded.error().message().isEmpty());
        }
    }
}

TEST(LzfseTest, flippedBytesNeverCrash)
{
    for (const Vector& vector : Vectors) {
        SCOPED_TRACE(vector.name);
        const QByteArray compressed = readVector(QString::fromLatin1(vector.name) + u".lzfse");
        // Every byte of the small vectors, a spread of bytes (headers included) of the large ones.
        const qsizetype step = compressed.size() < 2000 ? 1 : compressed.size() / 200;
        for (qsizetype i = 0; i < compressed.size(); i += (i < 64 ? 1 : step)) {
            for (const char mask : {'\x01', '\x80', '\xff'}) {
                QByteArray damaged = compressed;
                damaged[i] = char(damaged[i] ^ mask);

                // The limit of 16 MiB keeps a damaged size field from asking for gigabytes.
                const auto decoded = Lzfse::decode(damaged, 16 << 20);

                // Either an error or some output: damage inside literals can stay valid.
                if (decoded) {
                    EXPECT_LE(decoded->size(), 16 << 20);
                }
            }
        }
    }
}

TEST(LzfseTest, decodesStreamsOfMixedBlocks)
{
    // An LZVN match reaching back into the stored block before it; bytes after the end marker are
    // not part of the stream.
    const QByteArray stream =
        "bvx-" + le32(4) + "abcd" + "bvxn" + le32(4) + le32(10) + QByteArray("\x08\x04", 2) + LzvnEnd + "bvx$" + "junk";

    // The second payload is 10 bytes: the match 08 04 and the end opcode. The match copies 4 bytes
    // from 4 back, and its own block has produced nothing yet, so the source is the abcd before
    // it.
    const auto decoded = Lzfse::decode(stream);

    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, "abcdabcd");
}

TEST(LzfseTest, decodesHandBuiltLzvnOpcodes)
{
    // Some payloads traced: 40 01 a writes the literal a and copies 3 bytes from 1 back, giving
    // aaaa; 46 b writes b and copies 3 at the same distance, giving bbbb. e0 01 starts 16 + 1
    // literals. f2 and f0 00 copy 2 and 16 more bytes, so 4 + 2 + 16 makes 22. The abc after \xe3
    // is a literal of its own because the escape would take in those hex digits.
    const struct {
        const char* name;
        QByteArray payload;
        QByteArray expected;
    } cases[] = {
        {"small literal",
         "\xe3"
         "abc"
             + LzvnEnd,
         "abc"},
        {"large literal", QByteArray("\xe0\x01", 2) + QByteArray(17, 'q') + LzvnEnd, QByteArray(17, 'q')},
        {"small distance", QByteArray("\x40\x01", 2) + "a" + LzvnEnd, "aaaa"},
        {"previous distance",
         QByteArray("\x40\x01", 2) + "a"
             + "\x46"
               "b"
             + LzvnEnd,
         "aaaabbbb"},
        {"small and large match", QByteArray("\x40\x01", 2) + "a" + "\xf2" + QByteArray("\xf0\x00", 2) + LzvnEnd,
         QByteArray(22, 'a')},
        {"medium distance",
         "\xe4"
         "abcd"
             + QByteArray("\xa0\x10\x00", 3) + LzvnEnd,
         "abcdabc"},
        {"large distance",
         "\xe4"
         "wxyz"
             + QByteArray("\x0f\x04\x00", 3) + LzvnEnd,
         "wxyzwxyz"},
        {"no-ops",
         "\x0e\xe1"
         "k\x16"
             + LzvnEnd,
         "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        const auto decoded = Lzfse::decode(lzvnStream(c.payload, quint32(c.expected.size())));

        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.expected);
    }
}

TEST(LzfseTest, rejectsDamagedStreams)
{
    using Kind = LzfseError::Kind;
    const QByteArray aaaa = QByteArray("\x40\x01", 2) + "a";
    // Truncated means that the input ends before what its headers promise, Corrupt that the bytes
    // present contradict each other or the format. The payload aaaa makes 4 bytes, so declaring 3
    // or 5 misses on either side. Without the end opcode the payload still makes the 5 bytes it
    // declares, which leaves the opcode as the only thing wrong.
    const struct {
        const char* name;
        QByteArray stream;
        Kind kind;
    } cases[] = {
        {"empty input", QByteArray(), Kind::Truncated},
        {"no end marker", "bvx-" + le32(2) + "ab", Kind::Truncated},
        {"unknown block", "bvx9" + le32(0) + "bvx$", Kind::Corrupt},
        {"not LZFSE at all", "{\"title\": \"x\"}", Kind::Corrupt},
        {"stored size beyond the input", "bvx-" + le32(0xffffffff) + "abc", Kind::Truncated},
        {"LZVN payload beyond the input", "bvxn" + le32(4) + le32(1000) + LzvnEnd + "bvx$", Kind::Truncated},
        {"LZVN size no payload can produce", "bvxn" + le32(0x7fffffff) + le32(8) + LzvnEnd + "bvx$", Kind::Corrupt},
        {"LZVN distance before the start",
         lzvnStream("\x40\x05"
                    "a" + LzvnEnd,
                    4),
         Kind::Corrupt},
        {"LZVN distance of zero", lzvnStream(QByteArray("\x40\x00", 2) + "a" + LzvnEnd, 4), Kind::Corrupt},
        {"LZVN previous distance before any",
         lzvnStream("\x46"
                    "a" + LzvnEnd,
                    4),
         Kind::Corrupt},
        {"LZVN undefined opcode", lzvnStream("\x1e" + LzvnEnd, 0), Kind::Corrupt},
        {"LZVN reserved opcode", lzvnStream("\xd3" + LzvnEnd, 0), Kind::Corrupt},
        {"LZVN output beyond its size", lzvnStream(aaaa + LzvnEnd, 3), Kind::Corrupt},
        {"LZVN output short of its size", lzvnStream(aaaa + LzvnEnd, 5), Kind::Corrupt},
        {"LZVN without end opcode",
         lzvnStream(aaaa
                        + "\xe1"
                          "b",
                    5),
         Kind::Corrupt},
        {"LZVN data after end opcode",
         lzvnStream(aaaa + LzvnEnd
                        + "\xe1"
                          "b",
                    4),
         Kind::Corrupt},
        {"LZFSE header cut short", "bvx2" + le32(10) + QByteArray(10, '\0'), Kind::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        const auto decoded = Lzfse::decode(c.stream);

        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, c.kind);
    }
}

TEST(LzfseTest, refusesOutputBeyondTheLimit)
{
    const QByteArray plain = readVector(QStringLiteral("script.json"));
    const QByteArray compressed = readVector(QStringLiteral("script.json.lzfse"));
    const QByteArray bomb = Lzfse::encode(QByteArray(16 << 20, '\0'));

    // The limit is inclusive: exactly the plain size passes and one byte less is refused.
    const auto atLimit = Lzfse::decode(compressed, plain.size());
    const auto overLimit = Lzfse::decode(compressed, plain.size() - 1);
    const auto bombDecoded = Lzfse::decode(bomb, 1 << 20);

    EXPECT_EQ(atLimit.value_or("<error>"), plain);
    ASSERT_FALSE(overLimit.has_value());
    EXPECT_EQ(overLimit.error().kind, LzfseError::Kind::TooLarge);
    EXPECT_LT(bomb.size(), 16 << 10);
    ASSERT_FALSE(bombDecoded.has_value());
    EXPECT_EQ(bombDecoded.error().kind, LzfseError::Kind::TooLarge);
}

TEST(LzfseTest, rejectsLzfseHeadersThatClaimMoreThanTheirData)
{
    // A tiny block that claims gigabytes of output.
    QByteArray stream = Lzfse::encode(QByteArray("INT. HOUSE - DAY\n").repeated(20));
    ASSERT_TRUE(stream.startsWith("bvx2"));
    // Bytes 4 to 7, after the mark, hold the decoded size. The text is 340 bytes, and the header
    // now claims 2,147,418,112.
    std::memcpy(stream.data() + 4, le32(0x7fff0000).constData(), 4);

    // The limit of 4 GiB is above the claim, so the error has to come from the claim itself and
    // not from the limit.
    const auto decoded = Lzfse::decode(stream, qsizetype(1) << 32);

    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, LzfseError::Kind::Corrupt);
}

TEST(LzfseTest, decodesBlocksWithPlainFrequencyTables)
{
    using namespace Lzfse::detail;
    // Rewrite the first block of a reference vector with the older header, whose frequency
    // tables are plain 16-bit arrays.
    const QByteArray plain = readVector(QStringLiteral("medium.txt"));
    const QByteArray v2 = readVector(QStringLiteral("medium.txt.lzfse"));
    const auto* bytes = reinterpret_cast<const uint8_t*>(v2.constData());
    BlockHeader h;
    size_t headerSize = 0;
    ASSERT_EQ(readBlockHeader(bytes, size_t(v2.size()), h, headerSize), HeaderStatus::Ok);
    QByteArray v1(qsizetype(V1HeaderSize), '\0');
    std::memcpy(v1.data(), "bvx1", 4);
    int offset = 4;
    // Both helpers write at offset and move it on, lowest byte first, so the order of the calls
    // below is the layout of the header.
    auto put32 = [&](quint32 v) {
        std::memcpy(v1.data() + offset, le32(v).constData(), 4);
        offset += 4;
    };
    auto put16 = [&](quint16 v) {
        v1[offset++] = char(v);
        v1[offset++] = char(v >> 8);
    };
    // The second field is the size of both payloads together. The cast gives literalBits the type
    // of the others, as a braced list needs, and a negative value would keep its bits.
    for (quint32 field : {h.rawBytes, h.literalPayloadBytes + h.lmdPayloadBytes, h.literalCount, h.matchCount,
                          h.literalPayloadBytes, h.lmdPayloadBytes, quint32(h.literalBits)})
        put32(field);
    for (quint16 state : h.literalStates)
        put16(state);
    put32(quint32(h.lmdBits));
    for (quint16 state : {h.lState, h.mState, h.dState})
        put16(state);
    for (std::span<const uint16_t> table :
         {std::span<const uint16_t>(h.lFreq), std::span<const uint16_t>(h.mFreq), std::span<const uint16_t>(h.dFreq),
          std::span<const uint16_t>(h.literalFreq)})
        for (quint16 frequency : table)
            put16(frequency);
    // The mark takes 4 bytes, the seven fields 28, the literal states 8, lmdBits 4, the other
    // three states 6 and the 360 frequencies 720, which makes 770.
    ASSERT_EQ(offset, 770); // then two bytes of padding
    // Only the header is replaced; the payloads and whatever follows them stay as they were, so
    // the same text must come out.
    const QByteArray rewritten = v1 + v2.mid(qsizetype(headerSize));

    const auto decoded = Lzfse::decode(rewritten);

    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, plain);
}
