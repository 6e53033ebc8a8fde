#include "ServiceWorld.h"
#include "RecordingOpener.h"

#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library/NativeSharedOpener.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "shared_library_views/NativeSharedWithYouSidebarLabel.h"
#include "shared_library_views/NativeSharedEntryRow.h"
#include "shared_library_views/NativeSharedWithYouView.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Pilot = QStringLiteral("quirewell-11111111-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString Second = QStringLiteral("quirewell-22222222-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString Broken = QStringLiteral("quirewell-33333333-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

void save(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + QStringLiteral("/") + name));
}

} // namespace

// Ada shares three scripts with Ben: one whose key she wrapped to him, one she did not wrap yet, and one
// whose sealed title was damaged. Ben's pane shows them opened, waiting and locked, newest first, with the
// notices above; a click opens one at a time and a failure leaves its sentence under the list. Ada's own
// pane shows Cy's request to join her script, offering to let Cy in.
TEST(LibraryPaneService, TwoWritersPanesAsTheySeeThem)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    auto cy = world.writer(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    world.share(*ada, Broken, {QStringLiteral("Broken"), 1, 1}, QStringLiteral("bWV0YQ"));
    world.share(*ada, Second, {QStringLiteral("Second"), 1, 1});
    world.share(*ada, Pilot, {QStringLiteral("Pilot"), 98, 21400});
    for (const QString& id : {Broken, Second, Pilot})
        world.invite(*ada, id, *ben);
    world.wrapTo(*ada, Pilot, *ben);
    world.wrapTo(*ada, Broken, *ben);

    NativeSharedLibrary bens(world.dependencies(*ben));
    waitForTask(bens.refreshNow());
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedWithYouSidebarLabel label(bens);
    label.resize(220, 28);
    label.show();
    NativeSharedWithYouView pane(bens, false, opener);
    pane.resize(760, 560);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    QHash<QString, NativeOpenedShared::Kind> states;
    for (const NativeSharedLibraryEntry& entry : bens.entries())
        states.insert(entry.id, entry.state);
    EXPECT_EQ(states.value(Pilot), NativeOpenedShared::Kind::opened);
    EXPECT_EQ(states.value(Second), NativeOpenedShared::Kind::waiting);
    EXPECT_EQ(states.value(Broken), NativeOpenedShared::Kind::locked);
    ASSERT_EQ(pane.rowButtons().size(), 3);
    EXPECT_EQ(pane.rowButtons()[0]->property("entryId").toString(), Pilot); // shared last, updated last
    EXPECT_EQ(label.badge(), QStringLiteral("3"));
    EXPECT_EQ(pane.lines()->lineTexts().size(), 3);
    save(pane, QStringLiteral("shared-with-you-rows.png"));
    save(label, QStringLiteral("shared-with-you-badge.png"));

    TestGate gate;
    opener->gate = gate.future();
    opener->failure = NativeAnyError(NativeSharedSyncError::offline());
    QTest::mouseClick(pane.rowButtons()[0], Qt::LeftButton);
    ASSERT_EQ(bens.openingId(), Pilot);
    save(pane, QStringLiteral("shared-with-you-opening.png"));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !bens.openingId(); }));
    EXPECT_EQ(pane.message()->text(),
              QStringLiteral("Quirewell can't be reached right now. Try again when you're back online."));
    save(pane, QStringLiteral("shared-with-you-message.png"));

    // Cy asks to join Ada's script; Ada's pane offers "Decline" and "Let them in".
    const auto asked =
        world.service.sendJson("POST", "/__control/access-requests",
                               {{QStringLiteral("documentId"), Pilot}, {QStringLiteral("requesterId"), cy->userId()}});
    ASSERT_EQ(asked.status, 200);
    NativeSharedLibrary adas(world.dependencies(*ada));
    waitForTask(adas.refreshNow());
    ASSERT_EQ(adas.accessLines().size(), 1);
    EXPECT_EQ(adas.accessLines()[0].text, QStringLiteral("Cy asked to join Pilot."));
    NativeSharedWithYouView adasPane(adas, false, opener);
    adasPane.resize(760, 360);
    adasPane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&adasPane));
    QStringList buttons;
    for (QPushButton* button : adasPane.lines()->buttons())
        buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Decline"), QStringLiteral("Let them in")}));
    save(adasPane, QStringLiteral("shared-with-you-request-lines.png"));

    ServiceWorld::stop(adas);
    ServiceWorld::stop(bens);
}

namespace {

// The row a pane button holds.
NativeSharedEntryRow* rowOf(QPushButton* button)
{
    return button ? button->findChild<NativeSharedEntryRow*>() : nullptr;
}

} // namespace

// Ben's pane stays on screen while Ada's news comes in (the library-changed notice of the live connection,
// heard as the library hears it): a second invite's row joins the list, and the waiting row of the script
// whose key Ada then wraps to him turns to its title and counts, each without the pane being shown again.
TEST(LibraryPaneService, AnOpenPaneFollowsNewInvitesAndKeys)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    world.share(*ada, Pilot, {QStringLiteral("Pilot"), 98, 21400});
    world.invite(*ada, Pilot, *ben);

    NativeSharedLibrary bens(world.dependencies(*ben));
    waitForTask(bens.refreshNow());
    NativeSharedWithYouView pane(bens, false, std::make_shared<RecordingOpener>());
    pane.resize(760, 360);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_EQ(pane.rowButtons().size(), 1);
    ASSERT_TRUE(rowOf(pane.rowButtons()[0]));
    EXPECT_EQ(rowOf(pane.rowButtons()[0])->details(), QStringList{NativeSharedLibraryModel::opensLater});
    save(pane, QStringLiteral("shared-with-you-follows-waiting.png"));

    world.share(*ada, Second, {QStringLiteral("Second"), 1, 1});
    world.invite(*ada, Second, *ben);
    bens.libraryChangedHeard();
    ASSERT_TRUE(waitUntil([&] { return pane.rowButtons().size() == 2; }));

    world.wrapTo(*ada, Pilot, *ben);
    bens.libraryChangedHeard();
    const auto pilotRow = [&]() -> NativeSharedEntryRow* {
        for (QPushButton* button : pane.rowButtons())
            if (button->property("entryId").toString() == Pilot)
                return rowOf(button);
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return pilotRow() && pilotRow()->title() == QStringLiteral("Pilot"); }));
    QCoreApplication::processEvents();
    NativeSharedEntryRow* row = pilotRow();
    ASSERT_TRUE(row && row->isVisible());
    EXPECT_FALSE(row->details().contains(NativeSharedLibraryModel::opensLater));
    EXPECT_TRUE(pane.isVisible());
    save(pane, QStringLiteral("shared-with-you-follows-key.png"));

    ServiceWorld::stop(bens);
}
