/*
 * Draws small documents with Qt's PDF writer, once whole and once in parts, joins the parts with
 * PdfPartsJoin and checks that both files give the same pages. Drawing callbacks take the
 * document's page index, so a page looks the same whichever part holds it. A second route builds
 * PDFs by hand from object texts, which lets the tests state exactly how objects are renumbered
 * and damage single bytes or entries. Joined bytes are checked directly against the
 * cross-reference table, then saved to the fixture's folder, where poppler's tools read them back
 * as text lines and pictures.
 */
#include "PopplerText.h"

#include "layout/PdfPartsJoin.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace PdfPartsJoinTesting {

// Draws page `page` of a small document on the painter.
using PageDrawing = std::function<void(QPainter&, int page)>;

// Pages [first, end) drawn by one PDF writer.
QByteArray written(const PageDrawing& draw, int first, int end)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter and then the writer are destroyed at its end, which
        // completes the PDF in `data` before it is returned. The buffer is declared outside and
        // outlives both.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF());
        // At 72 dots to the inch one painter unit is one point, so the coordinates in the drawings
        // are points on the page.
        writer.setResolution(72);
        // Parentheses and text shaped like a reference, which must come through a join without
        // being taken for PDF syntax.
        writer.setTitle(u"Act 1 0 R (draft)"_s);
        QPainter painter(&writer);
        for (int page = first; page < end; ++page) {
            // A new writer already stands on its first page, so a part of n pages asks for n - 1
            // new ones.
            if (page > first)
                writer.newPage();
            draw(painter, page);
        }
    }
    return data;
}

// The document's pages written in parts that start at the pages `starts` gives, joined.
std::optional<QByteArray> joinedInParts(const PageDrawing& draw, const QList<int>& starts, int pages)
{
    PdfPartsJoin join(int(starts.size()));
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // A part ends where the next one starts, and the last ends with the document: starts {0,
        // 2} with 5 pages give [0, 2) and [2, 5).
        const int end = i + 1 < starts.size() ? starts[i + 1] : pages;
        if (!join.add(PdfPartsJoin::read(written(draw, starts[i], end))))
            return std::nullopt;
    }
    return join.written();
}

// Every object the cross-reference table lists stands at its offset, and the table lists the trailer's
// /Size objects.
void expectObjectsWhereTheTableSays(const QByteArray& pdf)
{
    // The last mark counts, since the same words could also occur earlier in the file's data. It
    // is 10 bytes long with its line break, which is what the next offset skips.
    const qsizetype mark = pdf.lastIndexOf("startxref\n");
    // A failed ASSERT leaves only this helper. The calling test records the failure and goes on.
    ASSERT_GT(mark, 0);
    const qsizetype xref = pdf.mid(mark + 10).split('\n').value(0).trimmed().toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int size = lines[1].split(' ').value(1).toInt();
    EXPECT_TRUE(pdf.contains(QByteArray("/Size " + QByteArray::number(size) + '\n')));
    ASSERT_GT(lines.size(), size + 2);
    for (int number = 1; number < size; ++number) {
        const QByteArray& line = lines[number + 2];
        // An entry is 20 bytes: ten digits of offset, a space, five digits of generation, a space,
        // the letter at index 17, and two bytes that end the line, of which the split removes the
        // last.
        ASSERT_EQ(line.size(), 19) << number; // and its '\n'
        if (line.at(17) != 'n')
            continue;
        EXPECT_TRUE(pdf.mid(line.left(10).toLongLong()).startsWith(QByteArray(QByteArray::number(number) + " 0 obj\n")))
            << "object " << number;
    }
}

// The checksums of poppler's picture of every page.
QList<QByteArray> pageImages(const QString& pdfPath)
{
    QTemporaryDir folder;
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-r"_s, u"36"_s, u"-gray"_s, pdfPath, folder.filePath(u"page"_s)});
    // Any failure gives an empty list, so a caller that compares two results must also check their
    // size.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QByteArray> sums;
    // The tool numbers its files by page, so sorting by name keeps the checksums in page order.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sums.append(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
    }
    return sums;
}

// A PDF of the given objects, numbered from 1, the first the catalog.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the position of the object's number, where
        // its table entry must point.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Object 0 is the head of the free list and has no body, so six objects make a table of seven
    // entries and a /Size of 7.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page whose text holds what a join must copy as it stands: a literal string with parentheses,
// escapes and what reads like a reference, a hex string, a comment, and stream data with keywords.
const QList<QByteArray> handWrittenPart = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> /Annots [5 0 R] >>",
    "<< /Length 6 0 R >>\nstream\nq 1 0 0 1 0 0 cm Q % endstream endobj 2 0 R\nendstream",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0]\n"
    "/A << /S /URI /URI (http://x.test/\\)1 0 R\\(\\\\\n(a\\)b)) >> /NM <3220302052> >> % 3 0 R",
    "43",
};

// Gives each test its own temporary folder, deleted with everything in it when the test ends, so
// files of the same name in different tests never meet.
class PdfPartsJoinTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;

    // Writes the bytes to a file and returns its path. The file closes on return, which flushes it
    // before another process opens it, and a name used again overwrites the earlier file. It
    // checks with EXPECT because ASSERT needs a function that returns void.
    QString saved(const QByteArray& pdf, const QString& name)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return file.fileName();
    }
};

} // namespace PdfPartsJoinTesting

using namespace PdfPartsJoinTesting;

TEST_F(PdfPartsJoinTest, JoinedPartsGiveThePagesOfOneWriter)
{
    // Partly transparent, so the pages carry an alpha mask along with the colours. A drawing below
    // captures it by reference, so it has to be declared before the cases and outlive them.
    const QImage picture = [] {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(5, 5, 30, 20, QColor(90, 40, 20, 200));
        return image;
    }();
    struct Case {
        const char* name;
        PageDrawing draw;
        int pages;
        // Must begin with 0 and ascend, or the joined parts would leave out or repeat pages.
        QList<int> starts;
    };
    const QList<Case> cases = {
        {"text, two parts",
         [](QPainter& painter, int page) {
             painter.drawText(QPointF(72, 100), u"Page %1: eleven went out."_s.arg(page + 1));
         },
         5,
         {0, 2}},
        {"text in two faces, one page a part",
         [](QPainter& painter, int page) {
             // The painter keeps its font from page to page within a part but starts anew with
             // each part, so the weight is set on every page from the page's own number.
             QFont bold = painter.font();
             bold.setBold(page % 2 == 1);
             painter.setFont(bold);
             painter.drawText(QPointF(72, 100 + 10 * page), u"INT. HARBOUR - NIGHT %1"_s.arg(page));
         },
         4,
         {0, 1, 2, 3}},
        {"pictures and lines, three parts",
         [&picture](QPainter& painter, int page) {
             painter.drawImage(QPointF(100 + page * 20, 200), picture);
             painter.drawLine(QPointF(72, 300), QPointF(500, 300 + page * 10));
             painter.drawText(QPointF(72, 400), u"Καλημέρα %1"_s.arg(page));
         },
         6,
         {0, 3, 5}},
        {"one part",
         [](QPainter& painter, int page) { painter.drawText(QPointF(72, 100), u"Only %1"_s.arg(page)); },
         3,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString one = saved(written(c.draw, 0, c.pages), u"one.pdf"_s);

        const std::optional<QByteArray> joined = joinedInParts(c.draw, c.starts, c.pages);

        ASSERT_TRUE(joined.has_value());
        expectObjectsWhereTheTableSays(*joined);
        const QString path = saved(*joined, u"joined.pdf"_s);
        EXPECT_EQ(PopplerText::info(path).pages, c.pages);
        const QList<PopplerText::Page> pages = PopplerText::pages(path);
        const QList<PopplerText::Page> expected = PopplerText::pages(one);
        // Stops here on a difference, since the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(pages.size(), expected.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            ASSERT_EQ(pages[i].lines.size(), expected[i].lines.size()) << "page " << i;
            for (qsizetype k = 0; k < pages[i].lines.size(); ++k) {
                EXPECT_EQ(pages[i].lines[k].text, expected[i].lines[k].text);
                EXPECT_EQ(pages[i].lines[k].box, expected[i].lines[k].box);
            }
        }
        // Pictures show what the text lines can't: the weight of the type, the drawn lines and the
        // images.
        const QList<QByteArray> images = pageImages(one);
        // Without this count, two failed runs of the tool would compare as equal empty lists.
        EXPECT_EQ(images.size(), c.pages);
        EXPECT_EQ(pageImages(path), images);
        // The first part's information, as its writer wrote it.
        EXPECT_TRUE(joined->contains("/Title (\xfe\xff"));
    }
}

TEST_F(PdfPartsJoinTest, StringsCommentsAndStreamsAreCopiedAsWrittenAndReferencesRenumbered)
{
    // The same part goes in twice, so each object number clashes and the second copy has to be
    // renumbered: 3, 4, 5 and 6 become 7, 8, 9 and 10, while references to its page tree, 2, lead
    // to the first part's tree.
    const QByteArray part = pdfOf(handWrittenPart);
    PdfPartsJoin join(2);

    ASSERT_TRUE(join.add(PdfPartsJoin::read(part)));
    ASSERT_TRUE(join.add(PdfPartsJoin::read(part)));
    const std::optional<QByteArray> joined = join.written();

    ASSERT_TRUE(joined.has_value());
    expectObjectsWhereTheTableSays(*joined);
    // The second part's page, stream, link and length follow the first part's six objects; its catalog
    // goes and its page tree is the first part's.
    EXPECT_TRUE(joined->contains("7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 8 0 R "
                                 "/Resources << >> /Annots [9 0 R] >>\nendobj\n"));
    // Only the length's reference changes, from 6 to 10. The stream's 43 bytes stay as they are,
    // keywords included.
    EXPECT_TRUE(joined->contains("8 0 obj\n<< /Length 10 0 R >>\nstream\nq 1 0 0 1 0 0 cm Q % endstream endobj 2 0 R\n"
                                 "endstream\nendobj\n"));
    // Element 4 is the link, object 5 of the part. None of its text is a real reference, so the
    // body must match byte for byte.
    EXPECT_TRUE(joined->contains(QByteArray("9 0 obj\n" + handWrittenPart[4] + "\nendobj\n")));
    EXPECT_TRUE(joined->contains("10 0 obj\n43\nendobj\n"));
    EXPECT_TRUE(joined->contains("2 0 obj\n<<\n/Type /Pages\n/Kids \n[\n3 0 R\n7 0 R\n]\n/Count 2\n>>\nendobj\n"));
    EXPECT_TRUE(joined->contains("/Size 11\n"));
    // Twice six objects, less the second part's catalog and page tree, leave 10. Object 0 brings
    // the table's size to 11.
    EXPECT_EQ(joined->count(" 0 obj\n"), 10);
    EXPECT_EQ(PopplerText::info(saved(*joined, u"joined.pdf"_s)).pages, 2);
}

TEST_F(PdfPartsJoinTest, PartsThatCannotBeReadAreRefused)
{
    const QByteArray good = pdfOf(handWrittenPart);
    QList<QByteArray> longStream = handWrittenPart;
    // Element 5 is object 6, the number the stream names as its length. The true value is 43.
    longStream[5] = "4900";
    QList<QByteArray> shortStream = handWrittenPart;
    // Twelve bytes in, the data is still in the middle of its operators, so no "endstream" follows
    // where the length says it should.
    shortStream[5] = "12";
    QList<QByteArray> missing = handWrittenPart;
    // The part's objects end at 6, so 40 leads nowhere. The searched text has to match the page
    // object above exactly, or nothing is replaced and the part stays valid.
    missing[2].replace("/Contents 4 0 R", "/Contents 40 0 R");
    QList<QByteArray> noTree = handWrittenPart;
    noTree[0] = "<< /Type /Catalog >>";
    // The table's entry for object 3 one byte off.
    QByteArray misplaced = good;
    // The header "xref\n0 7\n" is 9 bytes, the entries of objects 0, 1 and 2 take 20 each, and
    // index 9 is the last digit of the offset: 9 + 60 + 9 = 78 bytes past the start of the table.
    const qsizetype entry = misplaced.indexOf("xref\n0 7\n") + 9 + 20 * 3 + 9;
    // Puts '1' over a '0' and '0' over any other digit, so the offset surely changes while the
    // entry stays well formed.
    misplaced[entry] = misplaced[entry] == '0' ? '1' : '0';
    const struct {
        const char* name;
        QByteArray pdf;
    } cases[] = {
        {"nothing", {}},
        {"no PDF", "<html></html>"},
        {"cut short", good.left(good.size() / 2)},
        {"no table", good.left(good.indexOf("xref\n"))},
        {"an object not where the table says", misplaced},
        {"a stream longer than the file", pdfOf(longStream)},
        {"a stream that ends before its length", pdfOf(shortStream)},
        {"a reference to an object it lacks", pdfOf(missing)},
        {"a catalog without pages", pdfOf(noTree)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new join for each case, so that one refusal can't cause the next.
        PdfPartsJoin join;

        const bool added = join.add(PdfPartsJoin::read(c.pdf));

        EXPECT_FALSE(added);
    }
    // With no part added there is no document to write, so the result is empty and not a PDF
    // without pages.
    PdfPartsJoin none;
    EXPECT_FALSE(none.written().has_value());
}
