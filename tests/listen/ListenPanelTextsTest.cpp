/*
 * Checks the words and numbers shown in a listen panel, from its summary line to its button help.
 * The functions under test take their whole state as arguments, including the current time where
 * it matters, so a test builds small values, calls and compares the answer. No player, model or
 * event loop runs here. Strings are compared exactly, so a change of wording, punctuation or
 * plural in the panel has to be repeated in these tests. Where a state has no text, the function
 * returns an empty optional.
 */
#include "listen/views/NativeListenPanelTexts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace texts = NativeListenPanelTexts;
using Status = DocumentListenPlayer::Status;
using Phase = NativeListenModel::Phase;
using Engine = NativeListenModel::Engine;

TEST(ListenPanelTextsTest, TheSummaryLine)
{
    // Minutes are characters divided by 900 and rounded: 1350 / 900 = 1.5 gives 2, while 1349
    // gives 1. The result has a floor of 1, so an empty script still reads as one minute. Zero
    // takes the plural, as in 0 voices.
    EXPECT_EQ(texts::subtitle({Phase::Kind::ready, {}}, 1350, 1), u"About 2 minutes, with 1 voice and a narrator."_s);
    EXPECT_EQ(texts::subtitle({Phase::Kind::ready, {}}, 0, 0), u"About 1 minute, with 0 voices and a narrator."_s);
    EXPECT_EQ(texts::subtitle({Phase::Kind::loading, {}}, 0, 0), u"Finding voices…"_s);
    EXPECT_FALSE(texts::subtitle({Phase::Kind::signedOut, {}}, 10, 1));
    EXPECT_EQ(texts::minutes(1349), 1) << "1349 / 900 = 1.4988";
}

TEST(ListenPanelTextsTest, TheAllowanceFooter)
{
    // The percentage is taken against this third field, what is left, and not against the 2000 in
    // the first: 10 characters of 1000 left make 1%, not 0.5%.
    const auto allowance = [](qint64 remaining) { return NativeListenAPI::Allowance{2000, 0, remaining, {}, {}}; };
    const QString tail = u" of this month's listening. Anything you've heard on this computer replays free."_s;
    struct Case {
        qint64 remaining;
        qint64 characters;
        QString x;
    };
    // The rows sit on the edges: 9 / 1000 = 0.9% is under 1%, 995 / 1000 = 99.5% rounds up to
    // 100%, and a script exactly as long as what is left already counts as more than the rest. A
    // remainder below zero takes that wording too.
    for (const Case& c : {Case{1000, 10, u"1%"_s}, Case{1000, 9, u"under 1%"_s}, Case{1000, 995, u"100%"_s},
                          Case{1000, 1000, u"more than the rest"_s}, Case{-5, 1, u"more than the rest"_s}})
        EXPECT_EQ(texts::allowanceFooter(Engine::studio, allowance(c.remaining), c.characters),
                  u"The whole script is "_s + c.x + tail)
            << c.remaining << " " << c.characters;
    // With exactly zero left the whole sentence changes, since a share of zero has no value.
    EXPECT_EQ(
        texts::allowanceFooter(Engine::studio, allowance(0), 5),
        u"You've used this month's listening; it resets on the first. Anything you've heard on this computer replays free."_s);
    // The footer needs both the studio engine and a known allowance; with either one absent there
    // is no footer.
    EXPECT_FALSE(texts::allowanceFooter(Engine::onDevice, allowance(1000), 5));
    EXPECT_FALSE(texts::allowanceFooter(Engine::studio, std::nullopt, 5));
}

TEST(ListenPanelTextsTest, TheEstimate)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const NativeListenPlayer::PendingLoad ten{start, 10};
    // After 5.5 s of an expected 10 there are 4.5 left, shown as 5. With 1 s left the number gives
    // way to words.
    EXPECT_EQ(texts::remaining(ten, start), u"about 10 s"_s);
    EXPECT_EQ(texts::remaining(ten, start.addMSecs(5500)), u"about 5 s"_s);
    EXPECT_EQ(texts::remaining(ten, start.addSecs(9)), u"almost there"_s);
    // The bar does not follow the plain fraction of time: 5.5 of 10 s is 0.55 but shows about
    // 0.70, and further down 0.25 of 0.3 s is 0.83 but shows about 0.667. At 14 s, past the
    // expected time, it stands at 0.95, so it does not look finished while the load is pending.
    EXPECT_NEAR(texts::estimate(ten, start.addMSecs(5500)), 0.70, 0.01);
    EXPECT_DOUBLE_EQ(texts::estimate(ten, start.addSecs(14)), 0.95);
    const NativeListenPlayer::PendingLoad quick{start, 0.3};
    EXPECT_NEAR(texts::estimate(quick, start.addMSecs(250)), 0.667, 0.001);
    EXPECT_EQ(texts::remaining(quick, start), u"almost there"_s);
    // A clock set back puts the current time before the start. The fraction is clamped to 0, but
    // the seconds are not: 10 - (-3) = 13.
    EXPECT_DOUBLE_EQ(texts::estimate(ten, start.addSecs(-3)), 0.0);
    EXPECT_EQ(texts::remaining(ten, start.addSecs(-3)), u"about 13 s"_s);
}

TEST(ListenPanelTextsTest, ParitsAndStatusWords)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The index counts from 0 and the caption from 1, capped at the number of parts, so index 5
    // with 4 parts reads as part 4.
    EXPECT_EQ(texts::progress(Status::Playing, false, std::nullopt, 0, 1, false, now).caption, u"Part 1 of 1"_s);
    EXPECT_EQ(texts::progress(Status::Playing, false, std::nullopt, 5, 4, false, now).caption, u"Part 4 of 4"_s);
    // Ended fills the bar whatever the index; index 2 of 4 alone would leave it short.
    EXPECT_EQ(texts::progress(Status::Ended, false, std::nullopt, 2, 4, false, now).value, 1.0);
    EXPECT_EQ(texts::progress(Status::Idle, false, std::nullopt, 0, 4, true, now).caption, u"Starts at your cursor"_s);
    EXPECT_EQ(texts::progress(Status::Idle, true, std::nullopt, 0, 4, false, now).caption, u"Casting the scene…"_s);
    EXPECT_EQ(texts::progress(Status::Playing, false, NativeListenPlayer::PendingLoad{now, 3}, 0, 4, false, now).mode,
              texts::Progress::Mode::parts)
        << "a pending load while playing keeps the parts";
    // The flag outranks the status word: Idle with it set reads as casting.
    EXPECT_EQ(texts::eyebrow(Status::Idle, true), u"CASTING"_s);
    EXPECT_EQ(texts::eyebrow(Status::Buffering, false), u"GETTING READY"_s);
    EXPECT_EQ(texts::eyebrow(Status::Ended, false), u"FINISHED"_s);
}

TEST(ListenPanelTextsTest, TheSceneLine)
{
    const QList<ScreenplayElement> elements{
        ScreenplayElement(1, u"action"_s, u"Before."_s), ScreenplayElement(2, u"scene"_s, u"INT. ONE"_s),
        ScreenplayElement(3, u"action"_s, u"x"_s), ScreenplayElement(4, u"scene"_s, u"INT. TWO"_s),
        ScreenplayElement(5, u"dialogue"_s, u"y"_s)};
    // With the flag set, the line is the last heading at or before element 5, which is element 4.
    // Without it the element is ignored and the first heading is used. Element 1 stands before
    // both headings and falls back to the first as well.
    EXPECT_EQ(texts::sceneLine(elements, u"T"_s, Status::Idle, std::nullopt, true, 5), u"INT. TWO"_s);
    EXPECT_EQ(texts::sceneLine(elements, u"T"_s, Status::Idle, std::nullopt, false, 5), u"INT. ONE"_s);
    EXPECT_EQ(texts::sceneLine(elements, u"T"_s, Status::Idle, std::nullopt, true, 1), u"INT. ONE"_s);
    // While playing, the element being spoken decides, and a heading belongs to the scene it
    // opens.
    EXPECT_EQ(texts::sceneLine(elements, u"T"_s, Status::Playing, 4, false, std::nullopt), u"INT. TWO"_s);
    EXPECT_EQ(texts::sceneLine({}, u"Title"_s, Status::Idle, std::nullopt, false, std::nullopt), u"Title"_s);
}

TEST(ListenPanelTextsTest, CastRowsAndThePlayButton)
{
    EXPECT_EQ(texts::capitalised(u"MARY JANE"_s), u"Mary Jane"_s);
    EXPECT_EQ(texts::lineCount(1), u"1 line"_s);
    EXPECT_EQ(texts::lineCount(0), u"0 lines"_s);
    const NativeListenAPI::Voice ava{u"a"_s, u"Ava"_s, u"d"_s};
    EXPECT_EQ(texts::previewHelp(std::nullopt, u"Mary"_s, Engine::onDevice), u"Hear this voice"_s);
    // For the studio engine the help names just the voice; on the device it also says which line
    // is read, and the name Narrator selects the action line.
    EXPECT_EQ(texts::previewHelp(ava, u"Mary"_s, Engine::studio), u"Hear Ava"_s);
    EXPECT_EQ(texts::previewHelp(ava, u"Narrator"_s, Engine::onDevice), u"Hear Ava read the first action line"_s);
    EXPECT_EQ(texts::previewHelp(ava, u"Mary"_s, Engine::onDevice), u"Hear Ava read Mary's first line"_s);
    EXPECT_EQ(texts::playHelp(Status::Loading, true), u"Cancel"_s);
    EXPECT_EQ(texts::playHelp(Status::Playing, true), u"Pause (Ctrl+Alt+Space)"_s);
    EXPECT_EQ(texts::playHelp(Status::Idle, false), u"Play (Ctrl+Alt+Space)"_s);
    // With both flags false, Idle disables the button but Paused keeps it enabled, so paused
    // speech can still be resumed.
    EXPECT_FALSE(texts::playEnabled(Status::Idle, false, false));
    EXPECT_TRUE(texts::playEnabled(Status::Paused, false, false));
}

TEST(ListenPanelTextsTest, TheAvatarAndMenuTellVoicesApartByWhatDiffers)
{
    const auto voices = [](std::initializer_list<const char16_t*> names) {
        QList<NativeListenAPI::Voice> list;
        for (const char16_t* name : names)
            list.append({QString::fromUtf16(name).toLower(), QString::fromUtf16(name), u"d"_s});
        return list;
    };
    const auto english = voices({u"English (America)", u"English (Great Britain)", u"English (Scotland)",
                                 u"English (America, New York)", u"English"});
    struct Case {
        QString name;
        QList<NativeListenAPI::Voice> offered;
        QString distinguishing;
        QString letter;
    };
    // A leading word shared by the offered names is dropped along with the brackets, and the
    // letter is the first of what remains. With a single voice, or no shared word, the full name
    // stays. The letter keeps its case, as é shows, and need not be unique: both American voices
    // get A.
    for (const Case& c : {
             Case{u"English (Great Britain)"_s, english, u"Great Britain"_s, u"G"_s},
             Case{u"English (America, New York)"_s, english, u"America, New York"_s, u"A"_s},
             Case{u"English"_s, english, u"English"_s, u"E"_s}, // nothing follows the shared word
             Case{u"Ava"_s, voices({u"Ava", u"Ben"}), u"Ava"_s, u"A"_s},
             Case{u"English (America)"_s, voices({u"English (America)"}), u"English (America)"_s, u"E"_s},
             Case{u"ébène (x)"_s, voices({u"ébène (x)", u"Ben"}), u"ébène (x)"_s, u"é"_s},
         }) {
        EXPECT_EQ(texts::distinguishingName(c.name, c.offered), c.distinguishing) << c.name.toStdString();
        const NativeListenAPI::Voice voice{c.name.toLower(), c.name, u"d"_s};
        EXPECT_EQ(texts::avatarLetter(voice, c.offered), c.letter) << c.name.toStdString();
    }
    EXPECT_EQ(texts::avatarLetter(std::nullopt, english), u"?"_s);
}
