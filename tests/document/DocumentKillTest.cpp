// A save is atomic: a child process saves a long script in a loop and is killed at random moments; the
// file must always read back whole, as the last save that finished or the one under way.
#include "support/DocumentTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace {

class DocumentKillTest : public DocumentTest {
protected:
    struct Progress {
        int started = 0;
        int saved = 0;
    };

    static void note(Progress& progress, const QByteArray& line)
    {
        if (line.startsWith("saving "))
            progress.started = line.mid(7).trimmed().toInt();
        else if (line.startsWith("saved "))
            progress.saved = line.mid(6).trimmed().toInt();
    }

    // The round number the file's first line carries ("Save N"), or 0 for the first file.
    static int roundIn(const QuirewellDocumentModel& model)
    {
        const QString first = model.elements.value(0).text();
        return first.startsWith(u"Save "_s) ? first.mid(5).toInt() : 0;
    }
};

TEST_F(DocumentKillTest, FileAlwaysReadsBackWholeAfterAKillDuringSaves)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    const QString target = writeScript(u"Killed.qwg"_s, longScript(5000));
    int lastRound = 0;

    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        child.start(QStringLiteral(QW_DOCUMENT_SAVE_LOOP), {target});
        ASSERT_TRUE(child.waitForStarted());

        // Let a random number of saves begin, then pick a random moment within the one under way.
        Progress progress;
        const int savesBeforeKill = 1 + int(random.bounded(3));
        while (progress.started < lastRound + savesBeforeKill) {
            ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(30'000)) << child.readAllStandardError().data();
            while (child.canReadLine())
                note(progress, child.readLine());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20'000)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        while (child.canReadLine())
            note(progress, child.readLine());

        auto model = readBack(target);
        ASSERT_TRUE(model.has_value()) << model.error().describe().toStdString();
        const int round = roundIn(*model);
        EXPECT_GE(round, progress.saved);
        EXPECT_LE(round, progress.started);
        EXPECT_EQ(model->elements.size(), 5000);
        // The next child starts from the file as it stands.
        lastRound = round;
    }
    // A write killed midway may leave its temporary file beside the script (nothing can remove it after
    // SIGKILL), but the script itself is never that half-written file.
}

} // namespace
