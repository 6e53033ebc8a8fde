#include "LibraryTestSupport.h"
#include "RecordingOpener.h"

#include "shared/library/NativeSharedOpener.h"
#include "shared/library/views/NativeSharedEntryRow.h"
#include "shared/library/views/NativeSharedNoticeLines.h"
#include "shared/library/views/NativeSharedOpenMessage.h"
#include "shared/library/views/NativeSharedWithYouSidebarLabel.h"
#include "shared/library/views/NativeSharedWithYouView.h"
#include "shared/library/NativeSharedLibraryModel.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void save(QWidget& widget, const QString& name)
{
    widget.resize(widget.width() < 200 ? 640 : widget.width(), std::max(widget.sizeHint().height(), widget.height()));
    EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + QStringLiteral("/") + name));
}

NativeSharedLibraryRow named(NativeSharedLibraryRow row, const QString& sharer, const QString& updatedAt)
{
    row.sharedByName = sharer;
    row.updatedAt = updatedAt;
    return row;
}

// Four scripts in each state, a request to join Ada's own script and two new-share notices.
void fill(LibraryWorld& world)
{
    NativeSharedLibraryRow opened = named(libraryRow("opened", NativeSharedRole::editor, QStringLiteral("w")),
                                          QStringLiteral("Ada"), QStringLiteral("2025-01-05T10:00:00Z"));
    NativeSharedLibraryRow waiting = named(libraryRow("waiting"), QStringLiteral("Bo"), QStringLiteral("2025-01-04T10:00:00Z"));
    NativeSharedLibraryRow locked = named(libraryRow("locked", NativeSharedRole::owner, QStringLiteral("w")),
                                          QStringLiteral("Cy"), QStringLiteral("2025-01-03T10:00:00Z"));
    NativeSharedLibraryRow own = libraryRow("own", NativeSharedRole::root, QStringLiteral("w"));
    world.api->listing = NativeSharedLibraryListing{{locked, opened, waiting, own}, {true}, {}};
    world.api->noticeList = QList<NativeSharedNotice>{
        notice("n1", NativeSharedNoticeKind::shared, "opened", "ada", "2025-01-05T10:00:00Z"),
        notice("n2", NativeSharedNoticeKind::shared, "waiting", "bo", "2025-01-04T10:00:00Z"),
        notice("q1", NativeSharedNoticeKind::accessRequested, "own", "dee", "2025-01-06T10:00:00Z"),
    };
    world.api->requests.insert(QStringLiteral("own"),
                               QList<NativeAccessRequest>{{QStringLiteral("r1"), QStringLiteral("dee"), QStringLiteral("Dee"),
                                                           QStringLiteral("dee@example.com"), std::nullopt,
                                                           QStringLiteral("2025-01-06T10:00:00Z")}});
}

} // namespace

TEST(LibraryViews, RowsShowTheirStateDetailsAndTrailingItem)
{
    NativeSharedLibraryEntry entry;
    entry.id = QStringLiteral("a");
    entry.title = QStringLiteral("Pilot");
    entry.state = NativeOpenedShared::Kind::opened;
    entry.pages = 0;
    entry.words = 0;
    entry.byline = QStringLiteral("Shared by Ada");
    entry.updatedAt = QStringLiteral("2025-01-02T00:00:00.250Z");
    NativeSharedLibraryEntry withStatus = entry;
    withStatus.status = QStringLiteral("In the trash for everyone.");
    NativeSharedLibraryEntry waiting = entry;
    waiting.state = NativeOpenedShared::Kind::waiting;
    waiting.byline.reset();
    waiting.unread = true;
    int restored = 0;

    NativeSharedEntryRow opened(entry, false, std::nullopt, {});
    NativeSharedEntryRow trashed(withStatus, true, QStringLiteral("Drafts"), [&restored] { ++restored; });
    NativeSharedEntryRow opening(waiting, true, std::nullopt, {});

    EXPECT_EQ(opened.symbol(), QStringLiteral("person.2"));
    EXPECT_EQ(opened.details(), (QStringList{QStringLiteral("0 pages, 0 words"), QStringLiteral("Shared by Ada")}));
    EXPECT_EQ(opened.trailing(), QStringLiteral("time"));
    EXPECT_FALSE(opened.showsUnread());
    EXPECT_EQ(trashed.details(), (QStringList{QStringLiteral("In the trash for everyone."), QStringLiteral("Shared by Ada"),
                                              QStringLiteral("Drafts")}));
    EXPECT_EQ(trashed.trailing(), QStringLiteral("restore"));
    QTest::mouseClick(trashed.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(opening.symbol(), QStringLiteral("hourglass"));
    EXPECT_TRUE(opening.details().isEmpty());
    EXPECT_TRUE(opening.showsUnread());
    EXPECT_EQ(opening.trailing(), QStringLiteral("progress"));
}

TEST(LibraryViews, TheListIsNewestFirstWithUnreadableTimesLast)
{
    const auto make = [](const char* id, const char* updatedAt) {
        NativeSharedLibraryEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.updatedAt = QString::fromLatin1(updatedAt);
        return entry;
    };
    const QList<NativeSharedLibraryEntry> entries{make("plain", "2025-01-02T00:00:00Z"), make("bad", "yesterday"),
                                                  make("later", "2025-01-02T00:00:00.500Z"), make("empty", ""),
                                                  make("same", "2025-01-02T00:00:00.000Z"),
                                                  make("zoneless", "2025-01-03T00:00:00")};

    QStringList order;
    for (const NativeSharedLibraryEntry& entry : NativeSharedLibraryModel::newestFirst(entries))
        order.append(entry.id);

    EXPECT_EQ(order, (QStringList{QStringLiteral("later"), QStringLiteral("plain"), QStringLiteral("same"), QStringLiteral("bad"),
                                  QStringLiteral("empty"), QStringLiteral("zoneless")}));
}

TEST(LibraryViews, TheEmptyPaneAndItsBadgelessLabel)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();

    NativeSharedWithYouView pane(library, true, opener);
    NativeSharedWithYouSidebarLabel label(library);
    pane.resize(640, 420);
    pane.show();

    EXPECT_TRUE(pane.showsEmptyState());
    EXPECT_TRUE(pane.rowButtons().isEmpty());
    EXPECT_TRUE(pane.lines()->isHidden());
    EXPECT_TRUE(pane.message()->isHidden());
    EXPECT_EQ(label.badge(), QString());
    EXPECT_EQ(label.accessibleDescription(), QString());
    save(pane, QStringLiteral("shared-with-you-empty.png"));
}

TEST(LibraryViews, ThePaneListsOpensAndMarksRead)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    // The sealed titles did not open here (no account key): one is given as opened, as a key would.
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedWithYouSidebarLabel label(library);
    ASSERT_EQ(label.badge(), QStringLiteral("2"));
    EXPECT_EQ(label.accessibleDescription(), QStringLiteral("2 new"));
    label.resize(200, 28);
    save(label, QStringLiteral("shared-with-you-badge.png"));

    NativeSharedWithYouView pane(library, false, opener);
    pane.resize(720, 520);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QStringList ids;
    for (QPushButton* button : pane.rowButtons())
        ids.append(button->property("entryId").toString());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("opened"), QStringLiteral("waiting"), QStringLiteral("locked")}));
    EXPECT_EQ(pane.lines()->lineTexts(),
              (QStringList{QStringLiteral("Dee asked for access to a script you share."),
                           QStringLiteral("Ada shared a script with you"), QStringLiteral("Bo shared a script with you")}));
    EXPECT_EQ(library.notices().size(), 2); // marksRead false: the badge stays

    // A click opens; while it runs every row and every open button waits, "Decline" stays.
    TestGate gate;
    opener->gate = gate.future();
    QTest::mouseClick(pane.rowButtons()[1], Qt::LeftButton);
    ASSERT_EQ(library.openingId(), QStringLiteral("waiting"));
    QCoreApplication::processEvents();
    for (QPushButton* button : pane.rowButtons())
        EXPECT_FALSE(button->isEnabled());
    for (QPushButton* button : pane.lines()->buttons())
        EXPECT_EQ(button->isEnabled(), button->text() == QStringLiteral("Decline")) << button->text().toStdString();
    QTest::mouseClick(pane.rowButtons()[0], Qt::LeftButton);
    opener->failure = NativeAnyError(NativeSharedSyncError::offline());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.openingId(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("waiting")});
    EXPECT_FALSE(pane.message()->isHidden());
    EXPECT_EQ(pane.message()->text(),
              QStringLiteral("Quirewell can't be reached right now. Try again when you're back online."));
    for (QPushButton* button : pane.rowButtons())
        EXPECT_TRUE(button->isEnabled());

    // "Open" on a request line asks for the share sheet first.
    opener->failure.reset();
    opener->gate.reset();
    for (QPushButton* button : pane.lines()->buttons()) {
        if (button->text() == QStringLiteral("Open")) {
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    }
    EXPECT_EQ(opener->sheets, QStringList{QStringLiteral("own")});
    ASSERT_TRUE(waitUntil([&] { return !library.openingId(); }));

    // Shown with marksRead, the notices go and with them the badge.
    NativeSharedWithYouView marking(library, true, opener);
    marking.show();
    ASSERT_TRUE(waitUntil([&] { return library.notices().isEmpty(); }));
    EXPECT_EQ(label.badge(), QString());
    ASSERT_EQ(world.api->marked.size(), 1);
}

TEST(LibraryViews, RequestLinesOfferLetThemInWhenTheTitleIsOpen)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedNoticeLines lines(library, opener);
    QStringList before;
    for (QPushButton* button : lines.buttons())
        before.append(button->text());

    // The "Decline" button answers the service and the line goes.
    for (QPushButton* button : lines.buttons()) {
        if (button->text() == QStringLiteral("Decline")) {
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return library.accessLines().isEmpty(); }));

    EXPECT_EQ(before, (QStringList{QStringLiteral("Decline"), QStringLiteral("Open"), QStringLiteral("Open"), QStringLiteral("Open")}));
    ASSERT_EQ(world.api->resolved.size(), 1);
    EXPECT_EQ(std::get<1>(world.api->resolved[0]), QStringLiteral("r1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.lineTexts().size(), 2);
}
