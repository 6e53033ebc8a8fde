// Another writer's new lines never take this writer's caret. Ada's caret or selection stands somewhere in a
// shared script while Ben adds a line next to it: after the line she is at the end of, before the line she
// is at the start of, by breaking her own line before her caret or exactly at it, around an empty line, in
// the middle of her selection, or typing at the very place of her caret; or he joins her line to the one
// before. When his lines reach her window her caret is still beside the same letters of her own text, and
// what she types next goes there, in both windows. Each writer is an application instance in a child process with its own home, against one
// reference service.

#include "support/TestPaths.h"
#include "support/TwoWriterSession.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace CaretKeptTest {

const QString CaretScriptId = u"8e0a2c4f-6b1d-4e3a-9c5f-7d2b4a6e8c01"_s;
constexpr quint32 CaretKeySeed = 6173;

// The script both start from (data/lighthouse-script.json).
const QStringList Opening{u"INT. LIGHTHOUSE - NIGHT"_s, u"The lamp turns."_s, u""_s,
                          u"Waves break below."_s,      u"MAREN"_s,           u"Who is out there?"_s,
                          u"Nobody answers."_s};

QStringList edited(QStringList lines, const std::function<void(QStringList&)>& change)
{
    change(lines);
    return lines;
}

struct CaretCase {
    const char* name;
    QString adaSelects;   // "select" arguments: anchor line and offset, caret line and offset
    QStringList bensKeys; // commands in Ben's window
    QStringList afterBen; // the lines both windows then show
    QString adaStill;     // her selection then, "anchor caret" as line:offset
    QStringList adasKeys; // what she does next
    QStringList afterAda; // the lines both windows end with
};

void PrintTo(const CaretCase& c, std::ostream* out)
{
    *out << c.name;
}

const QList<CaretCase>& caretCases()
{
    static const QList<CaretCase> cases{
        {"AtTheEndOfTheLineTheNewOneFollows",
         u"2 15 2 15"_s,
         {u"caret 2 15"_s, u"key Return"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(2, u"Fog rolls in."_s); }),
         u"2:15 2:15"_s,
         {u"type  Slowly."_s},
         edited(Opening,
                [](QStringList& l) {
                    l[1] = u"The lamp turns. Slowly."_s;
                    l.insert(2, u"Fog rolls in."_s);
                })},
        {"AtTheStartOfTheLineTheNewOneGoesBefore",
         u"4 0 4 0"_s,
         {u"caret 2 15"_s, u"key Return"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(2, u"Fog rolls in."_s); }),
         u"5:0 5:0"_s,
         {u"type Tall "_s},
         edited(Opening,
                [](QStringList& l) {
                    l[3] = u"Tall Waves break below."_s;
                    l.insert(2, u"Fog rolls in."_s);
                })},
        // Return at the start of her line: the empty line is his, her words go on below it.
        {"AtTheStartOfTheLineHeBreaksBefore",
         u"4 0 4 0"_s,
         {u"caret 4 0"_s, u"key Return"_s, u"key Up"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(3, u"Fog rolls in."_s); }),
         u"5:0 5:0"_s,
         {u"type Tall "_s},
         edited(Opening,
                [](QStringList& l) {
                    l[3] = u"Fog rolls in."_s;
                    l.insert(4, u"Tall Waves break below."_s);
                })},
        {"InsideTheLineHeBreaksBefore",
         u"4 6 4 6"_s,
         {u"caret 4 0"_s, u"key Return"_s, u"key Up"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(3, u"Fog rolls in."_s); }),
         u"5:6 5:6"_s,
         {u"type still "_s},
         edited(Opening,
                [](QStringList& l) {
                    l[3] = u"Fog rolls in."_s;
                    l.insert(4, u"Waves still break below."_s);
                })},
        // He breaks her line before her caret: her caret goes on with the words it stood among.
        {"AfterThePointHeBreaksHerLineAt",
         u"7 15 7 15"_s,
         {u"caret 7 7"_s, u"key Return"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody "_s;
                    l.append(u"answers."_s);
                }),
         u"8:8 8:8"_s,
         {u"type  Again."_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody "_s;
                    l.append(u"answers. Again."_s);
                })},
        {"InsideTheWordsHeBreaksOff",
         u"7 9 7 9"_s,
         {u"caret 7 7"_s, u"key Return"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody "_s;
                    l.append(u"answers."_s);
                }),
         u"8:2 8:2"_s,
         {u"type x"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody "_s;
                    l.append(u"anxswers."_s);
                })},
        // A line break typed exactly at her caret goes after it, as letters do.
        {"WhereHeBreaksHerLine",
         u"7 7 7 7"_s,
         {u"caret 7 7"_s, u"key Return"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody "_s;
                    l.append(u"answers."_s);
                }),
         u"7:7 7:7"_s,
         {u"type really"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[6] = u"Nobody really"_s;
                    l.append(u"answers."_s);
                })},
        // Backspace at the start of her line joins it to the line before: her caret stays among her words.
        {"InsideTheLineHeJoinsToTheOneBefore",
         u"7 9 7 9"_s,
         {u"caret 7 0"_s, u"key Backspace"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[5] = u"Who is out there?Nobody answers."_s;
                    l.removeLast();
                }),
         u"6:26 6:26"_s,
         {u"type x"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[5] = u"Who is out there?Nobody anxswers."_s;
                    l.removeLast();
                })},
        {"OnAnEmptyLineWithANewLineBefore",
         u"3 0 3 0"_s,
         {u"caret 2 15"_s, u"key Return"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(2, u"Fog rolls in."_s); }),
         u"4:0 4:0"_s,
         {u"type Rain."_s},
         edited(Opening,
                [](QStringList& l) {
                    l[2] = u"Rain."_s;
                    l.insert(2, u"Fog rolls in."_s);
                })},
        {"OnAnEmptyLineWithANewLineAfter",
         u"3 0 3 0"_s,
         {u"caret 4 0"_s, u"key Return"_s, u"key Up"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(3, u"Fog rolls in."_s); }),
         u"3:0 3:0"_s,
         {u"type Rain."_s},
         edited(Opening,
                [](QStringList& l) {
                    l[2] = u"Rain."_s;
                    l.insert(3, u"Fog rolls in."_s);
                })},
        // Selected from "Waves" back to "lamp": his line comes inside it, both ends stay, and the caret
        // end is still the one that moves.
        {"ASelectionAroundTheNewLine",
         u"4 5 2 4"_s,
         {u"caret 2 15"_s, u"key Return"_s, u"type Fog rolls in."_s},
         edited(Opening, [](QStringList& l) { l.insert(2, u"Fog rolls in."_s); }),
         u"5:5 2:4"_s,
         {u"key Shift+Right"_s, u"key Shift+Right"_s, u"key Shift+Right"_s, u"key Shift+Right"_s, u"type !"_s},
         edited(Opening,
                [](QStringList& l) {
                    l[1] = u"The lamp! break below."_s;
                    l.remove(2, 2);
                })},
        // His letters typed at her caret go after it.
        {"WhereHeTypes",
         u"4 18 4 18"_s,
         {u"caret 4 18"_s, u"type  Again."_s},
         edited(Opening, [](QStringList& l) { l[3] = u"Waves break below. Again."_s; }),
         u"4:18 4:18"_s,
         {u"type  Loud."_s},
         edited(Opening, [](QStringList& l) { l[3] = u"Waves break below. Loud. Again."_s; })},
    };
    return cases;
}

class CaretKept : public ::testing::TestWithParam<CaretCase>, protected TwoWriterSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            open({CaretScriptId, CaretKeySeed,
                  QwTest::sourceDir() + u"/tests/shared_twoinstance/data/lighthouse-script.json"_s}));
        bothShow(Opening);
    }

    // Ada's window at this step of the case.
    void picture(const QString& step)
    {
        TwoWriterSession::picture(*adas, u"caret-"_s + QString::fromLatin1(GetParam().name) + u'-' + step + u".png"_s);
    }
};

TEST_P(CaretKept, HersStaysInHerOwnText)
{
    const CaretCase& c = GetParam();
    ask(*adas, u"select "_s + c.adaSelects);

    run(*bens, c.bensKeys);
    send(*bens);
    bothShow(c.afterBen);
    // Before she types on, her caret must be where she left it.
    ASSERT_EQ(ask(*adas, u"selection?"_s).toStdString(), c.adaStill.toStdString());
    // And Ben hears her caret is there, once her presence is due to go out again.
    const QStringList ends = c.adaStill.split(u' ');
    ask(*adas, u"clock 0.2"_s);
    if (ends[0] == ends[1])
        waitFor(*bens, u"heard? "_s + ada.userId, ends[1] + u" anchor none typing 0"_s);
    picture(u"his-line"_s);

    run(*adas, c.adasKeys);
    send(*adas);
    bothShow(c.afterAda);
    picture(u"her-letters"_s);
}

INSTANTIATE_TEST_SUITE_P(AnotherWritersLine, CaretKept, ::testing::ValuesIn(caretCases()),
                         [](const ::testing::TestParamInfo<CaretCase>& info) { return std::string(info.param.name); });

} // namespace CaretKeptTest
