/*
 * Checks how the delegate handles files, links and a reopen request, by comparing the fakes'
 * ordered log of calls with the expected one. Files go through the document opener and end in a
 * single yes-or-no reply. Links are looked up among the shared scripts, with one refresh if the
 * script is missing, and fall back to the browser when it can't be opened there. Link handling
 * continues through the event loop, so tests call processEvents before they read the log.
 */
#include "app/NativeLaunchSession.h"
#include "app/QuirewellAppDelegate.h"

#include "RecordingServices.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString id = QStringLiteral("0f8e6c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b");
// Differs from id, so a row or link carrying it can't be taken for the first script.
const QString otherId = QStringLiteral("11111111-2222-4333-8444-555555555555");

// A listed shared script: only the id and the trash mark matter to opening links.
NativeSharedLibraryRow sharedRow(const QString& documentId, std::optional<QString> deletedAt = std::nullopt)
{
    NativeSharedLibraryRow row;
    row.id = documentId;
    row.deletedAt = std::move(deletedAt);
    return row;
}

QUrl link(const QString& documentId, const QString& scheme = QStringLiteral("https"))
{
    return QUrl(QStringLiteral("%1://cloud.example.test/documents/%2").arg(scheme, documentId));
}

class QuirewellAppDelegateOpeningTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the variable is set after the fixture's delegate
    // exists but before a test opens a link. The destructor removes it again, so later tests in
    // the same process don't inherit it.
    QuirewellAppDelegateOpeningTest() { qputenv("QUIREWELL_API_URL", "https://cloud.example.test"); }
    ~QuirewellAppDelegateOpeningTest() override { qunsetenv("QUIREWELL_API_URL"); }

    QuirewellServices services()
    {
        QuirewellServices base;
        base.launchSession = &launchSession;
        return fakes.services(base);
    }

    NativeLaunchSession launchSession;
    RecordingServices fakes;
    // Must stay last: its initializer calls services(), which uses both launchSession and fakes.
    QuirewellAppDelegate delegate{services(), fakes};
};

} // namespace

TEST_F(QuirewellAppDelegateOpeningTest, opensEveryFileHidesTheLibraryAndReportsTheFailedOne)
{
    const QString good = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Good.qwg"));
    const QString bad = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Bad.fdx"));
    fakes.failingPaths = {bad};
    // An optional tells a callback that never ran from one that answered false.
    std::optional<bool> replied;

    // The first path takes a detour through /sub/.. and the log expects the short form, so paths
    // are cleaned before they are opened or listed as recent.
    delegate.openFiles({QDir::tempPath() + QStringLiteral("/sub/../Good.qwg"), bad}, [&](bool ok) { replied = ok; });

    EXPECT_TRUE(launchSession.suppressesAutomaticLibrary());
    // The bad file gets no "recent" entry. One file did open, so the library stays hidden, yet a
    // single failure is enough to make the whole reply false.
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("host.hideLibrary"), QStringLiteral("documents.open ") + good,
                           QStringLiteral("recent ") + good, QStringLiteral("documents.open ") + bad,
                           QStringLiteral("host.presentError Can't read ") + bad}));
    EXPECT_EQ(replied, false);
}

// Nothing opened: the library comes back, with the message in front of it.
TEST_F(QuirewellAppDelegateOpeningTest, aRequestThatOpensNothingBringsTheLibraryBackBeforeTheMessage)
{
    const QString bad = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Empty.qwg"));
    fakes.failingPaths = {bad};
    std::optional<bool> replied;

    delegate.openFiles({bad}, [&](bool ok) { replied = ok; });

    // The library is hidden before the outcome is known, so showLibrary here undoes that step. It
    // has to come before the error, or the library would cover the message.
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("host.hideLibrary"), QStringLiteral("documents.open ") + bad,
                           QStringLiteral("host.showLibrary"), QStringLiteral("host.presentError Can't read ") + bad}));
    EXPECT_EQ(replied, false);
}

TEST_F(QuirewellAppDelegateOpeningTest, anEmptyRequestSucceedsAndLeavesTheLibraryAlone)
{
    std::optional<bool> replied;

    delegate.openFiles({}, [&](bool ok) { replied = ok; });

    // With nothing to open there is nothing to fail, so the reply is true, and the suppression
    // flag must stay off or the library would be held back for no document.
    EXPECT_EQ(replied, true);
    EXPECT_FALSE(launchSession.suppressesAutomaticLibrary());
    EXPECT_TRUE(fakes.log.isEmpty());
}

TEST_F(QuirewellAppDelegateOpeningTest, linksOpenSharedScriptsOrGoToTheBrowser)
{
    const NativeSharedLibraryRow listed = sharedRow(id);
    // rows is what the lookup finds at first and rowsAfterRefresh what a refresh adds; log is the
    // complete list of expected calls, so an empty one means the link is dropped without a trace.
    struct Case {
        const char* what;
        QUrl url;
        QHash<QString, NativeSharedLibraryRow> rows;
        QHash<QString, NativeSharedLibraryRow> rowsAfterRefresh;
        bool cloudLibrary;
        bool openSucceeds;
        QStringList log;
    };
    const QString browser = QStringLiteral("host.browser ") + link(id).toString();
    const QList<Case> cases = {
        {"listed",
         link(id),
         {{id, listed}},
         {},
         true,
         true,
         {QStringLiteral("shared.row ") + id, QStringLiteral("cloud.openShared ") + id}},
        {"listed after one refresh",
         link(id),
         {},
         {{id, listed}},
         true,
         true,
         {QStringLiteral("shared.row ") + id, QStringLiteral("shared.refresh"), QStringLiteral("shared.row ") + id,
          QStringLiteral("cloud.openShared ") + id}},
        {"still missing",
         link(id),
         {},
         {},
         true,
         true,
         {QStringLiteral("shared.row ") + id, QStringLiteral("shared.refresh"), QStringLiteral("shared.row ") + id,
          browser}},
        {"in the trash",
         link(id),
         {{id, sharedRow(id, QStringLiteral("2024-05-01T12:00:00Z"))}},
         {},
         true,
         true,
         {QStringLiteral("shared.row ") + id, browser}},
        {"a row with another id",
         link(id),
         {{id, sharedRow(otherId)}},
         {},
         true,
         true,
         {QStringLiteral("shared.row ") + id, browser}},
        {"opening fails",
         link(id),
         {{id, listed}},
         {},
         true,
         false,
         {QStringLiteral("shared.row ") + id, QStringLiteral("cloud.openShared ") + id, browser}},
        {"no cloud library", link(id), {{id, listed}}, {}, false, true, {browser}},
        {"another site",
         QUrl(QStringLiteral("https://example.org/documents/") + id),
         {},
         {},
         true,
         true,
         {QStringLiteral("host.browser https://example.org/documents/") + id}},
        {"plain http",
         QUrl(QStringLiteral("http://example.org/page")),
         {},
         {},
         true,
         true,
         {QStringLiteral("host.browser http://example.org/page")}},
        {"the application's own scheme",
         link(id, QStringLiteral("quirewell")),
         {{id, listed}},
         {},
         true,
         true,
         {QStringLiteral("shared.row ") + id, QStringLiteral("cloud.openShared ") + id}},
        {"own scheme, not a shared script",
         QUrl(QStringLiteral("quirewell://example.org/pricing")),
         {},
         {},
         true,
         true,
         {QStringLiteral("host.browser https://example.org/pricing")}},
        {"javascript", QUrl(QStringLiteral("javascript:alert(1)")), {}, {}, true, true, {}},
        {"ftp", QUrl(QStringLiteral("ftp://example.org/x")), {}, {}, true, true, {}},
        {"mail", QUrl(QStringLiteral("mailto:writer@example.org")), {}, {}, true, true, {}},
        {"smb", QUrl(QStringLiteral("smb://server/share/Script.qwg")), {}, {}, true, true, {}},
    };
    for (const Case& c : cases) {
        // These shadow the fixture's members so that each case starts with an empty log and its
        // own delegate. The fakes are adjusted after the delegate is built, since their answers
        // are needed first when a link is opened.
        RecordingServices fakes;
        QuirewellAppDelegate delegate(fakes.services(), fakes);
        fakes.rows = c.rows;
        fakes.rowsAfterRefresh = c.rowsAfterRefresh;
        fakes.cloudLibrary = c.cloudLibrary;
        fakes.openSharedSucceeds = c.openSucceeds;

        delegate.openURLs({c.url});
        QCoreApplication::processEvents();

        EXPECT_EQ(fakes.log, c.log) << c.what;
    }
}

TEST_F(QuirewellAppDelegateOpeningTest, filesOpenFirstAndLinksOneAfterAnother)
{
    fakes.rowsAfterRefresh = {{id, sharedRow(id)}};
    fakes.rows = {{otherId, sharedRow(otherId)}};
    // Holds the refresh open, which freezes the first link halfway and shows whether the second
    // one waits for it.
    fakes.refreshGate = std::make_unique<RecordingServices::Gate>();
    const QString file = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Pilot.qwg"));

    // The file sits between the two links on purpose: it must still be opened ahead of both.
    delegate.openURLs({link(id), QUrl::fromLocalFile(file), link(otherId)});
    QCoreApplication::processEvents();

    // The first link is waiting on its refresh, so otherId must not appear yet, although its row
    // is already listed.
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("host.hideLibrary"), QStringLiteral("documents.open ") + file,
                           QStringLiteral("recent ") + file, QStringLiteral("shared.row ") + id,
                           QStringLiteral("shared.refresh")}));

    fakes.refreshGate->open();
    QCoreApplication::processEvents();
    // Skips the five entries checked above. The first link finishes completely before the second
    // is looked up.
    EXPECT_EQ(fakes.log.mid(5),
              (QStringList{QStringLiteral("shared.row ") + id, QStringLiteral("cloud.openShared ") + id,
                           QStringLiteral("shared.row ") + otherId, QStringLiteral("cloud.openShared ") + otherId}));
}

TEST_F(QuirewellAppDelegateOpeningTest, reopenShowsTheLibraryOnlyWithNoWindowVisible)
{
    // The answer is true in both cases; the flag decides just whether the library is shown.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_TRUE(fakes.log.isEmpty());

    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(fakes.log, QStringList{QStringLiteral("host.showLibrary")});
}

TEST(QuirewellAppDelegateLinks, onlyWebLinksMayGoToTheBrowser)
{
    EXPECT_TRUE(QuirewellAppDelegate::isBrowserLink(QUrl(QStringLiteral("https://example.org/"))));
    // An upper-case scheme counts as http, and a query or fragment doesn't matter.
    EXPECT_TRUE(QuirewellAppDelegate::isBrowserLink(QUrl(QStringLiteral("HTTP://example.org/a?b#c"))));
    // The application's own scheme is refused here; openURLs turns such a link into https before
    // it goes to the browser.
    EXPECT_FALSE(QuirewellAppDelegate::isBrowserLink(QUrl(QStringLiteral("quirewell://example.org/"))));
    EXPECT_FALSE(QuirewellAppDelegate::isBrowserLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    // A web scheme is not enough: the link also needs a host.
    EXPECT_FALSE(QuirewellAppDelegate::isBrowserLink(QUrl(QStringLiteral("https:///no-host"))));
    EXPECT_FALSE(QuirewellAppDelegate::isBrowserLink(QUrl()));
}
