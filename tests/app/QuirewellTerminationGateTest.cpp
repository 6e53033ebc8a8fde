/*
 * Sends quit events to an object that has the gate installed as its event filter, and counts the
 * questions asked, the calls to the gate's quit callback and the events that get through. A test
 * sets the answer first and then requests a quit. After a deferred answer, the reply settles the
 * matter: true runs the callback, which sends the event again, and that second event must pass
 * without another question.
 */
#include "app/QuirewellTerminationGate.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

// Stands in for the application object: counts the quit requests that get through the gate.
class QuitTarget : public QObject {
public:
    // An event filter runs before the object's own event(), so a quit that the gate consumes never
    // raises the count.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Quit)
            ++passed;
        return QObject::event(event);
    }
    int passed = 0;
};

class QuirewellTerminationGateTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so gate and target both exist here.
    QuirewellTerminationGateTest() { target.installEventFilter(&gate); }

    void requestQuit()
    {
        // sendEvent delivers synchronously: the counters are final when this returns, and the
        // event can live on the stack.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(&target, &quit);
    }

    QuirewellTerminationGate::Answer answer = QuirewellTerminationGate::Answer::now;
    int asked = 0;
    int quitCalls = 0;
    // Runs inside the question, before the answer is returned. Left empty, it does nothing.
    std::function<void()> duringAsk;
    QuirewellTerminationGate gate{[this] {
                                      ++asked;
                                      if (duringAsk)
                                          duringAsk();
                                      return answer;
                                  },
                                  [this] {
                                      ++quitCalls;
                                      requestQuit(); // as the application's quit sends its event again
                                  }};
    QuitTarget target;
};

} // namespace

TEST_F(QuirewellTerminationGateTest, quitsAtOnceWhenTheDelegateAgrees)
{
    requestQuit();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(target.passed, 1);
    EXPECT_EQ(quitCalls, 0);
}

TEST_F(QuirewellTerminationGateTest, deferredQuitWaitsForTheReply)
{
    answer = QuirewellTerminationGate::Answer::later;

    requestQuit();
    requestQuit(); // asked again while deferred: the pending reply still decides
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(target.passed, 0);
    EXPECT_TRUE(gate.isWaiting());

    gate.reply(true);
    EXPECT_EQ(quitCalls, 1);
    EXPECT_EQ(target.passed, 1);
    EXPECT_EQ(asked, 1);
}

TEST_F(QuirewellTerminationGateTest, cancelledQuitAsksAfreshNextTime)
{
    answer = QuirewellTerminationGate::Answer::later;
    requestQuit();

    gate.reply(false);
    requestQuit();

    // The first quit was dropped by the refusal. The second is a new question, deferred again, so
    // nothing has passed.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(target.passed, 0);
    EXPECT_EQ(quitCalls, 0);
}

TEST_F(QuirewellTerminationGateTest, replyGivenWhileAskingLetsThisRequestThrough)
{
    answer = QuirewellTerminationGate::Answer::later;
    // The reply arrives before the gate has received the answer "later". The event in hand then
    // goes through itself, so no second one is sent and quitCalls stays 0.
    duringAsk = [this] { gate.reply(true); };

    requestQuit();

    EXPECT_EQ(target.passed, 1);
    EXPECT_EQ(quitCalls, 0);
}

TEST_F(QuirewellTerminationGateTest, aQuitThatWindowsRefusedIsAskedAboutAgain)
{
    requestQuit(); // agreed, but the application keeps running (a window refused to close)
    // Pending events run between the two requests, so the second is not part of the quit already
    // agreed to.
    QCoreApplication::processEvents();

    requestQuit();

    EXPECT_EQ(asked, 2);
}
