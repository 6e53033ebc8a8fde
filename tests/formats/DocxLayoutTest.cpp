// Word documents as layout pages: indents, styles, alignment, hints, page breaks and refusals.
#include "FormatsTestSupport.h"
#include "ZipWriter.h"

#include "formats_import/docx/DocxLayout.h"

#include <QFile>
#include <QTemporaryDir>

using NativeLayoutImport::Item;
using NativeLayoutImport::Page;
using NativeScreenplayFileImport::ImportError;

namespace {

// Wraps body markup in the smallest main part the reader takes, with the w prefix bound to the
// namespace of WordprocessingML. The body goes in as it is, so a caller writes its own tags and
// entities.
QString document(const QString& body)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           u"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"_s
        + body + u"</w:body></w:document>"_s;
}

QString styles(const QString& entries)
{
    return u"<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"_s + entries
        + u"</w:styles>"_s;
}

// The id is what a paragraph's w:pStyle refers to, while the name is what a style hint is read
// from; tests give the two different values to keep them apart. Further markup, such as w:basedOn
// or w:pPr, goes in after the name.
QString style(const QString& id, const QString& name, const QString& inner = {}, const QString& type = u"paragraph"_s)
{
    return u"<w:style w:type=\"%1\" w:styleId=\"%2\"><w:name w:val=\"%3\"/>%4</w:style>"_s.arg(type, id, name, inner);
}

QString paragraph(const QString& runs, const QString& properties = {})
{
    // Without properties there is no w:pPr element at all, which is a different input from an
    // empty one.
    return u"<w:p>"_s + (properties.isEmpty() ? QString() : u"<w:pPr>"_s + properties + u"</w:pPr>"_s) + runs
        + u"</w:p>"_s;
}

QString run(const QString& text)
{
    // The space attribute marks blanks at the ends of the text as part of it; several tests put
    // meaningful blanks there.
    return u"<w:r><w:t xml:space=\"preserve\">"_s + text + u"</w:t></w:r>"_s;
}

QList<Page> pages(const QString& body, const QString& styleEntries = {})
{
    // A refused file is recorded as a failure and gives an empty list, so the calling test goes
    // on. Tests that index into the result check its size first where the number of pages or items
    // is in question.
    auto read = NativeScreenplayFileImport::layoutFromDocx(
        ZipWriter::docx(document(body), styleEntries.isEmpty() ? QString() : styles(styleEntries)));
    EXPECT_TRUE(read.has_value());
    return read.value_or(QList<Page>());
}

Item onlyItem(const QList<Page>& read)
{
    // value(0) gives a default page or item when there is none, so a wrong count shows up as
    // failed expectations and not as an index out of range.
    EXPECT_EQ(read.size(), 1);
    EXPECT_EQ(read.value(0).items.size(), 1);
    return read.value(0).items.value(0);
}

TEST(DocxLayout, TabbedSceneHeading)
{
    const Item item = onlyItem(
        pages(paragraph(u"<w:r><w:tab/></w:r>"_s + run(u"INT. HOUSE - DAY"_s), u"<w:pStyle w:val=\"Scene\"/>"_s),
              style(u"Scene"_s, u"Scene Heading"_s)));

    // The tab moves the item and is no part of its text: x is 108 + 36 = 144. The width counts 16
    // characters of 7.2 points, which makes 115.2. The hint comes from the style, and without a
    // w:jc the alignment stays unset.
    EXPECT_EQ(item.text, u"INT. HOUSE - DAY"_s);
    EXPECT_DOUBLE_EQ(item.x, 144);
    EXPECT_DOUBLE_EQ(item.width, 115.2);
    EXPECT_EQ(item.styleHint, u"scene"_s);
    EXPECT_EQ(item.align, std::nullopt);
}

TEST(DocxLayout, LeadingSpacesAndTabs)
{
    // Two blanks add 7.2 points each and the tab a flat 36, so x is 158.4; the tab does not jump
    // to a fixed stop.
    EXPECT_DOUBLE_EQ(onlyItem(pages(paragraph(run(u"  \tBOB"_s)))).x, 108 + 2 * 7.2 + 36);
}

TEST(DocxLayout, IndentsFromParagraphAndStyles)
{
    // Child takes its left indent from Base but replaces the first-line indent. Loop1 and Loop2
    // are based on each other, so following the chain has to end by itself and still find the
    // centring that Loop2 holds.
    const QString based = style(u"Base"_s, u"Base"_s, u"<w:pPr><w:ind w:left=\"900\" w:firstLine=\"40\"/></w:pPr>"_s)
        + style(u"Child"_s, u"Child"_s, u"<w:basedOn w:val=\"Base\"/><w:pPr><w:ind w:firstLine=\"20\"/></w:pPr>"_s)
        + style(u"Loop1"_s, u"Loop one"_s, u"<w:basedOn w:val=\"Loop2\"/>"_s)
        + style(u"Loop2"_s, u"Loop two"_s, u"<w:basedOn w:val=\"Loop1\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"_s);

    const QList<Page> read = pages(paragraph(run(u"a"_s), u"<w:ind w:left=\"720\" w:hanging=\"360\"/>"_s)
                                       + paragraph(run(u"b"_s), u"<w:pStyle w:val=\"Child\"/>"_s)
                                       + paragraph(run(u"c"_s), u"<w:pStyle w:val=\"Loop1\"/>"_s)
                                       + paragraph(run(u"d"_s), u"<w:ind w:start=\"\" w:left=\"x\"/>"_s),
                                   based);

    ASSERT_EQ(read.size(), 1);
    ASSERT_EQ(read[0].items.size(), 4);
    // Indents are in twentieths of a point. 720 gives 36 and a hanging 360 takes 18 away, so x is
    // 126. For Child, 900 gives 45 and its own 20 gives 1, so x is 154. Values that are no numbers
    // add nothing, which leaves the last item at 108.
    EXPECT_DOUBLE_EQ(read[0].items[0].x, 108 + 36 - 18);
    EXPECT_DOUBLE_EQ(read[0].items[1].x, 108 + 45 + 1);
    EXPECT_EQ(read[0].items[2].align, NativeLayoutImport::Align::Center);
    EXPECT_DOUBLE_EQ(read[0].items[3].x, 108);
}

TEST(DocxLayout, SectionSetsWidthAndMargin)
{
    const QList<Page> read =
        pages(paragraph(run(u"a"_s)) + u"<w:sectPr><w:pgSz w:w=\"11906\"/><w:pgMar w:left=\"1440\"/></w:sectPr>"_s);
    const QList<Page> emptyWidth = pages(paragraph(run(u"a"_s)) + u"<w:sectPr><w:pgSz w:w=\"\"/></w:sectPr>"_s);

    // 11906 twentieths make 595.3 points, and the margin of 1440 makes 72 in place of 108. A width
    // that is present but empty reads as 0; the 612 of a Letter page is used only when there is no
    // section to ask.
    EXPECT_DOUBLE_EQ(read[0].width, 595.3);
    EXPECT_DOUBLE_EQ(read[0].items[0].x, 72);
    EXPECT_DOUBLE_EQ(emptyWidth[0].width, 0);
    EXPECT_DOUBLE_EQ(pages(paragraph(run(u"a"_s)))[0].width, 612);
}

TEST(DocxLayout, ItemsStand24PointsApart)
{
    const QList<Page> read = pages(paragraph(run(u"a"_s)) + paragraph(run(u"b"_s)) + paragraph(run(u"c"_s)));

    ASSERT_EQ(read.size(), 1);
    // Heights are measured upwards from the bottom of the page, so the first paragraph has the
    // largest y. The last item stands at 72, each one before it 24 higher, and the page ends 48
    // above the first.
    EXPECT_DOUBLE_EQ(read[0].height, 168);
    EXPECT_DOUBLE_EQ(read[0].items[0].y, 120);
    EXPECT_DOUBLE_EQ(read[0].items[1].y, 96);
    EXPECT_DOUBLE_EQ(read[0].items[2].y, 72);
}

TEST(DocxLayout, PageBreaks)
{
    const QString pageBreak = u"<w:r><w:br w:type=\"page\"/></w:r>"_s;
    // Page one keeps three items: a break before the very first paragraph has nothing to end, and
    // a break ahead of its paragraph's text splits nothing. The two breaks after "ends page" start
    // one new page, not two. The values 0, false and off switch the property off, so four items
    // stay on page two, and the value 1 opens page three.
    const QList<Page> read =
        pages(paragraph(run(u"first"_s), u"<w:pageBreakBefore/>"_s) + paragraph(pageBreak + run(u"same page"_s))
              + paragraph(run(u"ends page"_s) + pageBreak + pageBreak) + paragraph(run(u"after"_s))
              + paragraph(run(u"kept"_s), u"<w:pageBreakBefore w:val=\"0\"/>"_s)
              + paragraph(run(u"kept too"_s), u"<w:pageBreakBefore w:val=\"false\"/>"_s)
              + paragraph(run(u"and"_s), u"<w:pageBreakBefore w:val=\"off\"/>"_s)
              + paragraph(run(u"new"_s), u"<w:pageBreakBefore w:val=\"1\"/>"_s));

    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].items.size(), 3);
    EXPECT_EQ(read[1].items.size(), 4);
    EXPECT_EQ(read[2].items.value(0).text, u"new"_s);
}

TEST(DocxLayout, TextOfRuns)
{
    const Item item = onlyItem(pages(paragraph(
        run(u"two  "_s) + u"<w:r><w:br/></w:r><w:hyperlink>"_s + run(u"words"_s)
        + u"</w:hyperlink><w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r>"_s)));

    // The blanks and the line break between the words shrink to one blank. Runs inside a hyperlink
    // are read, while deleted text and field instructions are left out.
    EXPECT_EQ(item.text, u"two words"_s);
}

TEST(DocxLayout, Alignments)
{
    const QList<Page> read =
        pages(paragraph(run(u"a"_s), u"<w:jc w:val=\"both\"/>"_s) + paragraph(run(u"b"_s), u"<w:jc w:val=\"end\"/>"_s)
              + paragraph(run(u"c"_s), u"<w:jc w:val=\"distribute\"/>"_s));

    // Justified text counts as left, and end as right. A value the reader does not know leaves the
    // alignment unset; it does not fall back to left.
    EXPECT_EQ(read[0].items[0].align, NativeLayoutImport::Align::Left);
    EXPECT_EQ(read[0].items[1].align, NativeLayoutImport::Align::Right);
    EXPECT_EQ(read[0].items[2].align, std::nullopt);
}

TEST(DocxLayout, StyleHints)
{
    // Names are matched by whole words and without regard to case, so Shot List is a shot but
    // Screenshot is not. Where two words of a name would each give a hint, one of them wins:
    // dialogue over character, and description over scene.
    const QList<std::pair<QString, std::optional<QString>>> cases{{u"Transition"_s, u"transition"_s},
                                                                  {u"Shot List"_s, u"shot"_s},
                                                                  {u"Screenshot"_s, std::nullopt},
                                                                  {u"Description"_s, u"action"_s},
                                                                  {u"Dialogue Character"_s, u"dialogue"_s},
                                                                  {u"Scene Description"_s, u"action"_s},
                                                                  {u"SLUGLINE"_s, u"scene"_s},
                                                                  {u"Normal"_s, std::nullopt}};
    QString entries;
    QString body;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The ids S0, S1 and so on say nothing about the type, so a hint can come only from the
        // name.
        entries += style(u"S%1"_s.arg(i), cases[i].first);
        body += paragraph(run(u"x"_s), u"<w:pStyle w:val=\"S%1\"/>"_s.arg(i));
    }
    // A style for characters, not paragraphs. It bears a telling name, yet a paragraph that refers
    // to it must get no hint; this is the one item beyond the cases.
    entries += style(u"C"_s, u"Character"_s, {}, u"character"_s);
    body += paragraph(run(u"x"_s), u"<w:pStyle w:val=\"C\"/>"_s);

    const QList<Page> read = pages(body, entries);

    ASSERT_EQ(read[0].items.size(), cases.size() + 1);
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read[0].items[i].styleHint, cases[i].second) << cases[i].first.toStdString();
    EXPECT_EQ(read[0].items.last().styleHint, std::nullopt);
}

TEST(DocxLayout, NoPagesWithoutBodyText)
{
    // Paragraphs in a table are not read and one of blanks makes no item. A page without items is
    // not listed, yet the reading itself succeeds, which pages() checks.
    EXPECT_TRUE(
        pages(u"<w:tbl><w:tr><w:tc>"_s + paragraph(run(u"in a table"_s)) + u"</w:tc></w:tr></w:tbl>"_s).isEmpty());
    EXPECT_TRUE(pages(paragraph(run(u"  "_s))).isEmpty());
}

TEST(DocxLayout, Refusals)
{
    // True only for this one kind of error; a reading that succeeds or fails in another way counts
    // as not refused.
    const auto refused = [](const QByteArray& bytes) {
        const auto read = NativeScreenplayFileImport::layoutFromDocx(bytes);
        return !read.has_value() && read.error().kind == ImportError::Kind::NotAWordFile;
    };

    EXPECT_TRUE(refused("plain text"));
    EXPECT_TRUE(refused(ZipWriter::archive({{u"other.xml"_s, "<a/>"}})));
    EXPECT_TRUE(refused(ZipWriter::docx(u"<w:document><w:body>"_s)));
    EXPECT_TRUE(refused(ZipWriter::docx(u"<x:document><x:body/></x:document>"_s)));
    EXPECT_TRUE(refused(ZipWriter::docx(u"<w:document><w:body>"_s + u"<w:p>"_s.repeated(300) + u"</w:p>"_s.repeated(300)
                                        + u"</w:body></w:document>"_s)));
    // Damaged styles do not cost the writer the text: the main part is still read.
    EXPECT_FALSE(refused(ZipWriter::docx(document(paragraph(run(u"a"_s))), u"<broken"_s)));
}

// The parts of a Word file are outside input: an entity they declare is never fetched from outside the
// file, and nested entities that would expand past the reader's limit give no text.
TEST(DocxLayout, EntitiesAreNeitherFetchedNorExpandedWithoutBound)
{
    // The file really exists and holds a known word, so if the entity were fetched, that word
    // would show between a and b.
    QTemporaryDir dir;
    QFile secret(dir.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    const QString body = u"<w:body>"_s + paragraph(run(u"a&x;b"_s)) + u"</w:body></w:document>"_s;
    const QString root = u"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"_s;
    const QString external = u"<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY x SYSTEM \"file://"_s
        + secret.fileName() + u"\">]>"_s + root + body;
    QString nested = u"<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"_s;
    // Nine levels, b to j, each hold ten references to the level before, so the single reference
    // to x in the text stands for a thousand million copies of the first entity's letters.
    for (char16_t level = u'b'; level <= u'j'; ++level)
        nested += u"<!ENTITY %1 \"%2\">"_s.arg(QChar(level), QString(u"&"_s + QChar(level - 1) + u";"_s).repeated(10));
    nested += u"<!ENTITY x \"&j;\">]>"_s + root + body;

    const auto fetched = NativeScreenplayFileImport::layoutFromDocx(ZipWriter::docx(external));
    const auto expanded = NativeScreenplayFileImport::layoutFromDocx(ZipWriter::docx(nested));

    ASSERT_TRUE(fetched.has_value());
    // The outside entity reads as nothing and the text around it is kept, whereas the nested ones
    // make the reader refuse the whole file.
    EXPECT_EQ(onlyItem(*fetched).text, u"ab"_s);
    ASSERT_FALSE(expanded.has_value());
    EXPECT_EQ(expanded.error().kind, ImportError::Kind::NotAWordFile);
}

} // namespace
