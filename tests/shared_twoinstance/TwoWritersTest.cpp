// Two writers on two computers type into one shared script: each is an application instance in a child
// process with its own home, store and relay link, showing the script in a document window (offscreen),
// against the reference service. Both end with the same text, each sees the other's caret, selection and
// typing dot, and neither a dropped relay nor a library killed mid-session loses or doubles anything. The
// instances' timers run on their own manual clocks, stepped over their command lines.

#include "support/TwoWriterSession.h"

#include <QDeadlineTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const TwoWriterSession::Script TwoWritersScript{u"3c5e7a90-1b2d-4f6a-8c0e-2a4b6c8d0e1f"_s, 2417, {}};

class TwoWriters : public ::testing::Test, protected TwoWriterSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(TwoWritersScript));
        bothShow(start);
    }

    QJsonObject control(const QByteArray& path, const QJsonObject& body)
    {
        const auto reply = service.sendJson("POST", "/__control/relay/" + path, body);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }
    // The relay links asked of the service so far (refused ones too).
    int relayUpgrades()
    {
        int count = 0;
        for (const ReferenceService::LoggedRequest& request : service.requestLog())
            count += request.path.startsWith("/api/sync/shared/") ? 1 : 0;
        return count;
    }

    const QStringList start{u"INT. HARBOUR OFFICE - NIGHT"_s, u"Rain drums on the roof."_s,
                            u"Ida reads the letter again."_s};
};

TEST_F(TwoWriters, BothEndWithTheSameTextAndEachSeesTheOther)
{
    // Other lines.
    ask(*adas, u"caret 2 23"_s);
    ask(*adas, u"type  Thunder."_s);
    ask(*bens, u"caret 3 0"_s);
    ask(*bens, u"type Slowly, "_s);
    send(*adas);
    send(*bens);
    bothShow({start[0], u"Rain drums on the roof. Thunder."_s, u"Slowly, Ida reads the letter again."_s});

    // The same line, at once.
    ask(*adas, u"caret 2 4"_s);
    ask(*adas, u"type  still"_s);
    ask(*bens, u"caret 2 32"_s);
    ask(*bens, u"type  Again."_s);
    send(*adas);
    send(*bens);
    bothShow({start[0], u"Rain still drums on the roof. Thunder. Again."_s, u"Slowly, Ida reads the letter again."_s});

    // A new line, a paste, and the paste taken back.
    ask(*bens, u"caret 3 35"_s);
    ask(*bens, u"key Return"_s);
    ask(*bens, u"type She folds it."_s);
    send(*bens);
    const QStringList folded{start[0], u"Rain still drums on the roof. Thunder. Again."_s,
                             u"Slowly, Ida reads the letter again."_s, u"She folds it."_s};
    bothShow(folded);
    // Ben's caret and typing dot at Ada's while his typing is fresh.
    seen(*adas, ben, u"4:13 anchor none typing 1"_s);
    EXPECT_EQ(ask(*adas, u"peer? "_s + ben.userId), u"4:13 anchor none selection 0 typing 1 dot 1"_s);
    ask(*adas, u"caret 4 0"_s);
    ask(*adas, u"paste Later, "_s);
    send(*adas);
    bothShow({folded[0], folded[1], folded[2], u"Later, She folds it."_s});
    ask(*adas, u"undo"_s);
    send(*adas);
    bothShow(folded);
    EXPECT_EQ(ask(*bens, u"caret?"_s), u"4:13 0"_s); // Ben's caret stayed where he typed

    // Ada's caret and typing dot at Ben's, gone 1.5 s after her last key.
    ask(*adas, u"caret 4 13"_s);
    ask(*adas, u"type  Twice."_s);
    send(*adas); // 0.3 s after the key, past the pacing of her presence
    waitFor(*bens, u"view?"_s, linesJson({folded[0], folded[1], folded[2], u"She folds it. Twice."_s}));
    seen(*bens, ada, u"4:20 anchor none typing 1"_s);
    EXPECT_EQ(ask(*bens, u"peer? "_s + ada.userId), u"4:20 anchor none selection 0 typing 1 dot 1"_s);
    ask(*adas, u"clock 1.1"_s); // 1.4 s
    ask(*bens, u"clock 0.1"_s);
    EXPECT_EQ(ask(*bens, u"peer? "_s + ada.userId), u"4:20 anchor none selection 0 typing 1 dot 1"_s);
    ask(*adas, u"clock 0.2"_s); // 1.6 s
    seen(*bens, ada, u"4:20 anchor none typing 0"_s);
    EXPECT_EQ(ask(*bens, u"peer? "_s + ada.userId), u"4:20 anchor none selection 0 typing 0 dot 0"_s);

    // Ben's selection at Ada's, once his own typing is 1.5 s behind him.
    ask(*bens, u"clock 1.5"_s);
    seen(*adas, ben, u"4:13 anchor none typing 0"_s);
    ask(*bens, u"caret 3 0 6"_s);
    ask(*bens, u"clock 0.1"_s); // past the pacing of his presence
    seen(*adas, ben, u"3:6 anchor 3:0 typing 0"_s);
    EXPECT_EQ(ask(*adas, u"peer? "_s + ben.userId), u"3:6 anchor 3:0 selection 1 typing 0 dot 0"_s);

    // A caret that arrives before the text it stands in is placed again once that text is drawn.
    ask(*adas, u"caret 1 27"_s);
    ask(*adas, u"clock 0.1"_s);
    seen(*bens, ada, u"1:27 anchor none typing 0"_s);
    ask(*adas, u"type !!"_s);
    waitFor(*adas, u"idle?"_s, u"1"_s);
    ask(*adas, u"clock 0.1"_s); // her presence goes, her text waits for the seal delay
    seen(*bens, ada, u"1:29 anchor none typing 1"_s);
    ask(*adas, u"clock 0.2"_s);
    waitFor(*adas, u"busy?"_s, u"0 0 0"_s);
    waitFor(*bens, u"view?"_s,
            linesJson({u"INT. HARBOUR OFFICE - NIGHT!!"_s, folded[1], folded[2], u"She folds it. Twice."_s}));
    waitFor(*bens, u"peer? "_s + ada.userId, u"1:29 anchor none selection 0 typing 1 dot 1"_s);

    pictures(u"two-writers"_s);
}

TEST_F(TwoWriters, ADroppedRelayComesBackWithEveryKeystrokeInBothScriptsOnce)
{
    ask(*adas, u"caret 2 23"_s);
    ask(*adas, u"type  [a1]"_s);
    send(*adas);
    bothShow({start[0], u"Rain drums on the roof. [a1]"_s, start[2]});

    // Mid-typing the service closes both links and refuses each one's next upgrade once.
    control("refuse", {{u"status"_s, 503}, {u"count"_s, 2}});
    control("close", {{u"documentId"_s, TwoWritersScript.id}, {u"code"_s, 1001}});
    waitFor(*adas, u"relay?"_s, u"offline"_s);
    waitFor(*bens, u"relay?"_s, u"offline"_s);
    ask(*adas, u"type  [a2]"_s);
    ask(*bens, u"caret 3 27"_s);
    ask(*bens, u"type  [b1]"_s);
    send(*adas);
    send(*bens);

    // Each one's first retry is refused, the next one goes through.
    const std::array writers{adas.get(), bens.get()};
    const int upgrades = relayUpgrades();
    for (SharedHarness* writer : writers)
        ask(*writer, u"clock 1"_s);
    const QDeadlineTimer deadline(30'000);
    while (relayUpgrades() < upgrades + 2 && !deadline.hasExpired())
        ask(*adas, u"relay?"_s);
    EXPECT_EQ(relayUpgrades(), upgrades + 2);
    for (SharedHarness* writer : writers)
        EXPECT_EQ(ask(*writer, u"relay?"_s), u"offline"_s);
    for (SharedHarness* writer : writers)
        ask(*writer, u"clock 2"_s);
    for (SharedHarness* writer : writers)
        waitFor(*writer, u"relay?"_s, u"live"_s);
    ask(*adas, u"type  [a3]"_s);
    send(*adas);
    bothShow({start[0], u"Rain drums on the roof. [a1] [a2] [a3]"_s, u"Ida reads the letter again. [b1]"_s});
}

// One writer's Automerge library is killed mid-session while both type, first under her own keystroke,
// then under the other's row as it arrives: each time her engine builds the document again from its
// record and the changes since, the keystroke and the row land, both end with the same text, and the
// session is live again (a further keystroke reaches the other writer).
TEST_F(TwoWriters, ALibraryKilledMidSessionLosesNothingAndTheSessionGoesOn)
{
    ask(*adas, u"caret 2 23"_s);
    ask(*adas, u"type  [a1]"_s);
    ask(*bens, u"caret 3 27"_s);
    ask(*bens, u"type  [b1]"_s);
    send(*adas);
    send(*bens);
    bothShow({start[0], u"Rain drums on the roof. [a1]"_s, u"Ida reads the letter again. [b1]"_s});

    // Ada's library traps under her next keystroke while Ben types too.
    ask(*adas, u"fault trap splice"_s);
    ask(*adas, u"type  [a2]"_s);
    ask(*bens, u"type  [b2]"_s);
    send(*adas);
    send(*bens);
    bothShow({start[0], u"Rain drums on the roof. [a1] [a2]"_s, u"Ida reads the letter again. [b1] [b2]"_s});
    EXPECT_EQ(ask(*adas, u"logged? shared_engine.library_recovered"_s), u"1"_s);

    // Then it traps as Ben's next row comes in.
    ask(*adas, u"fault trap loadIncremental"_s);
    ask(*bens, u"type  [b3]"_s);
    send(*bens);
    waitFor(
        *adas, u"view?"_s,
        linesJson({start[0], u"Rain drums on the roof. [a1] [a2]"_s, u"Ida reads the letter again. [b1] [b2] [b3]"_s}));

    // Live again: what each types reaches the other, and the fault is in Ada's support log twice, not Ben's.
    ask(*adas, u"type  [a3]"_s);
    ask(*bens, u"type  [b4]"_s);
    send(*adas);
    send(*bens);
    bothShow(
        {start[0], u"Rain drums on the roof. [a1] [a2] [a3]"_s, u"Ida reads the letter again. [b1] [b2] [b3] [b4]"_s});
    for (SharedHarness* writer : {adas.get(), bens.get()})
        EXPECT_EQ(ask(*writer, u"relay?"_s), u"live"_s);
    EXPECT_EQ(ask(*adas, u"logged? shared_engine.library_recovered"_s), u"2"_s);
    EXPECT_EQ(ask(*adas, u"logged? shared_engine.library_failed"_s), u"0"_s);
    EXPECT_EQ(ask(*bens, u"logged? shared_engine.library_recovered"_s), u"0"_s);
    // Nothing of it shows over Ada's editor.
    EXPECT_EQ(ask(*adas, u"notice?"_s), u"none"_s);
    picture(*adas, u"ada-recovered.png"_s);
}

} // namespace
