/*
 * Compresses a made-up page stream through zlib and compares the bytes to learn which level was
 * really used. While a PdfStreamDeflate::FastStreams object lives, streams begun with deflateInit
 * on its thread come out as at level 3 and not at the default level. The helpers give both sides
 * of that comparison: one goes through deflateInit, the other names its level through
 * deflateInit2. The tests cover the object's scope, other threads and nesting.
 */
#include "layout/PdfStreamDeflate.h"

#include <QByteArray>
#include <QThread>

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>

namespace {

// A page's worth of the text operators a PDF writer puts in a page stream.
QByteArray pageOperators()
{
    QByteArray text;
    for (int line = 0; line < 54; ++line) {
        text += "BT\n/F13 12 Tf 1 0 0 -1 0 0 Tm\n0 -" + QByteArray::number(1459.09375 + 12 * line) + " Td <0029> Tj\n";
        for (int glyph = 0; glyph < 58; ++glyph)
            text += "7.18750000 0 Td <00" + QByteArray::number(0x11 + (line * 7 + glyph * 13) % 60, 16).rightJustified(2, '0') + "> Tj\n";
        text += "ET\n";
    }
    return text;
}

// `data` deflated whole by a stream that `init` begins.
template <typename Init>
QByteArray deflated(const QByteArray& data, Init init)
{
    // Zeroed fields make zlib use its own allocator.
    z_stream stream{};
    EXPECT_EQ(init(stream), Z_OK);
    // Asked only after `init`, because the bound depends on the stream's settings. With that much
    // room a single call with Z_FINISH completes the stream.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// As zlib's deflateInit would begin it, at `level`, without going through deflateInit.
QByteArray deflatedAt(const QByteArray& data, int level)
{
    // Window, memory level 8 and strategy are those deflateInit uses, so the level is the only
    // thing that can make the bytes differ.
    return deflated(data, [level](z_stream& stream) {
        return deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    });
}

// Through deflateInit, as Qt's PDF writer begins its streams, at the default level.
QByteArray deflatedAsAsked(const QByteArray& data)
{
    return deflated(data, [](z_stream& stream) { return deflateInit(&stream, Z_DEFAULT_COMPRESSION); });
}

// `size` must be at least the length of the original data, as uncompress fails when the output
// doesn't fit. `length` goes in as the room available and comes back as the bytes written.
QByteArray inflated(const QByteArray& data, qsizetype size)
{
    QByteArray out(size, '\0');
    uLongf length = uLongf(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
                         uLong(data.size())),
              Z_OK);
    out.resize(qsizetype(length));
    return out;
}

} // namespace

TEST(PdfStreamDeflateTest, StreamsBegunInsideFastStreamsAreDeflatedAtTheFastLevelAndInflateTheSame)
{
    const QByteArray page = pageOperators();
    // If both levels gave the same bytes, the comparisons below could not tell them apart.
    ASSERT_NE(deflatedAt(page, 3), deflatedAt(page, 6));
    const QByteArray asAsked = deflatedAsAsked(page);

    QByteArray fast;
    QByteArray afterwards;
    {
        const PdfStreamDeflate::FastStreams streams;
        EXPECT_TRUE(PdfStreamDeflate::FastStreams::active());
        fast = deflatedAsAsked(page);
    }
    afterwards = deflatedAsAsked(page);

    // zlib takes its default level to mean 6.
    EXPECT_EQ(asAsked, deflatedAt(page, 6));
    EXPECT_EQ(fast, deflatedAt(page, 3));
    EXPECT_EQ(afterwards, asAsked);
    EXPECT_FALSE(PdfStreamDeflate::FastStreams::active());
    EXPECT_EQ(inflated(fast, page.size()), page);
    EXPECT_LT(fast.size(), page.size() / 10);
}

TEST(PdfStreamDeflateTest, OtherThreadsKeepTheLevelTheyAskFor)
{
    const QByteArray page = pageOperators();
    const PdfStreamDeflate::FastStreams streams;
    QByteArray there;
    // Starts as true, so the check below also fails if the thread's function never runs.
    bool activeThere = true;

    std::unique_ptr<QThread> thread(QThread::create([&] {
        activeThere = PdfStreamDeflate::FastStreams::active();
        there = deflatedAsAsked(page);
    }));
    thread->start();
    // The function writes to this test's locals, so they may be read only once the thread has
    // finished.
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));

    EXPECT_FALSE(activeThere);
    EXPECT_EQ(there, deflatedAt(page, 6));
}

TEST(PdfStreamDeflateTest, NestedFastStreamsEndWithTheOutermost)
{
    {
        const PdfStreamDeflate::FastStreams outer;
        {
            // Ends before the check, which shows that an inner object's end doesn't switch off the
            // outer one.
            const PdfStreamDeflate::FastStreams inner;
        }
        EXPECT_TRUE(PdfStreamDeflate::FastStreams::active());
    }
    EXPECT_FALSE(PdfStreamDeflate::FastStreams::active());
}
