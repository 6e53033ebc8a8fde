/*
 * Drives the shared-script views with mouse and key events and checks what they show and what
 * reaches the library, the opener and the fake service. Tests that need content call fill() on a
 * LibraryWorld, run a pass and build the views over that library, with a RecordingOpener in place
 * of real opening. Views over one library share its notices, so a pane that marks them read also
 * empties the sidebar label's badge. Other tests build a row by itself and look at its texts, its
 * width or its drawn pixels. Several save a picture among the test artifacts.
 */
#include "LibraryTestSupport.h"
#include "RecordingOpener.h"

#include "library/LibraryStyle.h"
#include "shared_library/NativeSharedOpener.h"
#include "shared_library_views/NativeSharedEntryRow.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "shared_library_views/NativeSharedWithYouSidebarLabel.h"
#include "shared_library_views/NativeSharedWithYouView.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QImage>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void saveViewPicture(QWidget& widget, const QString& name)
{
    // Changes the widget itself, not only the picture. Below 200 wide it becomes 640, so a label
    // resized to exactly 200 keeps its width; the height can grow to the size hint but never
    // shrinks.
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
    // "opened" is only an id: the world has no account key, so the wrapped key of this row cannot
    // be used and its title stays sealed. "waiting" differs in having no wrapped key at all.
    NativeSharedLibraryRow opened = named(libraryRow("opened", NativeSharedRole::editor, QStringLiteral("w")),
                                          QStringLiteral("Ada"), QStringLiteral("2025-01-05T10:00:00Z"));
    NativeSharedLibraryRow waiting =
        named(libraryRow("waiting"), QStringLiteral("Bo"), QStringLiteral("2025-01-04T10:00:00Z"));
    NativeSharedLibraryRow locked = named(libraryRow("locked", NativeSharedRole::owner, QStringLiteral("w")),
                                          QStringLiteral("Cy"), QStringLiteral("2025-01-03T10:00:00Z"));
    NativeSharedLibraryRow own = libraryRow("own", NativeSharedRole::root, QStringLiteral("w"));
    // The rows are not in order of time, so a view that merely kept the service's order would show
    // "locked" first. "own" has the root role and is expected only as a request line, not among
    // the rows.
    world.api->listing = NativeSharedLibraryListing{{locked, opened, waiting, own}, {true}, {}};
    world.api->noticeList = QList<NativeSharedNotice>{
        notice("n1", NativeSharedNoticeKind::shared, "opened", "ada", "2025-01-05T10:00:00Z"),
        notice("n2", NativeSharedNoticeKind::shared, "waiting", "bo", "2025-01-04T10:00:00Z"),
        notice("q1", NativeSharedNoticeKind::accessRequested, "own", "dee", "2025-01-06T10:00:00Z"),
    };
    // The requests are stored by document, apart from the notices. The notice q1 names only "dee";
    // the name and the e-mail shown on the line come from here.
    world.api->requests.insert(QStringLiteral("own"),
                               QList<NativeAccessRequest>{{QStringLiteral("r1"), QStringLiteral("dee"),
                                                           QStringLiteral("Dee"), QStringLiteral("dee@example.com"),
                                                           std::nullopt, QStringLiteral("2025-01-06T10:00:00Z")}});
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
    // A status takes the place of the page and word counts, which this copy still carries: the
    // expected details begin with the status and have no counts.
    withStatus.status = QStringLiteral("In the trash for everyone.");
    NativeSharedLibraryEntry waiting = entry;
    waiting.state = NativeOpenedShared::Kind::waiting;
    // Without a byline, and with the counts left out for a script that is not opened, no detail is
    // left, hence the empty list expected below.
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
    EXPECT_EQ(trashed.details(),
              (QStringList{QStringLiteral("In the trash for everyone."), QStringLiteral("Shared by Ada"),
                           QStringLiteral("Drafts")}));
    // This row is built with the same true that makes the last row show progress, but it also has
    // a restore action, and the button wins the trailing place.
    EXPECT_EQ(trashed.trailing(), QStringLiteral("restore"));
    QTest::mouseClick(trashed.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(opening.symbol(), QStringLiteral("hourglass"));
    EXPECT_TRUE(opening.details().isEmpty());
    EXPECT_TRUE(opening.showsUnread());
    EXPECT_EQ(opening.trailing(), QStringLiteral("progress"));
}

TEST(LibraryViews, AnOpenedRowCountsPagesAndWordsInTheirPluralForms)
{
    // Pages and words choose their forms separately, as 1 page with 3400 words shows. Zero takes
    // the plural, and the large number is written without a separator.
    const struct {
        qint64 pages, words;
        QString detail;
    } cases[] = {
        {0, 0, QStringLiteral("0 pages, 0 words")},
        {1, 1, QStringLiteral("1 page, 1 word")},
        {2, 2, QStringLiteral("2 pages, 2 words")},
        {1, 3400, QStringLiteral("1 page, 3400 words")},
    };
    for (const auto& test : cases) {
        NativeSharedLibraryEntry entry;
        entry.id = QStringLiteral("a");
        entry.title = QStringLiteral("Pilot");
        entry.state = NativeOpenedShared::Kind::opened;
        entry.pages = test.pages;
        entry.words = test.words;
        const NativeSharedEntryRow row(entry, false, std::nullopt, {});
        // The entry has no byline, status or folder, so the counts have to be the only detail.
        EXPECT_EQ(row.details(), QStringList{test.detail}) << test.pages << " " << test.words;
    }
}

TEST(LibraryViews, TheListIsNewestFirstWithUnreadableTimesLast)
{
    const auto make = [](const char* id, const char* updatedAt) {
        NativeSharedLibraryEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.updatedAt = QString::fromLatin1(updatedAt);
        return entry;
    };
    // "later" is half a second after "plain". "plain" and "same" spell one instant in two ways, so
    // they keep the order given here. "bad", "empty" and "zoneless" follow in their given order
    // too: "zoneless" would be the newest by its date, but a time without a zone counts as
    // unreadable.
    const QList<NativeSharedLibraryEntry> entries{
        make("plain", "2025-01-02T00:00:00Z"),     make("bad", "yesterday"),
        make("later", "2025-01-02T00:00:00.500Z"), make("empty", ""),
        make("same", "2025-01-02T00:00:00.000Z"),  make("zoneless", "2025-01-03T00:00:00")};

    QStringList order;
    for (const NativeSharedLibraryEntry& entry : NativeSharedLibraryModel::newestFirst(entries))
        order.append(entry.id);

    EXPECT_EQ(order,
              (QStringList{QStringLiteral("later"), QStringLiteral("plain"), QStringLiteral("same"),
                           QStringLiteral("bad"), QStringLiteral("empty"), QStringLiteral("zoneless")}));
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
    // With nothing unread the badge is an empty text, not "0", and there is nothing for a screen
    // reader to say either.
    EXPECT_EQ(label.badge(), QString());
    EXPECT_EQ(label.accessibleDescription(), QString());
    saveViewPicture(pane, QStringLiteral("shared-with-you-empty.png"));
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
    // Of the three notices only the two new shares count; the access request has a line of its own
    // and adds nothing to the badge.
    ASSERT_EQ(label.badge(), QStringLiteral("2"));
    EXPECT_EQ(label.accessibleDescription(), QStringLiteral("2 new"));
    label.resize(200, 28);
    saveViewPicture(label, QStringLiteral("shared-with-you-badge.png"));

    NativeSharedWithYouView pane(library, false, opener);
    pane.resize(720, 520);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QStringList ids;
    for (QPushButton* button : pane.rowButtons())
        ids.append(button->property("entryId").toString());
    // Sorted by time: 5, 4 and 3 January, whatever the order of the listing.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("opened"), QStringLiteral("waiting"), QStringLiteral("locked")}));
    // The request line stands above the share notices, and those follow newest first.
    EXPECT_EQ(
        pane.lines()->lineTexts(),
        (QStringList{QStringLiteral("Dee asked for access to a script you share."),
                     QStringLiteral("Ada shared a script with you"), QStringLiteral("Bo shared a script with you")}));
    EXPECT_EQ(library.notices().size(), 2); // marksRead false: the badge stays

    // A click opens; while it runs every row and every open button waits, "Decline" stays.
    TestGate gate;
    // Holds the opener midway, so that the state during an opening can be looked at for as long as
    // the test needs.
    opener->gate = gate.future();
    QTest::mouseClick(pane.rowButtons()[1], Qt::LeftButton);
    ASSERT_EQ(library.openingId(), QStringLiteral("waiting"));
    // The buttons are looked at only after a turn of the loop, in which the views can take up the
    // library's change.
    QCoreApplication::processEvents();
    for (QPushButton* button : pane.rowButtons())
        EXPECT_FALSE(button->isEnabled());
    for (QPushButton* button : pane.lines()->buttons())
        EXPECT_EQ(button->isEnabled(), button->text() == QStringLiteral("Decline")) << button->text().toStdString();
    // A second click while the first opening is held must be lost: the list of opened scripts
    // further down has "waiting" alone.
    QTest::mouseClick(pane.rowButtons()[0], Qt::LeftButton);
    // Set while the attempt is held at the gate, so that same attempt ends in the failure and
    // brings up the pane's message.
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
            // The request line comes first, so the first "Open" is the one for "own". Leaving at
            // once also keeps the later buttons from being clicked.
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
    // Both notices went to the service in one call, not one call each.
    ASSERT_EQ(world.api->marked.size(), 1);
}

// A script whose key does not open here while encryption on this computer is locked: each way of opening it
// from the pane (a click on its row, Return on it, its notice's Open) asks for the unlock sheet and tries
// nothing, and its row's menu (the Menu key, Shift+F10, a right click) offers Unlock…. With encryption here
// not locked, the same row still tries to open, and a failure keeps its sentence.
TEST(LibraryViews, ALockedScriptAsksForTheUnlockSheetFromEveryWayIn)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    // fill() has no notice for the locked script, so one is added before the pass; without it the
    // third way in would have no button to press.
    world.api->noticeList->append(notice("n3", NativeSharedNoticeKind::shared, "locked", "cy", "2025-01-03T10:00:00Z"));
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();
    opener->locked = true;
    NativeSharedWithYouView pane(library, false, opener);
    pane.resize(720, 560);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // Looks the button up afresh at each use, because a pass can draw the rows anew and a pointer
    // kept from before would then be dangling.
    const auto row = [&](const QString& id) -> QPushButton* {
        for (QPushButton* button : pane.rowButtons())
            if (button->property("entryId").toString() == id)
                return button;
        return nullptr;
    };
    ASSERT_TRUE(row(QStringLiteral("locked")));
    const auto noticeOpen = [&]() -> QPushButton* {
        for (QPushButton* button : pane.lines()->buttons()) {
            // Several lines have a button called "Open", so the right one is found by the text of
            // the label beside it under the same parent.
            bool ofCy = false;
            for (QLabel* label : button->parentWidget()->findChildren<QLabel*>())
                ofCy = ofCy || label->text() == QStringLiteral("Cy shared a script with you");
            if (ofCy && button->text() == QStringLiteral("Open"))
                return button;
        }
        return nullptr;
    };
    ASSERT_TRUE(noticeOpen()) << pane.lines()->lineTexts().join(QStringLiteral(" | ")).toStdString();

    const std::initializer_list<std::pair<const char*, std::function<void()>>> opens{
        {"a click on the row", [&] { QTest::mouseClick(row(QStringLiteral("locked")), Qt::LeftButton); }},
        {"Return on the row",
         [&] {
             row(QStringLiteral("locked"))->setFocus(Qt::TabFocusReason);
             QTest::keyClick(row(QStringLiteral("locked")), Qt::Key_Return);
         }},
        {"the notice's Open", [&] { QTest::mouseClick(noticeOpen(), Qt::LeftButton); }}};
    int unlocks = 0;
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);

        open();
        QCoreApplication::processEvents();

        // The count runs on through both loops, and each step has to add exactly one: 1 to 3 for
        // the ways of opening here, 4 to 6 for the menus below. A way that asked twice would fail
        // here.
        EXPECT_EQ(opener->unlocks, ++unlocks) << "the unlock sheet asked for";
        // No opening may be under way, as that would disable the rows and spoil the next way in.
        EXPECT_EQ(library.openingId(), std::nullopt);
        EXPECT_TRUE(pane.message()->isHidden()) << pane.message()->text().toStdString();
    }
    EXPECT_TRUE(opener->opened.isEmpty()) << "nothing tries to open a script that can only fail";

    const std::initializer_list<std::pair<const char*, std::function<void(QPushButton*)>>> menus{
        {"the Menu key", [](QPushButton* on) { QTest::keyClick(on, Qt::Key_Menu); }},
        {"Shift+F10", [](QPushButton* on) { QTest::keyClick(on, Qt::Key_F10, Qt::ShiftModifier); }},
        {"a right click", [](QPushButton* on) {
             const QPoint at = on->rect().center();
             // The event carries the point twice, in the row's own coordinates and in those of the
             // screen.
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
             QCoreApplication::sendEvent(on, &event);
         }}};
    for (const auto& [name, asks] : menus) {
        SCOPED_TRACE(name);
        QPushButton* locked = row(QStringLiteral("locked"));
        locked->setFocus(Qt::TabFocusReason);

        asks(locked);

        // A guarded pointer, since the menu may be deleted on closing; it then turns null instead
        // of dangling. If no popup is up, it is null from the start and the next check stops the
        // test.
        QPointer<QMenu> shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(shown) << "the locked row's menu";
        ASSERT_EQ(shown->actions().size(), 1);
        EXPECT_EQ(shown->actions().first()->text(), QStringLiteral("Unlock…"));
        // A new share heard meanwhile draws the rows anew; the menu stays.
        const QPointer<QPushButton> drawn = locked;
        // The running count makes each notice id new: later-3, later-4 and later-5 in the three
        // rounds. An id used twice might not count as something new to draw.
        world.api->noticeList->append(
            notice(QStringLiteral("later-%1").arg(unlocks), NativeSharedNoticeKind::shared, QStringLiteral("waiting")));
        world.pass();
        // What the event loop does once the test's turn ends: the rows drawn before go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(drawn) << "the rows drawn anew";
        ASSERT_TRUE(shown) << "the menu stays while the rows are drawn anew";
        // The pane as the writer sees it, the menu over it.
        QImage picture = pane.grab().toImage();
        QPainter painter(&picture);
        painter.drawPixmap(pane.mapFromGlobal(shown->pos()), shown->grab());
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(picture.save(QwTest::artifactDir() + QStringLiteral("/shared-with-you-locked-menu.png")));
        shown->setActiveAction(shown->actions().first());
        QTest::keyClick(shown, Qt::Key_Return);
        // The null check comes first, because a menu that is deleted when it closes can no longer
        // be asked whether it is visible.
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); })) << "the menu stays";
        EXPECT_EQ(opener->unlocks, ++unlocks);
    }
    // A row whose key is not there yet has no such menu: unlocking would not open it.
    QCoreApplication::processEvents();
    // Makes sure no menu is left over from the loop, so that the check after the key press speaks
    // only of the "waiting" row.
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(row(QStringLiteral("waiting")), Qt::Key_Menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(opener->opened.isEmpty());

    // Encryption here unlocked, the row's key still does not open: it tries, and says why it failed.
    opener->locked = false;
    opener->failure = NativeAnyError(NativeIdentitySessionError::encryptionOff);
    QTest::keyClick(row(QStringLiteral("locked")), Qt::Key_Menu);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no Unlock… while encryption here is unlocked";
    QTest::mouseClick(row(QStringLiteral("locked")), Qt::LeftButton);
    // Waits for both, as the end of the opening and the message need not come in the same turn of
    // the loop.
    ASSERT_TRUE(waitUntil([&] { return !library.openingId() && !pane.message()->isHidden(); }));
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("locked")});
    // Still 6: the click went to the opener and not to the unlock sheet.
    EXPECT_EQ(opener->unlocks, unlocks);
    EXPECT_EQ(pane.message()->text(), QStringLiteral("Unlock encryption on this computer to open this script."));
}

TEST(LibraryViews, RequestLinesOfferLetThemInWhenTheTitleIsOpen)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedNoticeLines lines(library, opener);
    // Noted before the click, because declining removes the request line together with its
    // buttons.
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

    // "Decline" and "Open" belong to the request, the other two to the share notices. With the
    // title sealed, no button to let the requester in is offered.
    EXPECT_EQ(before,
              (QStringList{QStringLiteral("Decline"), QStringLiteral("Open"), QStringLiteral("Open"),
                           QStringLiteral("Open")}));
    ASSERT_EQ(world.api->resolved.size(), 1);
    EXPECT_EQ(std::get<1>(world.api->resolved[0]), QStringLiteral("r1"));
    QCoreApplication::processEvents();
    // Three lines before, one request declined: the two share notices remain.
    EXPECT_EQ(lines.lineTexts().size(), 2);
}

TEST(LibraryViews, RequestAndNoticeLinesAreInTheCalloutSizeWithTheEmailInCaption)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    NativeSharedNoticeLines lines(library, std::make_shared<RecordingOpener>());
    lines.resize(560, lines.sizeHint().height());
    lines.show();
    QCoreApplication::processEvents();
    const QStringList texts = lines.lineTexts();
    ASSERT_EQ(texts.size(), 3);
    const qreal callout = LibraryStyle::font(LibraryStyle::TextStyle::callout).pointSizeF();
    const qreal caption = LibraryStyle::font(LibraryStyle::TextStyle::caption).pointSizeF();
    // Without a real difference between the sizes, a label left in the body font could pass for
    // callout.
    ASSERT_LT(callout, LibraryStyle::font(LibraryStyle::TextStyle::body).pointSizeF());
    for (const QString& text : texts) {
        const QList<QLabel*> labels = lines.findChildren<QLabel*>();
        const auto found =
            std::find_if(labels.begin(), labels.end(), [&](QLabel* label) { return label->text() == text; });
        ASSERT_NE(found, labels.end()) << text.toStdString();
        EXPECT_DOUBLE_EQ((*found)->font().pointSizeF(), callout) << text.toStdString();
    }
    // The requester's address is the only text from fill() with an @ in it, which is enough to
    // find its label.
    for (const QLabel* label : lines.findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('@')))
            EXPECT_DOUBLE_EQ(label->font().pointSizeF(), caption) << "the requester's e-mail";
    saveViewPicture(lines, QStringLiteral("shared-with-you-lines-callout.png"));
}

namespace {

// The darkest ink of a label as drawn in a picture of the pane: its lightness, 0 black to 255 white.
int darkestInk(const QImage& picture, const QWidget& pane, const QLabel& label)
{
    const QRect area(label.mapTo(&pane, QPoint(0, 0)), label.size());
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, QColor(picture.pixel(x, y)).lightness());
    return darkest;
}

// The text has to match exactly; with several matches the first one found is given, with none a
// null pointer that callers check before use.
QLabel* labelWithText(const QWidget& parent, const QString& text)
{
    for (QLabel* label : parent.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

TEST(LibraryViews, RowsInThePaneDrawDetailsInTheSecondaryColour)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedWithYouView pane(library, false, opener);
    pane.resize(720, 520);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_EQ(pane.rowButtons().size(), 3);
    // The lines above the list settle through posted layout requests.
    ASSERT_TRUE(waitUntil([&] { return pane.lines()->height() >= pane.lines()->minimumSizeHint().height(); }));
    const QImage picture = pane.grab().toImage();
    saveViewPicture(pane, QStringLiteral("shared-with-you-rows.png"));

    // None of these scripts is open here: inside the rows' buttons every text is in the secondary colour,
    // lighter than the pane's title, not in the buttons' own text colour.
    QLabel* header = labelWithText(pane, QStringLiteral("Shared with you"));
    ASSERT_TRUE(header);
    const int primaryInk = darkestInk(picture, pane, *header);
    // The title has to be really dark first, or "lighter than the title" would say little about
    // the details.
    EXPECT_LT(primaryInk, 60);
    // Counted so that the loop cannot pass by finding no texts to measure.
    int texts = 0;
    for (QPushButton* button : pane.rowButtons()) {
        for (QLabel* label : button->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            ++texts;
            // The margin keeps slight differences in smoothing from deciding the test: with a
            // title at 20, a detail has to be lighter than 60.
            EXPECT_GT(darkestInk(picture, pane, *label), primaryInk + 40) << label->text().toStdString();
        }
    }
    // Three rows with a title and a time make six, so at least two details have to be there as
    // well.
    EXPECT_GE(texts, 8) << "each row's title and time, and their details";
}

TEST(LibraryViews, AnOpenedRowInAButtonHasAPrimaryTitleAndSecondaryDetails)
{
    NativeSharedLibraryEntry entry;
    entry.id = QStringLiteral("a");
    entry.title = QStringLiteral("Pilot");
    entry.state = NativeOpenedShared::Kind::opened;
    entry.byline = QStringLiteral("Shared by Ada");
    entry.updatedAt = QStringLiteral("2025-01-02T00:00:00Z");
    // As the pane wraps it: a flat button holding the row.
    QPushButton button;
    button.setFlat(true);
    auto* inside = new QHBoxLayout(&button);
    // The row is a child of the button, which is what could make its labels take on the button's
    // text colour; the measurements below rule that out for the byline.
    inside->addWidget(new NativeSharedEntryRow(entry, false, std::nullopt, {}, nullptr, &button));
    button.resize(480, 60);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QImage picture = button.grab().toImage();
    QLabel* title = labelWithText(button, QStringLiteral("Pilot"));
    QLabel* byline = labelWithText(button, QStringLiteral("Shared by Ada"));
    ASSERT_TRUE(title && byline);
    const int titleInk = darkestInk(picture, button, *title);
    // Unlike the rows of the pane test, this entry is opened, so its title has to be in the dark
    // primary colour.
    EXPECT_LT(titleInk, 60);
    EXPECT_GT(darkestInk(picture, button, *byline), titleInk + 40);
}

TEST(LibraryViews, APaneGoneOffScreenBeforeItsMarkingEndsSendsNoMark)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    fill(world);
    world.pass();
    ASSERT_EQ(library.notices().size(), 2);
    auto opener = std::make_shared<RecordingOpener>();
    NativeSharedWithYouView pane(library, true, opener);
    // Watches the same library as the pane, so its badge shows whether the notices really left the
    // library or only the view.
    NativeSharedWithYouSidebarLabel label(library);

    // Shown, the notices go at once; hidden while the token is awaited, the service is told nothing.
    TestGate first;
    // Set after the pass, so the pass takes its token freely and tokensGiven is still 0 when the
    // pane is shown.
    world.tokenGate = first.future();
    pane.show();
    EXPECT_TRUE(library.notices().isEmpty());
    EXPECT_EQ(label.badge(), QString());
    pane.hide();
    first.open();
    ASSERT_TRUE(waitUntil([&] { return world.tokensGiven == 1; }));
    // The token has been given, but the code waiting for it may still have to run. This turn lets
    // it, so that the empty list below means no mark was sent rather than not yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(world.api->marked.isEmpty());

    // Still unread at the service, they come back with the next pass, and the next showing marks them.
    world.pass();
    ASSERT_EQ(library.notices().size(), 2);
    EXPECT_EQ(label.badge(), QStringLiteral("2"));
    TestGate second;
    world.tokenGate = second.future();
    pane.show();
    second.open();
    ASSERT_TRUE(waitUntil([&] { return world.api->marked.size() == 1; }));
    // Both share notices in one call; the access request q1 is not marked along with them.
    EXPECT_EQ(world.api->marked[0], (QStringList{QStringLiteral("n1"), QStringLiteral("n2")}));

    // A pane that goes away mid-way is off screen too.
    world.tokenGate.reset();
    world.pass();
    // The fake service goes on reporting the notices after the mark, so the pass brings them back
    // for the last part.
    ASSERT_EQ(library.notices().size(), 2);
    TestGate third;
    world.tokenGate = third.future();
    // Taken here because passes made while an opened gate was still set have counted too, so the
    // total at this point is not simply the number of showings.
    const int given = world.tokensGiven;
    auto gone = std::make_unique<NativeSharedWithYouView>(library, true, opener);
    gone->show();
    EXPECT_TRUE(library.notices().isEmpty());
    // Destroyed while its marking still waits for the token: what runs after the gate opens must
    // not touch the pane any more.
    gone.reset();
    third.open();
    ASSERT_TRUE(waitUntil([&] { return world.tokensGiven == given + 1; }));
    QCoreApplication::processEvents();
    // Still the one call from the second showing.
    EXPECT_EQ(world.api->marked.size(), 1);
}

TEST(LibraryViews, LongTextsAreCutToTheRowsWidth)
{
    NativeSharedLibraryEntry entry;
    entry.id = QStringLiteral("a");
    // The texts are far wider than any row here: 252 characters of title, 320 of byline and 156 of
    // folder name.
    entry.title = QStringLiteral("A title that goes on ").repeated(12);
    entry.state = NativeOpenedShared::Kind::opened;
    entry.byline = QStringLiteral("Shared by someone with a very long name ").repeated(8);
    entry.updatedAt = QStringLiteral("2025-01-02T00:00:00Z");
    NativeSharedEntryRow row(entry, false, QStringLiteral("A folder with a long name ").repeated(6), {});
    // A label that asked for its full text would push this minimum up to the text's width, and no
    // list could then make the row narrower.
    EXPECT_LT(row.minimumSizeHint().width(), 400) << row.minimumSizeHint().width();

    // At a list's width every item, the time at the trailing edge among them, stays inside the row.
    row.resize(560, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // A window cannot be smaller than its layout's minimum, so a width that stays at 560 shows
    // that the texts gave way and did not stretch the row.
    EXPECT_EQ(row.width(), 560);
    for (const QWidget* child : row.findChildren<QWidget*>())
        EXPECT_LE(child->geometry().right(), row.width()) << child->metaObject()->className();
    EXPECT_TRUE(row.grab().save(QwTest::artifactDir() + QStringLiteral("/shared-with-you-long-row.png")));
}
