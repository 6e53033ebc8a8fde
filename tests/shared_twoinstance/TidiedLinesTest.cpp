// Two writers share a script whose lines the editor's tidying would change: a continuation mark where the
// speaker was not interrupted, one missing where she was, a cue in small letters, "Act 1" written as action.
// Whatever each window shows is what the shared document holds, line for line and type for type: on
// opening, after one writer types far from those lines, after she types a speaker who goes on after an
// action (the cue gains its mark as the dialogue comes), after the other types a new act, and while one is
// halfway through a cue when the other types in the same scene. Each writer is an application instance in a
// child process with its own home, against one reference service.

#include "support/TestPaths.h"
#include "support/TwoWriterSession.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const TwoWriterSession::Script TidiedScript{u"5b7d9f10-2c4e-4a6b-8d0f-1e3a5c7e9b2d"_s, 3821,
                                            QwTest::sourceDir()
                                                + u"/tests/shared_twoinstance/data/untidy-script.json"_s};

class TidiedLines : public ::testing::Test, protected TwoWriterSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(TidiedScript)); }

    void keys(SharedHarness& writer, const QStringList& keys)
    {
        for (const QString& key : keys)
            ask(writer, u"key "_s + key);
    }
    void tidiedPictures(const QString& step) { pictures(u"tidied-"_s + step); }
};

TEST_F(TidiedLines, BothWindowsShowWhatTheSharedScriptHolds)
{
    QStringList lines{u"scene: INT. HARBOUR OFFICE - NIGHT"_s,
                      u"action: Rain drums on the roof."_s,
                      u"character: IDA"_s,
                      u"dialogue: Who sent this?"_s,
                      u"character: IDA (CONT'D)"_s,
                      u"dialogue: No name."_s,
                      u"action: Act 1"_s,
                      u"character: tom"_s,
                      u"dialogue: Open it."_s,
                      u"action: She opens it."_s,
                      u"character: TOM"_s,
                      u"dialogue: Well?"_s,
                      u"scene: EXT. QUAY - DAWN"_s,
                      u"action: Gulls."_s};
    // Opened: the lines as they were shared, in both windows.
    bothShowTyped(lines);
    tidiedPictures(u"1-opened"_s);

    // Ada types in the last scene: nothing of the first scene changes in her window.
    ask(*adas, u"caret 14 6"_s);
    ask(*adas, u"type  Wind."_s);
    send(*adas);
    lines[13] = u"action: Gulls. Wind."_s;
    bothShowTyped(lines);

    // Tom speaks, an action follows, Tom speaks again: his second cue goes on, in both windows.
    keys(*adas, {u"Return"_s, u"Tab"_s});
    ask(*adas, u"type TOM"_s);
    keys(*adas, {u"Return"_s});
    ask(*adas, u"type Cold."_s);
    keys(*adas, {u"Return"_s});
    ask(*adas, u"type He shivers."_s);
    keys(*adas, {u"Return"_s, u"Tab"_s});
    ask(*adas, u"type TOM"_s);
    keys(*adas, {u"Return"_s});
    ask(*adas, u"type Very cold."_s);
    send(*adas);
    lines += {u"character: TOM"_s, u"dialogue: Cold."_s, u"action: He shivers."_s, u"character: TOM (CONT'D)"_s,
              u"dialogue: Very cold."_s};
    bothShowTyped(lines);
    tidiedPictures(u"2-continued"_s);

    // Ben writes a new act into the first scene. The continuation marks of that scene follow the rule in
    // both windows (Ida was not interrupted, Tom was); the lines he did not touch keep their words.
    ask(*bens, u"caret 2 23"_s);
    keys(*bens, {u"Return"_s});
    ask(*bens, u"type Act 1"_s);
    keys(*bens, {u"Down"_s});
    send(*bens);
    lines.insert(2, u"new-act: ACT 1"_s);
    lines[5] = u"character: IDA"_s;
    lines[11] = u"character: TOM (CONT'D)"_s;
    bothShowTyped(lines);
    tidiedPictures(u"3-new-act"_s);

    // Ada types again in her scene: nothing comes back rewritten from either side.
    ask(*adas, u"caret 20 10"_s);
    ask(*adas, u"type  Freezing."_s);
    send(*adas);
    lines[19] = u"dialogue: Very cold. Freezing."_s;
    bothShowTyped(lines);

    // Ada is halfway through a cue (the space before her caret kept) when Ben types in the same scene:
    // his editor leaves her line as she has it, and hers keeps it as she goes on.
    keys(*adas, {u"Return"_s, u"Tab"_s});
    ask(*adas, u"type ANN "_s);
    send(*adas);
    lines += u"character: ANN "_s;
    bothShowTyped(lines);
    ask(*bens, u"caret 18 11"_s);
    ask(*bens, u"type  Again."_s);
    send(*bens);
    lines[17] = u"action: He shivers. Again."_s;
    bothShowTyped(lines);
    ask(*adas, u"type LEE"_s);
    keys(*adas, {u"Return"_s});
    ask(*adas, u"type Here."_s);
    send(*adas);
    lines[20] = u"character: ANN LEE"_s;
    lines += u"dialogue: Here."_s;
    bothShowTyped(lines);
    tidiedPictures(u"4-halfway-cue"_s);
}

} // namespace
