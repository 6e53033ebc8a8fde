#include "LayoutTestSupport.h"
#include "PopplerText.h"

#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPageFlowMode.h"
#include "layout/ScreenplayPdfExport.h"
#include "layout/ScreenplayTextBuilder.h"
#include "model/QuirewellDocumentModel.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A long script is written by several PDF writers at once and their pages joined into one file; these
// tests hold the joined file to the pages one writer gives.
// Every thread of the global pool held busy until release(), so that work meant for the pool must be done
// by its caller.
class BusyThreadPool {
public:
    BusyThreadPool()
        : m_pool(QThreadPool::globalInstance())
        , m_threads(m_pool->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            m_pool->start([this] {
                m_started.release();
                m_release.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~BusyThreadPool() { release(); }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_release.release(m_threads);
        m_pool->waitForDone();
    }

private:
    QThreadPool* m_pool;
    const int m_threads;
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_released = false;
};

class ScreenplayPdfPartsTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Pages [first, end) of `view` written by one PDF writer, as the export sets it up.
    QString rendered(const ScreenplayDocumentPrintView& view, int first, int end, const QString& name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QPdfWriter writer(&file);
        writer.setPageLayout(ScreenplayPrintView::pageLayout());
        writer.setResolution(72 * 16);
        EXPECT_TRUE(view.render(writer, first, end));
        return file.fileName();
    }

    void expectLaidOutAsOneLayout(const ScreenplayDocumentPrintView& view, const QuirewellDocumentModel& model);

    static QuirewellDocumentModel longScript() { return scenes(480); }

    static QuirewellDocumentModel scenes(int count)
    {
        // At 480, some 130 pages of scenes: action that runs over page ends, struck-out dialogue,
        // underlined acts.
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
        model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
        qint64 id = 1;
        for (int scene = 1; scene <= count; ++scene) {
            model.elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT %1"_s.arg(scene)));
            model.elements.append(ScreenplayElement(id++, u"action"_s, LayoutTest::actionText(4 + scene % 5)));
            model.elements.append(ScreenplayElement(id++, u"character"_s, u"MARA"_s));
            ScreenplayElement line(id++, u"dialogue"_s, u"Eleven went out. Nine came back. Count them again."_s);
            line.setOmitted(scene % 7 == 0);
            model.elements.append(line);
            if (scene % 80 == 0)
                model.elements.append(ScreenplayElement(id++, u"new-act"_s, u"ACT %1"_s.arg(scene / 80)));
        }
        return model;
    }
};

void expectSamePages(const QList<PopplerText::Page>& pages, const QList<PopplerText::Page>& expected, int offset = 0)
{
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + offset);
        ASSERT_LT(i + offset, pages.size());
        const PopplerText::Page& page = pages[i + offset];
        EXPECT_EQ(page.size, expected[i].size);
        ASSERT_EQ(page.lines.size(), expected[i].lines.size());
        for (qsizetype k = 0; k < page.lines.size(); ++k) {
            EXPECT_EQ(page.lines[k].text, expected[i].lines[k].text);
            EXPECT_EQ(page.lines[k].box, expected[i].lines[k].box);
        }
    }
}

} // namespace

TEST_F(ScreenplayPdfPartsTest, RenderDrawsTheRangeOfPagesAsked)
{
    const ScreenplayDocumentPrintView view(longScript());
    const QList<PopplerText::Page> all = PopplerText::pages(rendered(view, 0, view.pageCount(), u"all.pdf"_s));
    ASSERT_EQ(all.size(), view.pageCount());

    const QList<PopplerText::Page> range = PopplerText::pages(rendered(view, 3, 7, u"range.pdf"_s));
    const QList<PopplerText::Page> clamped = PopplerText::pages(rendered(view, -5, 2, u"clamped.pdf"_s));

    ASSERT_EQ(range.size(), 4);
    expectSamePages(all, range, 3);
    ASSERT_EQ(clamped.size(), 2);
    expectSamePages(all, clamped);
}

// Every line of the view's script stands where one layout of the whole script puts it.
void ScreenplayPdfPartsTest::expectLaidOutAsOneLayout(const ScreenplayDocumentPrintView& view,
                                                      const QuirewellDocumentModel& model)
{
    // The whole script in one document, as the editor's page view lays it out.
    QTextDocument whole;
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(&whole);
    ScreenplayTextBuilder::fill(whole, model.elements, true);
    // The pages the text fills, whatever the estimate counts.
    const int printed = layout->pagesFromLayout();
    EXPECT_EQ(view.screenplayView().pageCount(), printed);

    const QList<PopplerText::Page> pages = PopplerText::pages(rendered(view, 0, view.pageCount(), u"parts.pdf"_s));
    ASSERT_EQ(pages.size(), printed + 1);
    const QFontMetricsF metrics(ScreenplayFormatting::font());
    QList<int> linesOnPage(pages.size());
    for (QTextBlock block = whole.firstBlock(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine textLine = block.layout()->lineAt(i);
            const QString text = block.text().mid(textLine.textStart(), textLine.textLength()).trimmed();
            if (text.isEmpty())
                continue; // nothing on paper
            const QRectF box = layout->lineRect(block, i);
            const int page = int(std::floor(box.top() / ScreenplayPageGeometry::pageStride)) + 1;
            ASSERT_LT(page, pages.size());
            const int line = linesOnPage[page]++;
            SCOPED_TRACE(testing::Message() << "page " << page << " line " << line);
            ASSERT_LT(line, pages[page].lines.size());
            const double top = 72 + box.top() - (page - 1) * ScreenplayPageGeometry::pageStride;
            EXPECT_NEAR(pages[page].lines[line].box.left(), 108 + box.left(), 0.02);
            // Poppler puts a line's top at its font's ascent: known for the screenplay font's lines.
            const bool latin = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
            if (latin) {
                EXPECT_NEAR(pages[page].lines[line].box.top(), top + 12 - metrics.descent() - metrics.ascent(), 0.02);
            }
            EXPECT_EQ(pages[page].lines[line].text, text);
        }
    }
    for (int page = 1; page < pages.size(); ++page)
        EXPECT_EQ(linesOnPage[page], pages[page].lines.size()) << "page " << page;
}

TEST_F(ScreenplayPdfPartsTest, LongScriptLaidOutInPartsPlacesEveryLineAsOneLayout)
{
    const QuirewellDocumentModel model = longScript();
    const ScreenplayDocumentPrintView view(model);
    ASSERT_GT(view.screenplayView().partCount(), 1);
    EXPECT_EQ(view.screenplayView().layoutManager().document()->blockCount(),
              model.elements.size() / view.screenplayView().partCount());
    expectLaidOutAsOneLayout(view, model);
}

TEST_F(ScreenplayPdfPartsTest, TextInAnotherFaceLaidOutInPartsPlacesEveryLineAsOneLayout)
{
    // Greek, which the screenplay font lacks, in the last part: the system picks the face it draws in.
    QuirewellDocumentModel model = longScript();
    for (qsizetype i = model.elements.size() - 40; i < model.elements.size(); ++i) {
        if (model.elements[i].type() == ElementType::Dialogue)
            model.elements[i].setText(u"Καλημέρα, Μάρα. Ένδεκα βγήκαν, εννέα γύρισαν."_s);
    }
    const ScreenplayDocumentPrintView view(model);
    // Where only the thread that laid the part out finds that face, the part is laid out again in this
    // thread, which draws it.
    EXPECT_GT(view.screenplayView().partCount(), 1);
    expectLaidOutAsOneLayout(view, model);
    const auto data = ScreenplayPdfExport::pdfData(view);
    ASSERT_TRUE(data.has_value());
    QFile file(path(u"exported.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*data);
    file.close();
    expectSamePages(PopplerText::pages(file.fileName()),
                    PopplerText::pages(rendered(view, 0, view.pageCount(), u"one.pdf"_s)));
}

TEST_F(ScreenplayPdfPartsTest, LongScriptExportsTheSamePagesAsOneWriter)
{
    const ScreenplayDocumentPrintView view(longScript());
    ASSERT_GE(view.pageCount(), 120);
    const QList<PopplerText::Page> expected = PopplerText::pages(rendered(view, 0, view.pageCount(), u"one.pdf"_s));

    ASSERT_TRUE(ScreenplayPdfExport::write(view, path(u"script.pdf"_s)).has_value());

    const PopplerText::Info info = PopplerText::info(path(u"script.pdf"_s));
    EXPECT_EQ(info.pages, view.pageCount());
    EXPECT_EQ(info.pageSize, u"612 x 792 pts (letter)"_s);
    const QList<PopplerText::Page> pages = PopplerText::pages(path(u"script.pdf"_s));
    ASSERT_EQ(pages.size(), expected.size());
    expectSamePages(pages, expected);
    EXPECT_EQ(pages[0].lines.value(0).text, u"THE HARBOUR"_s);
}

TEST_F(ScreenplayPdfPartsTest, ExportDoesNotWaitForABusyThreadPool)
{
    const ScreenplayDocumentPrintView view(longScript());
    const QList<PopplerText::Page> expected = PopplerText::pages(rendered(view, 0, view.pageCount(), u"one.pdf"_s));
    // Every pool thread held until the export is done.
    BusyThreadPool busy;

    const auto data = ScreenplayPdfExport::pdfData(view);

    busy.release();
    ASSERT_TRUE(data.has_value());
    QFile file(path(u"busy.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*data);
    file.close();
    const QList<PopplerText::Page> pages = PopplerText::pages(file.fileName());
    ASSERT_EQ(pages.size(), expected.size());
    expectSamePages(pages, expected);
}

TEST_F(ScreenplayPdfPartsTest, LayoutDoesNotWaitForABusyThreadPool)
{
    const QuirewellDocumentModel model = longScript();
    const ScreenplayDocumentPrintView free(model);
    const QList<PopplerText::Page> expected = PopplerText::pages(rendered(free, 0, free.pageCount(), u"free.pdf"_s));
    // Every pool thread held until the layout is done: the parts are laid out by the calling thread.
    BusyThreadPool busy;

    const ScreenplayDocumentPrintView held(model);

    busy.release();
    EXPECT_EQ(held.screenplayView().partCount(), free.screenplayView().partCount());
    const QList<PopplerText::Page> pages = PopplerText::pages(rendered(held, 0, held.pageCount(), u"busy.pdf"_s));
    ASSERT_EQ(pages.size(), expected.size());
    expectSamePages(pages, expected);
}

// A script the export lays out itself is written while it is laid out: its first pages by pool threads as
// the layout gets to them. The file holds the pages, text and page images one writer gives the laid-out
// script, however the script is laid out and whether or not the pool has threads to spare.
TEST_F(ScreenplayPdfPartsTest, ExportWhileLaidOutWritesThePagesOfOneWriter)
{
    const auto withGreek = [] {
        // Greek, which the screenplay font lacks, in the last pages: laid out in documents of their own.
        QuirewellDocumentModel model = scenes(480);
        for (qsizetype i = model.elements.size() - 40; i < model.elements.size(); ++i) {
            if (model.elements[i].type() == ElementType::Dialogue)
                model.elements[i].setText(u"Καλημέρα, Μάρα. Ένδεκα βγήκαν, εννέα γύρισαν."_s);
        }
        return model;
    };
    const auto withLongWords = [] {
        // A word wider than its line in every fifth action: so many paragraphs refused one by one that
        // the rest of the script is laid out in one document.
        QuirewellDocumentModel model = scenes(480);
        int actions = 0;
        for (ScreenplayElement& element : model.elements) {
            if (element.type() == ElementType::Action && ++actions % 5 == 0)
                element.setText(QString(90, u'W'));
        }
        return model;
    };
    struct Case {
        const char* name;
        QuirewellDocumentModel model;
        bool busyPool = false;
    };
    const QList<Case> cases = {
        {"long script", scenes(480)},
        {"one part", scenes(60)},
        {"text in another face", withGreek()},
        {"words wider than their lines", withLongWords()},
        {"every pool thread busy", scenes(480), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenplayDocumentPrintView laidOut(c.model);
        const QString one = rendered(laidOut, 0, laidOut.pageCount(), u"one.pdf"_s);
        const ScreenplayDocumentPrintView view(c.model, ScreenplayPrintView::Layout::WhenAsked);
        ASSERT_TRUE(view.screenplayView().laysOutPageByPage());
        std::optional<BusyThreadPool> busy;
        if (c.busyPool)
            busy.emplace();

        const auto data = ScreenplayPdfExport::pdfData(view);

        busy.reset();
        ASSERT_TRUE(data.has_value());
        QFile file(path(u"exported.pdf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*data);
        file.close();
        EXPECT_EQ(view.pageCount(), laidOut.pageCount());
        const QList<PopplerText::Page> expected = PopplerText::pages(one);
        const QList<PopplerText::Page> pages = PopplerText::pages(file.fileName());
        ASSERT_EQ(pages.size(), expected.size());
        expectSamePages(pages, expected);
        const QList<QByteArray> images = PopplerText::pageImages(file.fileName(), 36);
        ASSERT_EQ(images.size(), expected.size());
        EXPECT_TRUE(images == PopplerText::pageImages(one, 36));
    }
}
