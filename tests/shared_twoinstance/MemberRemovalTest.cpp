// A writer shares a script and invites a second one; the second opens it once the first writer's wrap run
// sealed the script key to them, and both type. Then the first writer removes the second: the script key
// turns to a new generation without them, their window says they have no access, their computer keeps
// nothing of the script, and what the first writer types next is sealed under a key they never held.
// Again with the second writer offline and typing when removed: their text stays, read-only, under the
// warning that this computer can't keep it. Each writer is an application instance in a child process with
// its own home, against one reference service; a PNG of both windows at each step.

#include "support/TwoWriterSession.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const TwoWriterSession::Script RemovalScript{u"7d2e4f60-8a1b-4c3d-9e5f-0a1b2c3d4e5f"_s, 5113, {}};

class MemberRemoval : public ::testing::Test, protected TwoWriterSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(enrollBoth());
        ASSERT_NO_FATAL_FAILURE(startAda(RemovalScript, {u"--share"_s, u"ada@example.com"_s}));
        EXPECT_EQ(ask(*adas, u"status?"_s), u"saved none"_s);
        EXPECT_EQ(ask(*adas, u"members?"_s), ada.userId + u" +"_s);

        // Ada invites Ben; Ben's first look at the script makes him a member, waiting for its key.
        ask(*adas, u"invite ben@example.com"_s);
        waitFor(*adas, u"members?"_s, ada.userId + u" +ben@example.com"_s);
        ASSERT_NO_FATAL_FAILURE(startBen(RemovalScript));
        picture(u"1-ben-invited"_s);

        // Ada's wrap run seals the key to Ben; his window shows the script.
        untilSealedTo(*adas, ben);
        waitFor(*bens, u"status?"_s, u"saved none"_s);
        waitFor(*bens, u"bound?"_s, u"1"_s);
        bothShow(start);
        waitFor(*bens, u"kept-keys?"_s, u"1"_s);
        waitFor(*adas, u"relay?"_s, u"live"_s);
        waitFor(*bens, u"relay?"_s, u"live"_s);
        picture(u"2-ben-opened"_s);
        // A window made while its key was awaited takes edits once the key came.
        EXPECT_EQ(ask(*bens, u"editable?"_s), u"1 1"_s);
    }

    // Whether the service holds the script key sealed to `member`, as their row shows it to them.
    bool sealedTo(const ReferenceService::Account& member)
    {
        const auto reply = service.send("GET", "/api/shared-documents/" + RemovalScript.id.toUtf8(), {},
                                        {{"Authorization", "Bearer " + member.token.toUtf8()}});
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(u"document"_s).toObject().value(u"wrappedKey"_s).isString();
    }
    // Steps `writer`'s clock a second at a time (at most five minutes of it) until one of the writer's
    // key-wrap runs has sealed the script key to `member`: a run starts on the news that they joined or at
    // a later run on the writer's clock. A run under way, whether a step started it or news did, ends
    // before the service is asked, and the next step comes only after that.
    void untilSealedTo(SharedHarness& writer, const ReferenceService::Account& member)
    {
        for (int second = 0; second < 300; ++second) {
            ask(writer, u"wraps-idle"_s);
            if (sealedTo(member))
                return;
            ask(writer, u"clock 1"_s);
        }
        ADD_FAILURE() << "no key-wrap run sealed the key to " << member.userId.toStdString();
    }
    // Steps `writer`'s clock a second at a time (at most five minutes of it) until the writer's engine has
    // found them removed: its pulls wait on that clock. Each step's work ends before the engine is asked.
    void untilRemovalFound(SharedHarness& writer)
    {
        for (int second = 0; second < 300; ++second) {
            if (ask(writer, u"removed?"_s) == u"1"_s)
                return;
            ask(writer, u"clock 1"_s);
        }
        ADD_FAILURE() << "the engine never found the writer removed";
    }
    // Both writers' windows at this step.
    void picture(const QString& step)
    {
        // Named after the test too: both tests take the set-up's pictures, and ctest may run them at once.
        const QString test = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        pictures(test + u'-' + step);
    }

    // The key generations of the script's logged rows after `after`, as Ada reads them from the service.
    QList<int> rowGenerations(qint64 after)
    {
        const auto reply = service.send(
            "GET", "/api/shared-documents/" + RemovalScript.id.toUtf8() + "/changes?after=" + QByteArray::number(after),
            {}, {{"Authorization", "Bearer " + ada.token.toUtf8()}});
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        QList<int> generations;
        for (const QJsonValue row : reply.json().value(u"changes"_s).toArray())
            generations.append(row.toObject().value(u"generation"_s).toInt());
        return generations;
    }
    qint64 lastRow()
    {
        const auto reply =
            service.send("GET", "/api/shared-documents/" + RemovalScript.id.toUtf8() + "/changes?after=0", {},
                         {{"Authorization", "Bearer " + ada.token.toUtf8()}});
        qint64 last = 0;
        for (const QJsonValue row : reply.json().value(u"changes"_s).toArray())
            last = qMax(last, qint64(row.toObject().value(u"seq"_s).toInteger()));
        return last;
    }

    const QStringList start{u"INT. HARBOUR OFFICE - NIGHT"_s, u"Rain drums on the roof."_s,
                            u"Ida reads the letter again."_s};
};

TEST_F(MemberRemoval, ARemovedWriterLosesTheScriptAndTheNextKey)
{
    // Both type.
    ask(*adas, u"caret 2 23"_s);
    ask(*adas, u"type  Thunder."_s);
    send(*adas);
    ask(*bens, u"caret 3 0"_s);
    ask(*bens, u"type Slowly, "_s);
    send(*bens);
    const QStringList typed{start[0], u"Rain drums on the roof. Thunder."_s, u"Slowly, Ida reads the letter again."_s};
    bothShow(typed);
    picture(u"3-both-typed"_s);

    // Ada removes Ben: the key turns to generation 2 without him.
    ask(*adas, u"remove "_s + ben.userId);
    waitFor(*adas, u"members?"_s, ada.userId + u" +"_s);
    waitFor(*adas, u"kept-keys?"_s, u"1,2"_s);
    waitFor(*bens, u"status?"_s, u"removed removed"_s);
    waitFor(*bens, u"label?"_s, u"No access"_s);
    waitFor(*bens, u"stored?"_s, u"0"_s);
    EXPECT_EQ(ask(*bens, u"kept-keys?"_s), u"none"_s);
    EXPECT_EQ(ask(*bens, u"keeps?"_s), u"0"_s);
    picture(u"4-ben-removed"_s);

    // What Ada types next is sealed under generation 2, which Ben never held.
    const qint64 before = lastRow();
    ask(*adas, u"caret 1 27"_s);
    ask(*adas, u"type !"_s);
    send(*adas);
    const QList<int> generations = rowGenerations(before);
    ASSERT_FALSE(generations.isEmpty());
    for (const int generation : generations)
        EXPECT_EQ(generation, 2);
    EXPECT_EQ(ask(*adas, u"view?"_s), linesJson({start[0] + u'!', typed[1], typed[2]}));
    picture(u"5-ada-types-on"_s);
}

TEST_F(MemberRemoval, AWriterRemovedWhileOfflineKeepsTheirTextReadOnlyUnderTheWarning)
{
    // Ben's network goes; he types on.
    ask(*bens, u"offline 1"_s);
    waitFor(*bens, u"relay?"_s, u"offline"_s);
    ask(*bens, u"caret 3 27"_s);
    ask(*bens, u"type  She folds it."_s);
    waitFor(*bens, u"idle?"_s, u"1"_s);
    ask(*bens, u"clock 0.3"_s); // sealed into the store, where only Ben has it
    waitFor(*bens, u"busy?"_s, u"0 0 0"_s);
    const QStringList bensText{start[0], start[1], u"Ida reads the letter again. She folds it."_s};
    waitFor(*bens, u"view?"_s, linesJson(bensText));
    picture(u"6-ben-offline"_s);

    // Ada removes him meanwhile and the key turns.
    ask(*adas, u"remove "_s + ben.userId);
    waitFor(*adas, u"kept-keys?"_s, u"1,2"_s);

    // Back online, Ben learns he was removed; his unsent text stays, read-only, under the warning.
    ask(*bens, u"offline 0"_s);
    untilRemovalFound(*bens);
    waitFor(*bens, u"status?"_s, u"removed removed"_s);
    waitFor(*bens, u"keeps?"_s, u"1"_s);
    EXPECT_EQ(ask(*bens, u"view?"_s), linesJson(bensText));
    EXPECT_EQ(ask(*bens, u"editable?"_s), u"0 0"_s);
    EXPECT_TRUE(
        ask(*bens, u"detail?"_s).endsWith(u"can't keep these changes. Copy anything you need before you leave."_s));
    picture(u"7-ben-removed-offline"_s);
}

} // namespace
