// Two writers rewrite one line key by key while the log is out of reach, so each one's typing waits in
// several batches; then the batches meet in the orders a reconnection can bring them.

#include "../engine/EngineLogSupport.h"
#include "../engine/EngineTestSupport.h"
#include "../engine/SharedChangeRelay.h"

#include "shared/model/NativeCollisions.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

struct Typist {
    QString userId;
    EngineParts parts;
    std::shared_ptr<CutRelayMember> relay;
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    std::unique_ptr<EventLog> events;

    void start(SharedChangeRelay& log)
    {
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = userId;
        relay = std::make_shared<CutRelayMember>(log, userId);
        options.transport = relay;
        engine = NativeSharedDocumentEngine::make(options);
        events = std::make_unique<EventLog>(*engine);
        ASSERT_TRUE(waitForTask(engine->open()));
    }

    QList<NativeVisibleElement> visible() const { return waitForTask(engine->visibleElements()); }

    void setText(const QString& text)
    {
        QList<ScreenplayElement> before;
        for (const auto& line : visible())
            before.append(line.element);
        auto after = before;
        after[0].setText(text);
        auto editing = engine->edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(engine->heads()), std::nullopt, false}});
        ASSERT_TRUE(waitForTask(std::move(editing)).has_value());
    }

    // One edit a key, 0.1 s apart, so the upload timer cuts the typing into several batches.
    void rewrite(const QString& text, bool backspaces)
    {
        const QString old = visible()[0].element.text();
        if (backspaces) {
            for (qsizetype n = old.size() - 1; n >= 0; --n)
                keystroke(old.left(n));
        }
        for (qsizetype n = 1; n <= text.size(); ++n)
            keystroke(text.left(n));
    }

    void keystroke(const QString& text)
    {
        setText(text);
        parts.clock->advance(0.1);
        QCoreApplication::processEvents();
    }

    // The shown versions' texts in text order, joined with "|".
    std::string versionTexts() const
    {
        QStringList texts;
        const auto lines = visible();
        for (const auto& version : lines[0].versions)
            texts.append(version.text);
        texts.sort();
        return texts.join(u'|').toStdString();
    }
};

class KeyByKeyRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ada.userId = u"user-ada"_qs;
        ben.userId = u"user-ben"_qs;
        ada.start(log);
        ben.start(log);
    }
    void TearDown() override
    {
        waitForTask(ada.engine->close());
        waitForTask(ben.engine->close());
    }

    // Both rewrite the first line key by key with the relay cut, and wait long past the upload delay. The
    // relay comes back once the work the timers started is over: none of it posts behind the meeting's steps.
    void rewriteApart(bool backspaces)
    {
        ada.relay->cut = true;
        ben.relay->cut = true;
        ada.rewrite(adaText, backspaces);
        ben.rewrite(benText, backspaces);
        ada.parts.clock->advance(3);
        ben.parts.clock->advance(3);
        waitForTask(ada.engine->settled());
        waitForTask(ben.engine->settled());
        ada.relay->cut = false;
        ben.relay->cut = false;
    }

    StartingScript start;
    SharedChangeRelay log{start.snapshotRow()};
    Typist ada;
    Typist ben;
    const QString adaText = u"So it ends here"_qs;
    const QString benText = u"Ben begins it all"_qs;
};

TEST_F(KeyByKeyRewrite, EachWritersTypingWaitsInSeveralBatches)
{
    rewriteApart(false);
    waitForTask(ada.engine->flush());
    EXPECT_GT(log.rows().size(), 2);
}

// How the batches meet after the reconnection, step by step.
struct Meeting {
    const char* name;
    bool backspaces;
    // 'a'/'b': that writer flushes (posting its batches, then pulling); 'A'/'B': that writer pulls;
    // '1'..'9': the held-back writer (Ben unless said) is delivered only that many rows from now on;
    // '*': every row.
    const char* steps;
    // The numbered steps hold Ada's deliveries back instead of Ben's.
    bool adaHeldBack = false;
};

class KeyByKeyMeetings : public KeyByKeyRewrite, public ::testing::WithParamInterface<Meeting> {};

TEST_P(KeyByKeyMeetings, BothKeepEachWritersWholeTextAndOneChoiceEndsTheCollisionOnBoth)
{
    rewriteApart(GetParam().backspaces);
    CutRelayMember& held = *(GetParam().adaHeldBack ? ada.relay : ben.relay);
    for (const char* step = GetParam().steps; *step; ++step) {
        switch (*step) {
        case 'a':
            waitForTask(ada.engine->flush());
            break;
        case 'b':
            waitForTask(ben.engine->flush());
            break;
        case 'A':
            waitForTask(ada.engine->pull());
            break;
        case 'B':
            waitForTask(ben.engine->pull());
            break;
        case '*':
            held.reach = -1;
            break;
        default:
            held.reach = *step - '0';
        }
        QCoreApplication::processEvents();
    }
    for (int round = 0; round < 2; ++round) {
        waitForTask(ada.engine->flush());
        waitForTask(ben.engine->flush());
        waitForTask(ada.engine->pull());
        waitForTask(ben.engine->pull());
    }

    const std::string whole = QString(benText + u'|' + adaText).toStdString();
    for (Typist* writer : {&ada, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        EXPECT_EQ(writer->versionTexts(), whole);
    }

    // Ada keeps Ben's version: the line shows it on both and neither shows the versions any more.
    auto resolving = ada.engine->edit({NativeSharedEdit::ResolveCollision{1'000'000'001, benText}});
    ASSERT_TRUE(waitForTask(std::move(resolving)).has_value());
    for (int round = 0; round < 2; ++round) {
        waitForTask(ada.engine->flush());
        waitForTask(ben.engine->flush());
        waitForTask(ada.engine->pull());
        waitForTask(ben.engine->pull());
    }
    for (Typist* writer : {&ada, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        EXPECT_EQ(writer->visible()[0].element.text().toStdString(), benText.toStdString());
        EXPECT_LT(writer->visible()[0].versions.size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, KeyByKeyMeetings,
                         ::testing::Values(Meeting{"AdaPostsAllThenBenPullsThemOneByOne", false, "abA"},
                                           Meeting{"BenPostsFirst", false, "baB"},
                                           Meeting{"BenFlushesBetweenAdasBatches", false, "a1b2B3B*B"},
                                           Meeting{"BenPullsAdasBatchesOneAtATime", false, "a1B2B3B4B*Bb"},
                                           Meeting{"BackspacesFirstAdaPostsAll", true, "abA"},
                                           Meeting{"BackspacesFirstOneAtATime", true, "a1B2b3B4B5B6B*B"},
                                           Meeting{"AdaPullsBensBatchesOneAtATime", false, "b1A2A3A4A*Aa", true},
                                           Meeting{"AdaFlushesBetweenBensBatches", true, "b2a4A*AB", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
