// The speech thread may be busy for a long while (a long line, a slow first start of the engine): the
// main thread, which runs the editor, the playback clock and the audio sink, must never wait for it.
#include "listen/speech/EspeakSynthesizer.h"
#include "listen/speech/NativeSpeechVoices.h"
#include "support/TaskWait.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace SpeechThreadTesting {

// Holds the process's speech thread in a job of the test's until released. A main thread that waits on
// speech can't release it: the hold then ends by itself after a long while, so that the test fails instead
// of hanging.
class HeldSpeechThread {
public:
    HeldSpeechThread()
        : m_holder([this] {
            EspeakSynthesizer::shared().runBlocking([this] {
                m_started.release();
                m_releasedByTest = m_release.tryAcquire(1, 60'000);
            });
        })
    {
        m_started.acquire();
    }
    ~HeldSpeechThread()
    {
        release();
        if (m_holder.joinable())
            m_holder.join();
    }

    void release() { m_release.release(); }
    // Whether the test released the hold (rather than its running out); waits for the hold to end.
    bool releasedByTest()
    {
        release();
        m_holder.join();
        return m_releasedByTest;
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_releasedByTest = false;
    std::thread m_holder;
};

// Whether an event posted now reaches the main thread's loop.
bool answersEvents()
{
    bool answered = false;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        answered = true;
        loop.quit();
    });
    loop.exec();
    return answered;
}

} // namespace SpeechThreadTesting

using namespace SpeechThreadTesting;

TEST(SpeechThreadTest, SpeakingALineWhileTheSpeechThreadIsBusyLeavesTheMainThreadFree)
{
    EspeakSynthesizer& engine = EspeakSynthesizer::shared();
    HeldSpeechThread held;

    QEventLoop ended;
    qsizetype samples = 0;
    std::optional<bool> failed;
    engine.speak(
        {u"Who is there?"_s, u"en-us"_s, 1, 1}, [&](QList<float> buffer) { samples += buffer.size(); },
        [&](bool lineFailed) {
            failed = lineFailed;
            ended.quit();
        });
    EXPECT_TRUE(answersEvents());
    EXPECT_FALSE(failed.has_value()) << "the line ended while the speech thread was held";
    EXPECT_TRUE(held.releasedByTest()) << "speaking a line waited for the speech thread";

    // Once free, the thread speaks the line.
    if (!failed)
        ended.exec();
    EXPECT_EQ(failed, std::optional(false));
    EXPECT_GT(samples, 0);
}

// The Listen panel asks for the voices folder when it is made, to watch it for voices being installed.
TEST(SpeechThreadTest, TheVoicesFolderIsAskedForWithoutWaiting)
{
    std::optional<QCoro::Task<QString>> folder;
    {
        HeldSpeechThread held;
        folder.emplace(NativeSpeechVoices::voicesFolder());
        EXPECT_TRUE(answersEvents());
        EXPECT_TRUE(held.releasedByTest()) << "asking for the voices folder waited for the speech thread";
    }
    const QString voices = waitForTask(*folder);
    EXPECT_TRUE(voices.endsWith(u"/voices"_s)) << voices.toStdString();
}
