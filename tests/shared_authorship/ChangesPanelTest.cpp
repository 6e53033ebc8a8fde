#include "AuthorshipTestSupport.h"

#include "document/ScreenplayDocument.h"
#include "shared/authorship/attribution/NativeAttributionModel.h"
#include "shared/authorship/views/NativeChangesPanel.h"
#include "shared/authorship/views/NativeChangesPanelHost.h"
#include "shared/authorship/views/NativeChangesToolbarButton.h"
#include "support/TestPaths.h"
#include "window/ScreenplayWindowCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_authorship");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

const QList<ScreenplayElement> script{
    ScreenplayElement(1, u"action"_qs, u"A cold open."_qs),
    ScreenplayElement(2, u"scene"_qs, u"INT. HALL - DAY"_qs),
    ScreenplayElement(3, u"action"_qs, u"Ann waits by the door."_qs),
    ScreenplayElement(4, u"scene"_qs, u"EXT. YARD - NIGHT, UNDER THE LONG ROW OF DRIPPING TREES"_qs),
    ScreenplayElement(5, u"action"_qs, u"Ben runs."_qs),
};

class ChangesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presence.publish({joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs), joined(u"ben"_qs, u"Ben"_qs)});
        source = std::make_shared<TestSource>();
        model = std::make_unique<NativeAttributionModel>(presence, source);
        document = std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{});
        document->replaceElements(script);
    }

    // A shown panel, opened as the writer opens it, with its answers in.
    std::unique_ptr<NativeChangesPanel> shown(std::optional<qint64> selected = 3)
    {
        model->setPanelOpen(true);
        auto panel = std::make_unique<NativeChangesPanel>(*model, *document);
        panel->setSelectedElementID(selected);
        panel->resize(NativeChangesPanel::panelWidth, 640);
        panel->show();
        QTest::qWait(30);
        return panel;
    }

    TestPresence presence;
    std::shared_ptr<TestSource> source;
    std::unique_ptr<NativeAttributionModel> model;
    std::unique_ptr<ScreenplayDocument> document;
};

TEST(ChangesPanelRules, PercentagesRoundHalvesAwayFromZeroOneByOne)
{
    EXPECT_EQ(NativeChangesPanel::percent(1, 3), 33);
    EXPECT_EQ(NativeChangesPanel::percent(2, 3), 67);
    EXPECT_EQ(NativeChangesPanel::percent(1, 200), 1);
    EXPECT_EQ(NativeChangesPanel::percent(199, 200), 100);
    EXPECT_EQ(NativeChangesPanel::percent(1, 0), 0);
}

TEST_F(ChangesPanelTest, WhileReadingTheChangesOnlyTheProgressShows)
{
    auto panel = shown(std::nullopt);
    EXPECT_EQ(panel->lineText(), u"Nothing written here yet."_qs);
    EXPECT_EQ(panel->sceneTexts(), QStringList{u"Nothing written here yet."_qs});
    EXPECT_EQ(panel->changesTexts(), QStringList{u"…"_qs});
    EXPECT_TRUE(panel->grab().save(artifact(u"changes-reading.png"_qs)));
    model->setPanelOpen(false); // stops the retries
}

TEST_F(ChangesPanelTest, AFirstOpeningSaysWhatWillShowNextTime)
{
    source->line = {u"ann"_qs, u"ben"_qs, u"me"_qs};
    source->since = {NativeChangesSince{NativeChangesSince::FirstOpening{}}};
    auto panel = shown();
    QTRY_VERIFY(model->changesRead());
    EXPECT_EQ(panel->lineText(), u"Written by you, Ann and Ben."_qs);
    EXPECT_EQ(panel->changesTexts(),
              QStringList{u"From now on, what others change shows here the next time you open this script."_qs});
    EXPECT_TRUE(panel->grab().save(artifact(u"changes-first-opening.png"_qs)));
}

TEST_F(ChangesPanelTest, NothingChangedAndSharesWithTheirLegend)
{
    source->line = {u"ann"_qs, u"me"_qs};
    source->shares = {{u"me"_qs, 2}, {u"ann"_qs, 1}};
    source->since = {NativeChangesSince{QList<NativeSceneChange>()}};
    auto panel = shown();
    QTRY_VERIFY(model->changesRead());
    EXPECT_EQ(panel->lineText(), u"Written by you and Ann."_qs);
    EXPECT_EQ(panel->sceneTexts(), (QStringList{u"[bar]"_qs, u"You, 67%"_qs, u"Ann, 33%"_qs}));
    EXPECT_EQ(panel->changesTexts(), QStringList{u"Nothing changed since you last opened this script."_qs});
    EXPECT_TRUE(panel->grab().save(artifact(u"changes-nothing-changed-shares.png"_qs)));

    // Shares that add up to nothing show no bar.
    source->shares = {{u"me"_qs, 0}};
    document->replaceElements(script.first(4));
    QTRY_COMPARE(panel->sceneTexts(), QStringList{u"Nothing written here yet."_qs});
}

TEST_F(ChangesPanelTest, AChangedSceneGoesToItsFirstChangedLine)
{
    source->since = {NativeChangesSince{QList<NativeSceneChange>{
        {std::nullopt, {u"ben"_qs}, {1}}, {4, {u"ann"_qs, u"ben"_qs, std::nullopt}, {5}}}}};
    auto panel = shown();
    QTRY_VERIFY(model->changesRead());
    const QStringList rows = panel->changesTexts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], u"Before the first scene | Changed by Ben."_qs);
    EXPECT_EQ(rows[1], u"EXT. YARD - NIGHT, UNDER THE LONG ROW OF DRIPPING TREES | Changed by Ann, Ben and Unknown."_qs);
    EXPECT_TRUE(panel->grab().save(artifact(u"changes-changed-scenes.png"_qs)));

    QSignalSpy posted(&ScreenplayWindowCommands::center(), &ScreenplayWindowCommands::posted);
    QTest::mouseClick(panel->changeRows()[1], Qt::LeftButton);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), u"QuirewellGoToElement"_qs);
    EXPECT_EQ(posted[0][1].value<QObject*>(), document.get());
    EXPECT_EQ(posted[0][2].toMap().value(u"elementID"_qs).toLongLong(), 5);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(ChangesPanelTest, OnlyWhatTheSceneShowsOrTheElementCountBringsARefresh)
{
    source->since = {NativeChangesSince{QList<NativeSceneChange>()}};
    auto panel = shown();
    const int first = panel->refreshes();
    QList<ScreenplayElement> edited = script;
    edited[4].setText(u"Ben runs fast."_qs); // another scene
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first);
    edited[2].setText(u"Ann waits."_qs); // this scene
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first + 1);
    edited.append(ScreenplayElement(6, u"action"_qs, QString()));
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first + 2);
    panel->setSelectedElementID(5);
    EXPECT_EQ(panel->refreshes(), first + 3);
}

TEST_F(ChangesPanelTest, TheSwitchAndCloseWriteTheModel)
{
    auto panel = shown();
    panel->colorsSwitch()->click();
    EXPECT_TRUE(model->authorColors());
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(model->panelOpen());
}

TEST_F(ChangesPanelTest, TheButtonOpensAfterClosingTheOtherPaneAndTheHostGivesWayToIt)
{
    int onOpens = 0;
    NativeChangesToolbarButton button(*model, [&] { ++onOpens; });
    NativeChangesPanelHost host(*model, *document);
    host.resize(NativeChangesPanel::panelWidth, 480);
    host.show();
    EXPECT_FALSE(host.panel());
    EXPECT_TRUE(button.grab().save(artifact(u"changes-button-inactive.png"_qs)));

    button.click();
    EXPECT_EQ(onOpens, 1);
    EXPECT_TRUE(model->panelOpen());
    EXPECT_TRUE(button.isActive());
    ASSERT_TRUE(host.panel());
    EXPECT_TRUE(host.panel()->isVisible());
    QTest::qWait(200);
    EXPECT_TRUE(button.grab().save(artifact(u"changes-button-active.png"_qs)));

    button.click();
    EXPECT_EQ(onOpens, 1);
    EXPECT_FALSE(model->panelOpen());
    EXPECT_FALSE(button.isActive());
    EXPECT_FALSE(host.panel());
    EXPECT_EQ(host.width(), 0);

    // Another pane opening closes the panel; closing it again does not bring the panel back.
    button.click();
    host.setOtherPanelOpen(true);
    EXPECT_FALSE(model->panelOpen());
    EXPECT_FALSE(host.panel());
    host.setOtherPanelOpen(false);
    EXPECT_FALSE(host.panel());

    // Wanted while the other pane is open: shown once it closes.
    host.setOtherPanelOpen(true);
    model->setPanelOpen(true);
    EXPECT_FALSE(host.panel());
    host.setOtherPanelOpen(false);
    EXPECT_TRUE(host.panel());
    model->setPanelOpen(false);
}

} // namespace
