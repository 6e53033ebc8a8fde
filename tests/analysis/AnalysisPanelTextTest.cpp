// What the analysis panel shows, decided without a window.
#include "analysis/panel/AnalysisPanelText.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace AnalysisPanelText;

namespace {

// A level as the wire gives it.
std::optional<FindingLevelWord> level(const std::optional<QString>& text)
{
    // Going through the vocabulary lets a test pass a word it doesn't know, such as "High", or no
    // word.
    return Vocabulary::optionalWord<FindingLevel>(text);
}

// The title in lower case becomes the one concern and `id` the one element, so notes that share a
// title still differ in their keys by id.
ModelFinding note(const QString& title, std::optional<QString> importance = std::nullopt,
                  std::optional<QString> confidence = std::nullopt, qint64 id = 1)
{
    return {{title.toLower()}, level(confidence), std::nullopt, u"d"_s, {id}, level(importance), title};
}

Run finished(QList<ModelFinding> findings)
{
    return {RunStatus::Succeeded,          std::nullopt, std::move(findings), 0,
            u"2026-03-10T10:00:00.250Z"_s, u"r"_s,       std::nullopt,        std::nullopt};
}

class AnalysisPanelTextTest : public testing::Test {
protected:
    // The default locale is process-wide, so it is set before each test to keep locale-dependent
    // wording independent of the computer.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(AnalysisPanelTextTest, SummaryLine)
{
    const QDateTime now = QDateTime::fromString(u"2026-03-10T12:00:00Z"_s, Qt::ISODate);
    AnalysisPanelText::Run run = finished({});

    EXPECT_EQ(headerSubtitle(std::nullopt, now), u"Notes on structure, character and pacing."_s);
    // From 10:00:00.250 to 12:00:00 is a quarter of a second short of two hours, and hours are
    // rounded down, so this says 1.
    EXPECT_EQ(headerSubtitle(run, now), u"Last read 1 hour ago."_s);
    // 25 hours before `now`, on the previous date.
    run.finishedAt = u"2026-03-09T11:00:00Z"_s;
    EXPECT_EQ(headerSubtitle(run, now), u"Last read yesterday."_s);
    // A time that can't be parsed gives the same general line as no run.
    run.finishedAt = u"yesterday"_s;
    EXPECT_EQ(headerSubtitle(run, now), u"Notes on structure, character and pacing."_s);
    run.finishedAt = u"2026-03-10T11:00:00Z"_s;
    // The time is valid again here, so it is the running status that brings the general line back.
    run.status = RunStatus::Running;
    EXPECT_EQ(headerSubtitle(run, now), u"Notes on structure, character and pacing."_s);
}

TEST_F(AnalysisPanelTextTest, FooterOnlyForDroppedNotesOfAFinishedRead)
{
    AnalysisPanelText::Run run = finished({});
    EXPECT_FALSE(notesFooter(run));
    run.droppedUnanchored = 2;
    EXPECT_EQ(notesFooter(run), u"2 more could not be placed in the script and were left out."_s);
    // The dropped count is still 2; a run that hasn't finished gets no footer whatever it has
    // dropped.
    run.status = RunStatus::Running;
    EXPECT_FALSE(notesFooter(run));
}

TEST_F(AnalysisPanelTextTest, VisibleNotesHideLowLowAndSortByImportanceStably)
{
    // Just b is low in both importance and confidence, so it is left out, while a stays for its
    // medium confidence. c and f are both high and keep their given order, then come medium e, low
    // a, and d, which has no importance.
    const auto visible =
        visibleNotes({note(u"a"_s, u"low"_s, u"medium"_s), note(u"b"_s, u"low"_s, u"low"_s), note(u"c"_s, u"high"_s),
                      note(u"d"_s), note(u"e"_s, u"medium"_s), note(u"f"_s, u"high"_s)});

    QStringList titles;
    for (const auto& n : visible)
        titles.append(n.title);
    EXPECT_EQ(titles, (QStringList{u"c"_s, u"f"_s, u"e"_s, u"a"_s, u"d"_s}));
}

TEST_F(AnalysisPanelTextTest, LabelsAndTags)
{
    EXPECT_EQ(importance(level(u"high"_s)).label, u"Significant"_s);
    EXPECT_EQ(importance(level(u"medium"_s)).label, u"Worth a look"_s);
    // Words are matched by case, so "High" is an unknown level and gets the mildest label.
    EXPECT_EQ(importance(level(u"High"_s)).label, u"Minor"_s);
    // The flag says whether the note is new. An open note has a tag just when it is; the states
    // below have one without it.
    EXPECT_EQ(tag(FindingState::open, true), u"New"_s);
    EXPECT_FALSE(tag(FindingState::open, false));
    EXPECT_EQ(tag(FindingState::working, false), u"Working On It"_s);
    EXPECT_EQ(tag(FindingState::dismissed, false), u"Not For Me"_s);
    // The concern is stored as "pacing" and shown with a capital. Without concerns, as in the next
    // check, the importance label takes its place.
    EXPECT_EQ(subtitle(note(u"Pacing"_s)), u"Pacing"_s);
    EXPECT_EQ(subtitle({{}, {}, {}, u"d"_s, {}, level(u"medium"_s), u"t"_s}), u"Worth a look"_s);
    // The first state is the one the menu item sets, the second the note's own: equal states offer
    // to clear, different ones to mark.
    EXPECT_EQ(contextMenuTitle(FindingState::done, FindingState::done), u"Clear \"Done\""_s);
    EXPECT_EQ(contextMenuTitle(FindingState::working, FindingState::done), u"Mark Working on It"_s);
    EXPECT_EQ(goHelp(1), u"Go to it"_s);
    EXPECT_EQ(goHelp(3), u"Go to the first of 3"_s);
    EXPECT_EQ(privateNotes(RunStatus::Locked)->message,
              u"Your notes are private. Unlock your scripts on this computer to read them."_s);
    EXPECT_FALSE(privateNotes(RunStatus::Failed));
    EXPECT_FALSE(privateNotes(RunStatus::Other));
}

TEST_F(AnalysisPanelTextTest, HeadlinesAndHandledToggle)
{
    const QList<ModelFinding> three{note(u"a"_s, std::nullopt, std::nullopt, 1),
                                    note(u"b"_s, std::nullopt, std::nullopt, 2),
                                    note(u"c"_s, std::nullopt, std::nullopt, 3)};
    States states;
    for (const auto& n : three)
        states.insert(n.key(), FindingState::done);

    // The last two arguments show the handled notes and lift the limit of six.
    EXPECT_EQ(results(finished({}), {}, std::nullopt, false, false).headline,
              u"Finished, with nothing it could point at in the script."_s);
    const Results handled = results(finished(three), states, std::nullopt, false, false);
    EXPECT_EQ(handled.headline, u"All 3 notes handled."_s);
    // `states` still holds three keys here, but the count follows the notes in the run, so one
    // note gives "All 1 note" despite three entries.
    for (qsizetype count : {1, 2}) {
        const QList<ModelFinding> some = three.mid(0, count);
        EXPECT_EQ(results(finished(some), states, std::nullopt, false, false).headline,
                  count == 1 ? u"All 1 note handled."_s : u"All 2 notes handled."_s);
    }
    EXPECT_TRUE(handled.shown.isEmpty());
    EXPECT_EQ(handled.handledTitle, u"Show 3 Handled"_s);
    EXPECT_EQ(results(finished(three), states, std::nullopt, true, false).handledTitle, u"Hide Handled"_s);

    // The first note has no entry and counts as open. Open plus working makes 2 to work through,
    // of which 1 is in progress; the dismissed one is not counted.
    States two{{three[1].key(), FindingState::working}, {three[2].key(), FindingState::dismissed}};
    EXPECT_EQ(results(finished(three), two, std::nullopt, false, false).headline,
              u"2 notes to work through, 1 in progress"_s);
    EXPECT_EQ(results(finished({three[0]}), {}, std::nullopt, false, false).headline, u"1 note to work through"_s);
}

TEST_F(AnalysisPanelTextTest, ShowMoreCountsPastSix)
{
    QList<ModelFinding> eight;
    for (int i = 0; i < 8; ++i)
        eight.append(note(QString::number(i), std::nullopt, std::nullopt, i));

    // Six of the eight are shown, which leaves 2.
    EXPECT_EQ(results(finished(eight), {}, std::nullopt, false, false).moreCount, 2);
    EXPECT_EQ(results(finished(eight), {}, std::nullopt, false, true).shown.size(), 8);
    EXPECT_EQ(reading(finished(eight)).shown.size(), 6);
}

TEST_F(AnalysisPanelTextTest, ChangeLine)
{
    // Title and concern are the same throughout, so the comparison between reads rests on the
    // element id.
    const auto n = [](int id) { return note(u"x"_s, std::nullopt, std::nullopt, id); };

    // Against the earlier 3 to 6, notes 1 and 2 are new, 6 is gone, and 3, 4 and 5 remain.
    EXPECT_EQ(
        results(finished({n(1), n(2), n(3), n(4), n(5)}), {}, QList<ModelFinding>{n(3), n(4), n(5), n(6)}, false, false)
            .changeLine,
        u"2 new since your last read, 1 gone, and 3 still here."_s);
    // A part with a count of zero is left out, here the new notes, and the two that remain are
    // joined without a comma.
    EXPECT_EQ(
        results(finished({n(1), n(2), n(3), n(4)}), {}, QList<ModelFinding>{n(1), n(2), n(3), n(4), n(9)}, false, false)
            .changeLine,
        u"1 gone and 4 still here."_s);
    // Two reads with the same notes have no change to tell, and without an earlier read there is
    // nothing to compare.
    EXPECT_FALSE(results(finished({n(1)}), {}, QList<ModelFinding>{n(1)}, false, false).changeLine);
    EXPECT_FALSE(results(finished({n(1)}), {}, std::nullopt, false, false).changeLine);
    const auto low = note(u"hidden"_s, u"low"_s, u"low"_s, 7);
    // An empty earlier read is still a read, unlike std::nullopt, so a change line is made. It
    // counts the hidden low note, although the headline treats the run as having none to show.
    const Results onlyLow = results(finished({low}), {}, QList<ModelFinding>{}, false, false);
    EXPECT_EQ(onlyLow.headline, u"Finished, with nothing it could point at in the script."_s);
    EXPECT_EQ(onlyLow.changeLine, u"1 new since your last read."_s);
}

TEST_F(AnalysisPanelTextTest, ReadingStages)
{
    AnalysisPanelText::Run run = finished({});
    run.stage = NativeAnalysisAPI::RunStageWord::fromText(u"scene"_s);
    EXPECT_EQ(reading(run).progress, 0.66);
    // An unknown stage, here by its capital, falls back to the general line instead of failing.
    run.stage = NativeAnalysisAPI::RunStageWord::fromText(u"Scene"_s);
    EXPECT_EQ(reading(run).line, u"Reading the whole script…"_s);
    EXPECT_EQ(reading(std::nullopt).progress, 0.25);
}

} // namespace
