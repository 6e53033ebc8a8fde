// Importing Word and PDF files: loading the import module, choosing the reader, the text layer and page
// images of real PDFs, the progress of a long Word file, the model and the notice.
#include "FormatsTestSupport.h"
#include "ZipWriter.h"

#include "formats/FileImportModule.h"
#include "formats/NativeScreenplayFileImport.h"
#include "formats_import/docx/DocxLayout.h"
#include "formats_import/pdf/PdfPages.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using NativeScreenplayFileImport::ImportError;
using NativeScreenplayFileImport::Outcome;

namespace {

// In UTC, so the expected updatedAt is this same time with a Z after it.
const QDateTime fileImportNow(QDate(2025, 3, 4), QTime(10, 0, 0), Qt::UTC);

struct PdfTextLine {
    QString text;
    double x; // points from the left edge
    double y; // points from the top edge to the baseline
};

// The horizontal position is what tells the elements apart: 108 points for scene and action, 180
// for dialogue, 259.2 for the character and 432 for the transition. Baselines are 12 points apart
// within a speech and 24 where a blank line lies between, so "Not yet." sits directly under MARA.
const QList<PdfTextLine> scriptPage{{u"INT. HOUSE - DAY"_s, 108, 100},
                                    {u"Rain on the window."_s, 108, 124},
                                    {u"MARA"_s, 259.2, 148},
                                    {u"Not yet."_s, 180, 160},
                                    {u"CUT TO:"_s, 432, 184}};

// GoogleTest makes a new fixture for each test, so every test has its own empty directory and file
// names may repeat between tests.
class FileImportTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Returns the full path. The file is closed when the function ends, so the bytes are on disk
    // before the caller hands the path to the importer.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A US-letter PDF with the lines as real text, or as a picture of them with no text layer.
    QString pdf(const QString& name, const QList<PdfTextLine>& lines, bool asImage = false, int pages = 1) const
    {
        QPdfWriter writer(path(name));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // With no margins the painter's origin is the corner of the paper, and at 72 dots per inch
        // one unit is one point. The positions in PdfTextLine can then be used as they are.
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(u"Courier Prime"_s);
        for (int page = 0; page < pages; ++page) {
            // The painter has already opened the first page, so a new one is asked for only from
            // the second on.
            if (page > 0)
                writer.newPage();
            if (!asImage) {
                font.setPointSizeF(12);
                painter.setFont(font);
                for (const PdfTextLine& line : lines)
                    painter.drawText(QPointF(line.x, line.y), line.text);
                continue;
            }
            // Three pixels to a point, 1836 by 2376, which is 216 dots per inch. Font size and
            // positions below are multiplied by the same 3, so 12 points become 36 pixels and the
            // picture matches the text version.
            QImage image(612 * 3, 792 * 3, QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the paper has to be painted first.
            image.fill(Qt::white);
            QPainter picture(&image);
            font.setPixelSize(36);
            picture.setFont(font);
            picture.setPen(Qt::black);
            for (const PdfTextLine& line : lines)
                picture.drawText(QPointF(line.x * 3, line.y * 3), line.text);
            // Painting on the image must be finished before the image is drawn into the PDF.
            picture.end();
            painter.drawImage(QRectF(0, 0, 612, 792), image);
        }
        // Ending the painter completes the PDF. Before that the file is not whole and could not be
        // imported.
        painter.end();
        return path(name);
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(FileImportTest, PdfTextLayer)
{
    // The extension is in capitals to show that the PDF reader is chosen in any case. The title
    // expected below is the file name without it.
    const auto imported = NativeScreenplayFileImport::model(pdf(u"Script.PDF"_s, scriptPage), {}, fileImportNow);

    ASSERT_TRUE(imported.has_value()) << imported.error().message().toStdString();
    EXPECT_EQ(FormatsTest::describe(imported->model.elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"action:Rain on the window."_s, u"character:MARA"_s,
                           u"dialogue:Not yet."_s, u"transition:CUT TO:"_s}));
    EXPECT_EQ(imported->notice, u"Imported 5 elements from PDF."_s);
    EXPECT_EQ(imported->model.meta.title, u"Script"_s);
    EXPECT_EQ(imported->model.updatedAt, u"2025-03-04T10:00:00Z"_s);
    // The dash in the heading counts as a word: 4 + 4 + 1 + 2 + 2 = 13.
    EXPECT_EQ(imported->model.stats.words, 13);
}

TEST_F(FileImportTest, PdfPageImagesAreRecognised)
{
    QList<int> progress;

    // Each report is packed into one number, done * 10 + total, which is enough for a single page.
    const auto imported = NativeScreenplayFileImport::model(
        pdf(u"scan.pdf"_s, scriptPage, true), [&](int done, int total) { progress.append(done * 10 + total); },
        fileImportNow);

    ASSERT_TRUE(imported.has_value()) << imported.error().message().toStdString();
    const QStringList elements = FormatsTest::describe(imported->model.elements);
    // Only two lines are looked for, not the whole list, so a misread character elsewhere on the
    // page does not fail the test.
    EXPECT_TRUE(elements.contains(u"scene:INT. HOUSE - DAY"_s)) << testing::PrintToString(elements);
    EXPECT_TRUE(elements.contains(u"character:MARA"_s)) << testing::PrintToString(elements);
    // The start of the notice holds the number of elements, which is left open here for the same
    // reason.
    EXPECT_TRUE(
        imported->notice.endsWith(u" The text was read from the page image, so check names and punctuation."_s));
    // Unpacked, these are 0 of 1 and then 1 of 1.
    EXPECT_EQ(progress, (QList<int>{1, 11}));
}

TEST_F(FileImportTest, BlankPdfHasNoText)
{
    // Two pages with nothing drawn on them: a valid PDF, so the failure is NoText and not
    // Unreadable.
    const auto imported = NativeScreenplayFileImport::importScreenplay(pdf(u"blank.pdf"_s, {}, false, 2));

    ASSERT_FALSE(imported.has_value());
    EXPECT_EQ(imported.error().kind, ImportError::Kind::NoText);
    EXPECT_EQ(imported.error().message(), u"That PDF has no text to read. If it is a scan, it would need OCR first."_s);
}

TEST_F(FileImportTest, ReaderByExtension)
{
    const QByteArray word = ZipWriter::docx(
        u"<w:document><w:body><w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p></w:body></w:document>"_s);

    const auto docx = NativeScreenplayFileImport::model(write(u"Pilot episode.DocX"_s, word), {}, fileImportNow);
    // The same bytes that import well as .docx, so it is the name alone that gets this file
    // refused.
    const auto doc = NativeScreenplayFileImport::importScreenplay(write(u"old.doc"_s, word));
    // This file is never written. Its name is accepted, so the failure comes from reading it and
    // has a kind of its own, ReadFailed.
    const auto missing = NativeScreenplayFileImport::importScreenplay(path(u"gone.docx"_s));
    // Here the name is accepted and the content is not, which gives Unreadable like a refused
    // name.
    const auto notPdf = NativeScreenplayFileImport::importScreenplay(write(u"fake.pdf"_s, "not a pdf"));

    ASSERT_TRUE(docx.has_value());
    EXPECT_EQ(docx->model.meta.title, u"Pilot episode"_s);
    // One element takes the singular.
    EXPECT_EQ(docx->notice, u"Imported 1 element from Word."_s);
    EXPECT_EQ(doc.error().kind, ImportError::Kind::Unreadable);
    EXPECT_EQ(doc.error().message(), u"That file could not be opened."_s);
    EXPECT_EQ(missing.error().kind, ImportError::Kind::ReadFailed);
    EXPECT_FALSE(missing.error().message().isEmpty());
    EXPECT_EQ(notPdf.error().kind, ImportError::Kind::Unreadable);
    // Only a name ending in ".pdf" or ".docx", in any case, is read at all.
    for (const QString& name : {u"script"_s, u"docx"_s, u"draft.pdf.txt"_s, u"draft.pd"_s, u"draft.docm"_s}) {
        // The names try an extension with no dot, one in the middle, one cut short and one that is
        // merely similar. The detail checked below tells a refused name from a file whose content
        // is bad.
        const auto refused = NativeScreenplayFileImport::importScreenplay(write(name, word));
        ASSERT_FALSE(refused.has_value()) << name.toStdString();
        EXPECT_EQ(refused.error().kind, ImportError::Kind::Unreadable) << name.toStdString();
        EXPECT_EQ(refused.error().detail, u"not a PDF or Word file"_s) << name.toStdString();
    }
}

TEST_F(FileImportTest, EmptyWordDocumentGivesOneEmptyScene)
{
    const auto imported = NativeScreenplayFileImport::model(
        write(u"empty.docx"_s, ZipWriter::docx(u"<w:document><w:body/></w:document>"_s)), {}, fileImportNow);

    ASSERT_TRUE(imported.has_value());
    // The model gets one empty scene so that the script is not without elements, while the notice
    // counts what was found in the file, which is none.
    EXPECT_EQ(FormatsTest::describe(imported->model.elements), QStringList{u"scene:"_s});
    EXPECT_EQ(imported->notice, u"Imported 0 elements from Word."_s);
    // The time of the import is not taken as the date of the draft.
    EXPECT_EQ(imported->model.titlePageFields().value(u"draftDate"_s), u""_s);
}

TEST_F(FileImportTest, TheModuleLoadsFromTheBuildTreeAndAnAbsentOrForeignOneIsRefused)
{
    QTemporaryDir empty;
    QTemporaryDir foreign;
    // It has the exact file name the loader looks for but is no library, so this directory tests a
    // failed load, while the empty one tests a file that is not there.
    QFile impostor(QDir(foreign.path()).filePath(FileImportModule::fileName()));
    ASSERT_TRUE(impostor.open(QIODevice::WriteOnly));
    impostor.write("not a shared library");
    // Closed before the load, so the loader meets the full content and not an empty file.
    impostor.close();
    const QString word =
        write(u"Pilot.docx"_s,
              ZipWriter::docx(
                  u"<w:document><w:body><w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p></w:body></w:document>"_s));

    const auto loaded = FileImportModule::reader();
    const auto absent = FileImportModule::load({empty.path()});
    const auto refused = FileImportModule::load({foreign.path()});
    // The failed load is passed in as the reader. The Word file itself is good, so the module is
    // the only thing that can stop this import.
    const auto withoutModule = NativeScreenplayFileImport::importScreenplay(word, {}, absent);

    ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
    EXPECT_NE(*loaded, nullptr);
    // A second call must give the same reader as the first. The fallback to nullptr turns a failed
    // call into a plain mismatch with the pointer checked above.
    EXPECT_EQ(FileImportModule::reader().value_or(nullptr), *loaded);
    EXPECT_FALSE(absent.has_value());
    EXPECT_FALSE(refused.has_value());
    ASSERT_FALSE(withoutModule.has_value());
    EXPECT_EQ(withoutModule.error().kind, ImportError::Kind::ModuleMissing);
    EXPECT_EQ(withoutModule.error().message(),
              u"Word and PDF import is not available: its module could not be loaded."_s);
    // The user's message stays general; the name of the missing file is in the detail.
    EXPECT_TRUE(withoutModule.error().detail.contains(FileImportModule::fileName()));
}

// A PDF of one page whose content stream is `content`, in Courier with the widths given for the
// characters from 32 on (a width left out is 600).
QByteArray handWrittenPdf(const QByteArray& content, const QMap<char, int>& widths)
{
    // One width for each character from 32 to 126, 95 in all, which has to agree with FirstChar
    // and LastChar in the font object. Widths are in thousandths of the font size, so 600 at 12
    // points is 7.2 points.
    QByteArray list;
    for (char c = 32; c < 127; ++c)
        list += QByteArray::number(widths.value(c, 600)) + ' ';
    // The place in this list is the object's number, counted from 1, and references such as "4 0
    // R" rely on it. Adding or moving an entry means changing them too. The stream's Length covers
    // only `content`, not the line breaks around it.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 /Widths [" + list + "] >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, since the cross-reference table needs the byte
        // where each object begins.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the number of objects, because entry 0 is the head of the free
    // list. Each entry must be exactly 20 bytes long, which is why there is a space before the
    // line break.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the position of the table itself, noted above before any of it was written.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A glyph the file gives no width (as a writer gives a colour emoji whose picture it cannot embed) is a
// word of its own on its line, not dropped from it.
TEST_F(FileImportTest, AWordWithoutWidthStaysOnItsLine)
{
    // "She smiles " is 11 characters of 7.2 points, so starting at 108 it ends at 187.2. The tilde
    // is drawn there, and as its width is 0 the pen does not move, so " and leaves." starts at the
    // same point. The reader must still put the tilde between them.
    const QString file = write(u"widths.pdf"_s,
                               handWrittenPdf("BT /F1 12 Tf 108 700 Td (INT. HOUSE - DAY) Tj 0 -24 Td (She smiles ) Tj "
                                              "(~) Tj ( and leaves.) Tj ET",
                                              {{'~', 0}}));

    const auto imported = NativeScreenplayFileImport::importScreenplay(file);

    ASSERT_TRUE(imported.has_value()) << qPrintable(imported.error().message());
    EXPECT_EQ(FormatsTest::describe(imported->result.elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"action:She smiles ~ and leaves."_s}));
}

// Without timing: the reported pages climb while the paragraphs are read, and reach the total only when
// the script is made.
TEST_F(FileImportTest, ALongWordFileReportsMovingProgress)
{
    // Derived from the importer's own constant, so the total stays at 40 pages if the constant is
    // changed.
    const int paragraphs = 40 * NativeScreenplayFileImport::paragraphsPerProgressPage;
    QString body;
    // Headings and action lines alternate, so no two neighbours are of one kind and each paragraph
    // gives one element, as the count below expects.
    for (int i = 0; i < paragraphs; ++i)
        body += i % 2 ? u"<w:p><w:r><w:t>Rain on the window, again.</w:t></w:r></w:p>"_s
                      : u"<w:p><w:r><w:t>INT. HOUSE - NIGHT %1</w:t></w:r></w:p>"_s.arg(i);
    const QString file =
        write(u"Long.docx"_s, ZipWriter::docx(u"<w:document><w:body>"_s + body + u"</w:body></w:document>"_s));
    QList<std::pair<int, int>> reports;

    const auto imported = NativeScreenplayFileImport::importScreenplay(file, [&](int done, int total) {
        reports.append({done, total});
    });

    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->result.elements.size(), paragraphs);
    // 40 pages give 41 reports, since the first one says 0 of 40. The loop below then asks for
    // each step in order, with none repeated or left out.
    ASSERT_EQ(reports.size(), 41);
    for (int i = 0; i < reports.size(); ++i)
        EXPECT_EQ(reports[i], std::pair(i, 40));
}

TEST(FileImportNotice, JudgementCalls)
{
    // The outcome is filled in by hand, as the notice is made from its counts and flags and no
    // file is needed. The elements can stay empty.
    Outcome outcome;
    outcome.result.elements.resize(118);
    outcome.result.uncertain = 3;
    EXPECT_EQ(
        NativeScreenplayFileImport::notice(outcome, true),
        u"Imported 118 elements from PDF. 3 were judgement calls — Analysis will point at anything that looks wrong."_s);

    // A single uncertain element changes both verb and noun, "1 was a judgement call", and the
    // sentence about the page image comes last.
    outcome.result.elements.resize(96);
    outcome.result.uncertain = 1;
    outcome.readFromImage = true;
    EXPECT_EQ(NativeScreenplayFileImport::notice(outcome, true),
              u"Imported 96 elements from PDF. 1 was a judgement call — Analysis will point at anything that looks "
              u"wrong. The text was read from the page image, so check names and punctuation."_s);
}

// The title found on a title page, in capitals, takes the case of the file's own title when the two are
// the same words; a file's title that says something else (a converter's, a file name) is not taken.
TEST(FileImportTitle, TheFilesOwnTitleGivesTheCaseOfThePagesTitle)
{
    // The second row shows that extra spaces and line breaks do not count as a difference. STRASSE
    // has seven letters and Straße six, so a match letter by letter would not find them equal. In
    // the last two rows the page gave no title, or an empty one, and the file's title must not
    // fill the gap.
    const struct {
        std::optional<QString> onPage;
        QString documentTitle;
        std::optional<QString> expected;
    } cases[] = {
        {u"NIGHT OWL"_s, u"Night Owl"_s, u"Night Owl"_s},
        {u"NIGHT  OWL"_s, u" Night Owl\n"_s, u"Night Owl"_s},
        {u"STRASSE"_s, u"Straße"_s, u"Straße"_s},
        {u"NIGHT OWL"_s, QString(), u"NIGHT OWL"_s},
        {u"NIGHT OWL"_s, u"Microsoft Word - owl.docx"_s, u"NIGHT OWL"_s},
        {u"NIGHT OWL"_s, u"Night Owl, draft 2"_s, u"NIGHT OWL"_s},
        {std::nullopt, u"Night Owl"_s, std::nullopt},
        {QString(), u"Night Owl"_s, QString()},
    };
    for (const auto& each : cases)
        EXPECT_EQ(NativeScreenplayFileImport::titleAsWritten(each.onPage, each.documentTitle), each.expected)
            << qPrintable(each.onPage.value_or(u"(none)"_s) + u" / "_s + each.documentTitle);
}

TEST(PdfPages, RenderSizeIsCapped)
{
    // Four pixels to a point: 612 * 4 = 2448 and 792 * 4 = 3168.
    EXPECT_EQ(PdfPages::renderSize({612, 792}), QSize(2448, 3168));
    // At four pixels to a point this would be 57600 on each side. The products below are made in
    // 64 bits because sizes like that overflow an int.
    const QSize huge = PdfPages::renderSize({14400, 14400}).value_or(QSize());
    EXPECT_LE(qint64(huge.width()) * huge.height(), PdfPages::maxPixels);
    // The lower bound makes sure that the page is shrunk no more than the cap asks for. It also
    // catches a refusal, since an invalid QSize is -1 by -1 and its product of 1 would pass the
    // check above.
    EXPECT_GT(qint64(huge.width()) * huge.height(), PdfPages::maxPixels * 99 / 100);
    const QSize banner = PdfPages::renderSize({100000, 10}).value_or(QSize());
    // A long thin page is held by the limit on one side, which applies apart from the limit on the
    // area.
    EXPECT_EQ(banner.width(), PdfPages::maxSide);
    EXPECT_EQ(PdfPages::renderSize({qQNaN(), 792}), std::nullopt);
    // At four pixels to a point this is 0.4 of a pixel, too small for any image.
    EXPECT_EQ(PdfPages::renderSize({0.1, 0.1}), std::nullopt);
    // The two sides multiply to 1, so a check of the area alone would let this page through.
    EXPECT_EQ(PdfPages::renderSize({1e9, 1e-9}), std::nullopt);
}

TEST(PdfPages, ItemsInsideTheirPages)
{
    // Puts one word on a letter page and asks whether the page is accepted; only position and
    // width vary.
    const auto inside = [](double x, double y, double width) {
        return PdfPages::itemsInsidePages(
            {NativeLayoutImport::Page{612, 792, {{u"w"_s, x, y, width, std::nullopt, std::nullopt}}}});
    };

    // One point over the edge is allowed on every side tried here: -1 passes and -2 does not. On
    // the right it is the end of the word that counts, so 600 + 13 = 613 passes and 600 + 13.5 =
    // 613.5 does not.
    EXPECT_TRUE(inside(-1, -1, 10));
    EXPECT_TRUE(inside(600, 793, 13));
    EXPECT_FALSE(inside(-2, 100, 10));
    EXPECT_FALSE(inside(600, 100, 13.5));
    // Every comparison with NaN is false, so a check that looks for values outside the page would
    // miss this one. The test has to ask whether the value is inside.
    EXPECT_FALSE(inside(qQNaN(), 100, 10));
}

} // namespace
