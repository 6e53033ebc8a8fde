#include "LayoutTestSupport.h"

#include "layout/LaidOutGlyphRuns.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayTextBuilder.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Two pages of every kind of line the print view shows: formats of their own, underlines that wrap,
// struck-out omitted text in grey, a line break inside a paragraph, a word in a script the font lacks,
// and a paragraph that runs over a page's end.
QList<ScreenplayElement> decoratedScript()
{
    QList<ScreenplayElement> elements = LayoutTest::sampleScene();
    elements.append(
        ScreenplayElement(20, u"new-act"_s, u"ACT THREE AND A LONG NAME THAT WRAPS ONTO A SECOND LINE OF ITS OWN"_s));
    ScreenplayElement note(21, u"note"_s, u"A note with a line\nbreak, été and 日本 in it"_s);
    note.setOmitted(true);
    elements.append(note);
    ScreenplayElement dialogue(22, u"dialogue"_s, u"Struck out, and long enough to wrap onto its next line."_s);
    dialogue.setOmitted(true);
    elements.append(dialogue);
    elements.append(LayoutTest::elements(30, u"general"_s, 100));
    elements.append(ScreenplayElement(200, u"action"_s, LayoutTest::actionText(12)));
    elements.append(ScreenplayElement(201, u"sequence"_s, u"SEQUENCE"_s));
    return elements;
}

struct LaidOut {
    QTextDocument document;
    ScreenplayLayoutManager* layout = nullptr;
};

std::unique_ptr<LaidOut> layOut(const QList<ScreenplayElement>& elements)
{
    auto laidOut = std::make_unique<LaidOut>();
    laidOut->layout = ScreenplayLayoutManager::install(&laidOut->document);
    laidOut->layout->setKeepsShapedText(true);
    ScreenplayTextBuilder::fill(laidOut->document, elements, true);
    return laidOut;
}

// 2 pixels to the point, the document's top left at the image's.
QImage image(const std::function<void(QPainter&)>& draw)
{
    QImage image(QSize(864, 2 * 1600), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    painter.setPen(QColor(Qt::black));
    draw(painter);
    painter.end();
    return image;
}

QImage drawnByLayout(LaidOut& laidOut, const QRectF& clip)
{
    return image([&](QPainter& painter) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        laidOut.layout->draw(&painter, context);
    });
}

QImage drawnByRuns(const LaidOutGlyphRuns& runs, const QRectF& clip)
{
    return image([&](QPainter& painter) { runs.draw(painter, clip); });
}

} // namespace

TEST(LaidOutGlyphRunsTest, DrawsWhatTheLayoutDrawsForEveryClip)
{
    auto laidOut = layOut(decoratedScript());
    ASSERT_GE(laidOut->layout->pagesFromLayout(), 2);
    const LaidOutGlyphRuns runs = LaidOutGlyphRuns::fromDocument(laidOut->document);

    // Everything; page 1's band; page 2's; a strip through the middle of a paragraph's lines; one that
    // starts between two lines; nothing.
    const QRectF clips[] = {QRectF(),
                            QRectF(-108, -72, 612, 792),
                            QRectF(-108, 816 - 72, 612, 792),
                            QRectF(0, 400, 432, 30),
                            QRectF(0, 103.5, 432, 0.5),
                            QRectF(0, 1500, 432, 10)};
    for (const QRectF& clip : clips) {
        SCOPED_TRACE(QStringLiteral("clip %1 %2 %3 %4")
                         .arg(clip.x())
                         .arg(clip.y())
                         .arg(clip.width())
                         .arg(clip.height())
                         .toStdString());

        const QImage expected = drawnByLayout(*laidOut, clip);
        const QImage drawn = drawnByRuns(runs, clip);

        EXPECT_TRUE(drawn == expected);
    }
    EXPECT_TRUE(runs.portable());
}

TEST(LaidOutGlyphRunsTest, DrawsTheSameInAnotherThread)
{
    auto laidOut = layOut(decoratedScript());
    const LaidOutGlyphRuns runs = LaidOutGlyphRuns::fromDocument(laidOut->document);
    const QImage here = drawnByRuns(runs, QRectF());

    QImage there;
    std::unique_ptr<QThread> thread(QThread::create([&] { there = drawnByRuns(runs, QRectF()); }));
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));

    EXPECT_FALSE(there.isNull());
    EXPECT_TRUE(there == here);
}
