// The inspector kit's layout rules: what takes space, what wraps, what is cut, and the still shimmer.
#include "navigator/InspectorComponents.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A container of a fixed width that lays out its one child, for reading sizes.
struct Frame {
    // Adding the child to the layout gives it to `widget`, so the heap-made child is deleted with
    // the frame and tests need not free it.
    explicit Frame(QWidget* child, int width = 300)
    {
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The alignment keeps the child at its preferred size in the top left corner; without it
        // the layout would stretch the child and hide its own width.
        layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        widget.resize(width, 400);
        widget.show();
        // Lays out at once, so a test can read sizes without running the event loop.
        layout->activate();
    }
    QWidget widget;
};

TEST(InspectorComponentsTest, SkeletonBarsTakeTheirSizeOrTheWholeWidth)
{
    auto* fixed = new SkeletonBar(120, 10);
    Frame fixedFrame(fixed);
    EXPECT_EQ(fixed->size(), QSize(120, 10));
    EXPECT_EQ(fixed->x(), 0);

    auto* spanning = new SkeletonBar(std::nullopt, 8);
    // The frame does not stretch its child, so a holder with its own unaligned layout gives the
    // spanning bar a full width to fill.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spanning);
    Frame spanningFrame(holder);
    holder->resize(300, 8);
    layout->activate();
    EXPECT_EQ(spanning->width(), 300);
    EXPECT_EQ(spanning->height(), 8);
}

TEST(InspectorComponentsTest, SectionsShowOnlyWhatTheyAreGiven)
{
    InspectorSection bare(std::nullopt, std::nullopt, new QLabel(u"Content"_s));
    EXPECT_FALSE(bare.titleLabel());
    EXPECT_FALSE(bare.footerLabel());
    // Only the content is in the layout: a missing title or footer leaves no empty item behind.
    EXPECT_EQ(bare.layout()->count(), 1);

    const QString longFooter = u"A footer long enough to need more than one line in a narrow panel, "
                               u"so that it wraps under the card instead of being cut."_s;
    auto* section = new InspectorSection(u"Title"_s, longFooter, new QLabel(u"Content"_s));
    Frame frame(section, 200);
    // A wrapped footer makes the height depend on the width, so the height is asked for at 200.
    section->resize(200, section->heightForWidth(200));
    ASSERT_TRUE(section->footerLabel());
    EXPECT_TRUE(section->footerLabel()->wordWrap());
    EXPECT_EQ(section->footerLabel()->text(), longFooter);
}

TEST(InspectorComponentsTest, SummaryTakesNoSpaceWithoutTextAndKeepsTwoLines)
{
    InspectorSummary absent;
    // No text means a zero size hint as well as a hidden widget, so nothing is reserved for it.
    EXPECT_EQ(absent.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(absent.isHidden());

    // About a thousand characters, far more than two lines at a width of 200, so the text has to
    // be cut.
    const QString text = QString(u"word "_s).repeated(200).trimmed();
    auto* summary = new InspectorSummary(text);
    Frame frame(summary, 200);
    summary->resize(200, summary->sizeHint().height());
    EXPECT_LE(summary->sizeHint().height(), 2 * QFontMetrics(summary->font()).lineSpacing());
    // The cut text ends in an ellipsis, and the summary must drop that again when a short text
    // replaces it.
    EXPECT_LT(summary->shownText().size(), text.size());
    EXPECT_TRUE(summary->shownText().endsWith(u"…"_s));

    summary->setSummary(u"Short."_s);
    EXPECT_EQ(summary->shownText(), u"Short."_s);
    summary->setSummary(std::nullopt);
    EXPECT_TRUE(summary->isHidden());
}

TEST(InspectorComponentsTest, MessageWithoutActionsHoldsTheLabelAndTheMessage)
{
    InspectorMessage message(u"xmark"_s, u"Analysis is off"_s, u"Turn it on to read this draft."_s);
    // The body is reached through the label's object name, so that name has to stay "message" for
    // these checks.
    QLayout* body = message.findChild<QLabel*>(u"message"_s)->parentWidget()->layout();
    EXPECT_EQ(body->count(), 2);
    EXPECT_TRUE(message.findChild<QLabel*>(u"message"_s)->wordWrap());

    InspectorMessage withActions(u"xmark"_s, u"Title"_s, u"Message"_s, new QLabel(u"Retry"_s));
    // The actions widget is the third item, after the label and the message.
    EXPECT_EQ(withActions.findChild<QLabel*>(u"message"_s)->parentWidget()->layout()->count(), 3);
}

TEST(InspectorComponentsTest, DividerStartsAtItsInset)
{
    auto* full = new InspectorDivider(0);
    Frame frame(full);
    full->resize(300, 1);
    EXPECT_EQ(full->lineRect(), QRect(0, 0, 300, 1));
    InspectorDivider inset(16);
    inset.resize(300, 1);
    // The inset moves only the left end: 300 - 16 leaves 284, still reaching the right edge.
    EXPECT_EQ(inset.lineRect(), QRect(16, 0, 284, 1));
}

TEST(InspectorComponentsTest, ShimmerBandSweepsUnlessMotionIsReduced)
{
    QWidget placeholder;
    placeholder.resize(200, 40);
    Shimmer* moving = Shimmer::apply(&placeholder, false);
    EXPECT_EQ(moving->geometry(), placeholder.rect());
    moving->setPhase(-1);
    // Both positions fit phase × 320, which is the placeholder's 200 plus the band's 120. At -1
    // the band lies wholly left of the placeholder.
    EXPECT_EQ(moving->band(), QRectF(-320, 0, 120, 40));
    moving->setPhase(0.5);
    EXPECT_EQ(moving->band(), QRectF(160, 0, 120, 40));
    // The overlay covers the whole placeholder, so it must let clicks through to what lies
    // beneath.
    EXPECT_TRUE(moving->testAttribute(Qt::WA_TransparentForMouseEvents));

    QWidget still;
    still.resize(200, 40);
    Shimmer* reduced = Shimmer::apply(&still, true);
    reduced->setPhase(0.5);
    // With reduced motion there is no band at all, even though a phase has been set.
    EXPECT_FALSE(reduced->band());
}

} // namespace

#include "navigator/DocumentSidePanel.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QPushButton>

namespace {

// A picture of the side panel with a loading Analysis pane behind a playing Listen tab, for people to
// look at.
TEST(InspectorComponentsTest, SavesAPictureOfTheSidePanel)
{
    auto* loading = new QWidget;
    auto* bars = new QVBoxLayout(loading);
    bars->setContentsMargins(12, 10, 12, 10);
    bars->setSpacing(8);
    bars->addWidget(new SkeletonBar(120, 10));
    bars->addWidget(new SkeletonBar(std::nullopt, 10));
    bars->addWidget(new SkeletonBar(std::nullopt, 10));

    auto* analysis = new QWidget;
    auto* column = new QVBoxLayout(analysis);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    column->addWidget(new InspectorSummary(u"Reading the draft for pacing and continuity."_s));
    column->addWidget(
        new InspectorSection(u"Findings"_s, u"Findings arrive as the service reads each scene."_s, loading));
    auto* actions = new QPushButton(u"Try Again"_s);
    column->addWidget(new InspectorMessage(u"text.magnifyingglass"_s, u"One scene could not be read"_s,
                                           u"The service stopped before the last scene. Nothing was lost."_s, actions));
    column->addStretch(1);

    // The bindings refer to these two locals, so both are declared before the panel and outlive
    // it.
    std::optional<InspectorPane> pane = InspectorPane::Analysis;
    double width = 340;
    DocumentSidePanel panel({[&] { return pane; }, [&](std::optional<InspectorPane> p) { pane = p; }},
                            {[&] { return width; }, [&](double w) { width = w; }}, true, true, analysis,
                            new QLabel(u"Listen"_s));
    panel.resize(341, 560);
    panel.show();
    // Applied after the panel is shown, when the bars have their laid-out size for the overlay to
    // cover. The phase is set by hand so that the band falls inside the picture.
    Shimmer::apply(loading, false)->setPhase(0.1);

    const QDir folder(QwTest::artifactDir());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QImage picture = panel.grab().toImage();
    // A grab is in device pixels: at a ratio of 2 the panel's 341 points become 682.
    EXPECT_EQ(picture.width(), int(341 * panel.devicePixelRatioF()));
    EXPECT_TRUE(picture.save(folder.filePath(u"side-panel.png"_s)));
}

} // namespace
