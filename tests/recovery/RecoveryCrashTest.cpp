// A run killed while the writer types, and the next launch. The child edits two scripts every 100 ms with
// real recorders on the system clock; it is killed 7.5 s after its first edit, so with copies every 5 s of
// steady typing it has written one round of copies and is inside the next window.
#include "RecoveryTestSupport.h"

#include "recovery/RecoveryPromptView.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QCheckBox>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

constexpr qint64 typingMs = 7500;
// Time for a copy taken at its deadline to reach the disk on a busy machine.
constexpr qint64 writeSlackMs = 1000;

} // namespace

TEST(RecoveryCrash, AKilledRunIsOfferedBackWithAtMostItsLastFiveSecondsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    child.start(QStringLiteral(QW_RECOVERY_CRASH_CHILD), {dir.path()});
    ASSERT_TRUE(child.waitForStarted());

    QHash<int, qint64> editedAt;
    qint64 firstEdit = -1;
    qint64 lastEdit = -1;
    while (lastEdit < 0 || lastEdit - firstEdit < typingMs) {
        ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(10'000)) << "the child stopped typing";
        while (child.canReadLine()) {
            const QList<QByteArray> fields = child.readLine().trimmed().split(' ');
            ASSERT_EQ(fields.size(), 3);
            lastEdit = fields[2].toLongLong();
            editedAt.insert(fields[1].toInt(), lastEdit);
            if (firstEdit < 0)
                firstEdit = lastEdit;
        }
    }
    const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
    child.kill(); // SIGKILL: nothing of the child runs after this
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The next launch, with the real test of whether the writer of a copy still runs.
    const ScreenplayStores stores = ScreenplayStores::inFolder(dir.path());
    auto opening = std::make_shared<RecoveryTest::FakeOpening>();
    ScreenplayRecoveryCoordinator coordinator({stores, opening, {}, {}});
    RecoveryTest::FakeAccess access;
    QSignalSpy offered(&coordinator, &ScreenplayRecoveryCoordinator::offerFinished);
    coordinator.start(&access);
    access.finishRestore();
    ASSERT_TRUE(offered.wait(10'000));

    ASSERT_EQ(coordinator.interrupted().size(), 2);
    ASSERT_NE(coordinator.promptView(), nullptr);
    RecoveredScreenplay setAside;
    for (const RecoveredScreenplay& work : coordinator.interrupted()) {
        const QString last = work.model.elements.last().text();
        ASSERT_TRUE(last.startsWith(u"Edit "_s)) << last.toStdString();
        const qint64 copiedEdit = editedAt.value(last.mid(5).toInt());
        EXPECT_GE(copiedEdit, killedAt - 5000 - writeSlackMs)
            << work.entry.title.toStdString() << " lost " << killedAt - copiedEdit << " ms of typing";
        if (work.entry.title == u"Crash B"_s)
            setAside = work;
    }

    // Restore "Crash A"; leave "Crash B" out.
    for (QCheckBox* box : coordinator.promptView()->checkBoxes()) {
        if (box->accessibleName() == u"Crash B"_s)
            box->click();
    }
    coordinator.promptView()->restoreButton()->click();
    stores.versions->flush();
    stores.recovery->flush();

    ASSERT_EQ(opening->untitled.size(), 1);
    EXPECT_EQ(opening->untitled[0]->displayName(), u"Crash A"_s);
    EXPECT_TRUE(opening->untitled[0]->isEdited());
    const QList<ScreenplayVersion> kept = stores.versions->versions(u"crash-1"_s);
    ASSERT_FALSE(kept.isEmpty());
    const auto newest = stores.versions->model(kept.first());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->elements, setAside.model.elements);
    EXPECT_TRUE(RecoveryTest::entries(dir.path() + u"/Recovery"_s).isEmpty());
}
