// The ZIP reader: finding the directory, reading members, and refusing what does not add up.
#include "FormatsTestSupport.h"
#include "ZipWriter.h"

#include "formats_import/docx/ZipArchive.h"

using ZipWriter::Member;

namespace {

// Makes the 22 bytes of an end record without a comment: the signature, six zero bytes (disk
// numbers and this disk's count), the total count, a zero directory size, and the offset, low byte
// first. With the defaults it is a whole archive of no members.
QByteArray endRecord(quint16 records = 0, quint32 directoryOffset = 0)
{
    QByteArray record("PK\x05\x06", 4);
    record += QByteArray(6, '\0');
    record += char(records & 0xFF);
    record += char(records >> 8);
    record += QByteArray(4, '\0');
    for (int shift = 0; shift < 32; shift += 8)
        record += char((directoryOffset >> shift) & 0xFF);
    record += QByteArray(2, '\0');
    return record;
}

TEST(ZipArchive, RefusesWhatIsNoArchive)
{
    // 21 bytes are one short of the smallest end record; 100 have room for one but hold no
    // signature.
    EXPECT_FALSE(ZipArchive::open(QByteArray(21, 'x')).has_value());
    EXPECT_FALSE(ZipArchive::open(QByteArray(100, 'x')).has_value());
    const auto empty = ZipArchive::open(endRecord());
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->memberCount(), 0);
}

TEST(ZipArchive, FindsTheEndRecordBehindAComment)
{
    const QByteArray archive = ZipWriter::archive({{u"a"_s, "alpha"}});

    // A comment's length is a 16-bit field, so the end record has at most 65535 bytes after it;
    // one more puts it out of reach. The record's own length field stays zero here, and the spaces
    // must be accepted all the same.
    EXPECT_EQ(ZipArchive::open(archive + QByteArray(65535 - 0, ' ')).has_value(), true);
    EXPECT_EQ(ZipArchive::open(archive + QByteArray(65536, ' ')).has_value(), false);
    EXPECT_EQ(ZipArchive::open(archive + QByteArray(65535, ' '))->file(u"a"_s), QByteArray("alpha"));
}

TEST(ZipArchive, TheLastEndRecordWins)
{
    const QByteArray archive = ZipWriter::archive({{u"a"_s, "alpha"}});

    // The archive's own record counts one member and the appended one none, so a count of 0 tells
    // which was used.
    const auto opened = ZipArchive::open(archive + endRecord());

    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->memberCount(), 0);
}

TEST(ZipArchive, ReadsMembers)
{
    const QByteArray big(1 << 20, 'z');
    const auto opened = ZipArchive::open(ZipWriter::archive({{u"stored"_s, "as it is", false},
                                                             {u"word/document.xml"_s, big},
                                                             {u"empty"_s, {}},
                                                             {u"stored-empty"_s, {}, false}}));

    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->file(u"stored"_s), QByteArray("as it is"));
    EXPECT_EQ(opened->file(u"word/document.xml"_s), big);
    EXPECT_EQ(opened->file(u"empty"_s), QByteArray());
    EXPECT_EQ(opened->file(u"stored-empty"_s), QByteArray());
    // Names match by exact case, and a missing member gives nullopt, not the empty array of a
    // member without data.
    EXPECT_EQ(opened->file(u"Word/Document.xml"_s), std::nullopt);
    EXPECT_EQ(opened->file(u"missing"_s), std::nullopt);
}

TEST(ZipArchive, MemberOfAnotherSizeOrMethodGivesNothing)
{
    // Three bytes claimed as 4 and as 2, a method number of 12, and plain text marked as deflate:
    // the archive still opens, and each failure shows only when its member is read.
    const auto opened = ZipArchive::open(ZipWriter::archive({{u"longer"_s, "abc", true, 4},
                                                             {u"shorter"_s, "abc", true, 2},
                                                             {u"bzip2"_s, "abc", false, std::nullopt, 12},
                                                             {u"garbage"_s, "not deflate data", false, 100, 8}}));

    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->file(u"longer"_s), std::nullopt);
    EXPECT_EQ(opened->file(u"shorter"_s), std::nullopt);
    EXPECT_EQ(opened->file(u"bzip2"_s), std::nullopt);
    EXPECT_EQ(opened->file(u"garbage"_s), std::nullopt);
}

TEST(ZipArchive, CapsTheInflatedSize)
{
    const QByteArray exact(ZipArchive::maxMemberSize, '\0');
    const auto opened = ZipArchive::open(
        ZipWriter::archive({{u"exact"_s, exact}, {u"over"_s, exact, true, quint32(ZipArchive::maxMemberSize + 1)}}));

    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->file(u"exact"_s).value_or(QByteArray()).size(), ZipArchive::maxMemberSize);
    EXPECT_EQ(opened->file(u"over"_s), std::nullopt);
}

TEST(ZipArchive, DamagedDirectoryAndHeadersStayInside)
{
    QByteArray archive = ZipWriter::archive({{u"a"_s, "alpha"}, {u"b"_s, "beta"}});
    // The directory offset starts 16 bytes into the closing 22-byte record, so at size - 6. FF FF
    // 00 00 reads as 65535, past the end of this small archive.
    const auto beyond =
        ZipArchive::open(QByteArray(archive).replace(archive.size() - 6, 4, QByteArray("\xFF\xFF\x00\x00", 4)));
    ASSERT_TRUE(beyond.has_value());
    EXPECT_EQ(beyond->memberCount(), 0);

    // The second directory record damaged: the first member stays readable.
    const qsizetype second = archive.lastIndexOf(QByteArray("PK\x01\x02", 4));
    QByteArray damaged = archive;
    // The directory keeps member order, so the last signature is that of "b"; this spoils its
    // fourth byte.
    damaged[second + 3] = 'X';
    const auto partial = ZipArchive::open(damaged);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->file(u"a"_s), QByteArray("alpha"));
    EXPECT_EQ(partial->file(u"b"_s), std::nullopt);

    // A local header that is not one.
    QByteArray badLocal = archive;
    badLocal[2] = 'X';
    // Byte 2 lies in the signature of the local header of "a". The directory is untouched, so
    // opening succeeds and only the read fails.
    EXPECT_EQ(ZipArchive::open(badLocal)->file(u"a"_s), std::nullopt);
}

} // namespace
